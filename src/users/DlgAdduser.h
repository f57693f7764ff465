#pragma once
// TDlgAdduser: the administrator's dialog that creates an ordinary user with a hashed password,
// contact, information and rights, and assigns the new user every area and device of the main
// device tree. IDOK once the user and every assignment row are stored; a failed insert keeps
// the dialog open and writes nothing.

#include "users/UserDialogs.h"

#include "widgets/FramedDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TDlgAdduser : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 16243;

  explicit TDlgAdduser(QWidget* parent = nullptr);

  int DoModal() { return exec(); }
  QWidget* GetDlgItem(int id) const { return FindDlgItem(this, id); }
  void OnOK();

  // The new user after IDOK.
  int m_nUserID = 0;
  QString m_strName;

  void accept() override { OnOK(); }
  void reject() override { done(IDCANCEL); }

private:
  QLineEdit* m_name;
  QLineEdit* m_password;
  QLineEdit* m_confirm;
  QLineEdit* m_phone;
  QPlainTextEdit* m_info;
  QComboBox* m_sex;
  RightsChecks m_rights;
};
