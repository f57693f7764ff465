#pragma once
// The batch-setting dialog, opened by the tool menu.
// Empty until it is built.

#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"

class TDlgBatchSetting : public CEmptyDialog {
public:
  explicit TDlgBatchSetting(QWidget* parent = nullptr)
      : CEmptyDialog("TDlgBatchSetting", GetLanText(11176), parent) {}
};
