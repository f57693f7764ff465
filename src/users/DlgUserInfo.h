#pragma once
// TDlgUserInfo: the page of the user manager that shows one user (name, contact, information,
// rights) and stores changed rights, contact and information and a new password. No stored
// password is ever put into a box: an administrator sets another user's password without the
// old one, everyone else types the own old password. Each handler asks the user rules again.

#include "users/UserDialogs.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDlgUserInfo : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 1664;

  explicit TDlgUserInfo(QWidget* parent = nullptr);

  void ShowUser(int userId);
  void EnableRightsChecks(bool enable);
  int ShownUserID() const { return m_userId; }
  QWidget* GetDlgItem(int id) const { return FindDlgItem(this, id); }

  void OnSaveRights();
  void OnSaveInfo();
  void OnChangePassword();

  // Told the stored name after the information was stored (the manager's list row).
  std::function<void(const QString& name)> NameStored;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ClearPasswords();

  int m_userId = 0;
  bool m_rightsEnabled = true;
  QLineEdit* m_name;
  QLineEdit* m_phone;
  QPlainTextEdit* m_info;
  QLineEdit* m_old;
  QLineEdit* m_new;
  QLineEdit* m_confirm;
  RightsChecks m_rights;
  QPushButton* m_saveRights;
};
