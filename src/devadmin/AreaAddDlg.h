#pragma once
// The area dialog (167): the name of a new area below a parent (mode 0), or a new name for an
// area (mode 1). It checks the name and writes the AreaMng row itself; IDOK only after that.

#include "device/tree/ConfigTreeOwner.h"
#include "widgets/FramedDialog.h"

class QLineEdit;

class CAreaAddDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 167;
  static constexpr int IDC_NAME = 1160;
  static constexpr int IDC_PARENT = 1162;

  explicit CAreaAddDlg(QWidget* parent = nullptr);

  // Takes the caller's fields, runs modally and gives them back (AreaID of a new row).
  int DoModal(AREA_DIALOG& fields);
  void OnOK();
  // The names of every stored area, the renamed one's included: a rename to it is refused too.
  static QStringList StoredAreaNames();

  AREA_DIALOG m_fields;

private:
  QLineEdit* m_name = nullptr;
  QLineEdit* m_parent = nullptr;
};
