#pragma once
// A recording dialog (dialog 160) that is kept, but has no controls and nothing opens it.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class CDlgRec : public CFramedDialog {
public:
  static constexpr UINT IDD = 160;
  explicit CDlgRec(QWidget* parent = nullptr) : CFramedDialog(parent) {
    setObjectName(QStringLiteral("CDlgRec"));
  }
};
