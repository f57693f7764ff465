#pragma once
// The alarm record list under the video grid (dialog 308); for now an empty panel.

#include "platform/WinTypes.h"

#include <QPalette>
#include <QWidget>

class TAlarmRecordDlg : public QWidget {
public:
  static constexpr UINT IDD = 308;
  explicit TAlarmRecordDlg(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("TAlarmRecordDlg"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(30, 34, 42));
    setPalette(p);
  }
};
