#pragma once
// The log and alarm query dialog, opened by the tool menu's log search.
// Empty until it is built.

#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"

class TLogDlg : public CEmptyDialog {
public:
  explicit TLogDlg(QWidget* parent = nullptr)
      : CEmptyDialog("TLogDlg", GetLanText(10999), parent) {}
};
