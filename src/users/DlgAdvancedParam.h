#pragma once
// The advanced-parameter dialog, opened by a command of the bottom tool bar.
// Empty until it is built.

#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"

class TDlgAdvancedParam : public CEmptyDialog {
public:
  explicit TDlgAdvancedParam(QWidget* parent = nullptr)
      : CEmptyDialog("TDlgAdvancedParam", QString(), parent) {}
};
