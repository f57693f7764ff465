#pragma once
// The alarm information dialog (dialog 1697): kept, but nothing opens it and it has no behaviour.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class CAlarmInfoDlg : public CFramedDialog {
public:
  static constexpr UINT IDD = 1697;
  explicit CAlarmInfoDlg(QWidget* parent = nullptr) : CFramedDialog(parent) {
    setObjectName(QStringLiteral("CAlarmInfoDlg"));
  }
};
