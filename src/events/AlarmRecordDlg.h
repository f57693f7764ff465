#pragma once
// The alarm record list under the video grid (dialog 308); for now an empty panel.

#include "widgets/EmptyPanel.h"
#include "platform/WinTypes.h"

class TAlarmRecordDlg : public QWidget {
public:
  static constexpr UINT IDD = 308;
  explicit TAlarmRecordDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "TAlarmRecordDlg", QColor(30, 34, 42));
  }
};
