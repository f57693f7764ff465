#pragma once
// The record-management dialog, opened by the bottom tool bar's export command.
// Empty until it is built.

#include "foundation/LanTable.h"
#include "widgets/EmptyPanel.h"

class TRecManagerDlg : public CEmptyDialog {
public:
  explicit TRecManagerDlg(QWidget* parent = nullptr)
      : CEmptyDialog("TRecManagerDlg", GetLanText(11196), parent) {}
};
