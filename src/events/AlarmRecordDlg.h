#pragma once
// The alarm record list under the video grid (dialog 308); for now an empty panel.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

class TAlarmRecordDlg : public QWidget {
public:
  static constexpr UINT IDD = 308;
  explicit TAlarmRecordDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "TAlarmRecordDlg", SkinPalette::WindowDeep);
  }
};
