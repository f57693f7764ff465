#pragma once
// The timing-task dialog, opened by the tool menu.
// Empty until it is built.

#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"

class TDlgTimingTaskExec : public CEmptyDialog {
public:
  explicit TDlgTimingTaskExec(QWidget* parent = nullptr)
      : CEmptyDialog("TDlgTimingTaskExec", GetLanText(11188), parent) {}
};
