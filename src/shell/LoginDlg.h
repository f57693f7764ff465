#pragma once
// CLoginDlg: asks for a user name and password and checks them against UserList. Start-up shows
// it once before the main window exists (mode 0); the unlock of the main frame's hooks shows it in
// mode 2, with the user box locked to the default user. On success it makes the user the current
// user of the application and stores the remember-password, default-user and automatic-login
// choices.
//
// Passwords are checked against their stored hashes. A remembered password is never read back:
// the box shows a fixed mask, which stands for the token that the settings store keeps for that
// user (users/RememberedPassword.h).

#include "widgets/BaseDialog.h"

#include <QImage>
#include <QString>

class CColorStatic;
class CPngButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CLoginDlg : public TBaseDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 151;
  static constexpr int kModeLogin = 0;
  static constexpr int kModeUnlock = 2;

  explicit CLoginDlg(QWidget* parent = nullptr);
  ~CLoginDlg() override;

  // Initialises the dialog (which may log in at once, by the automatic login) and runs it: IDOK
  // when a user has logged in, IDCANCEL for the exit button, Esc or the close command.
  int DoModal();

  // The control of a template id (1, 2, 1001, 1107, 1152, 1154, 1208, 1229, 16252).
  QWidget* GetDlgItem(int id) const;
  // True while the password box shows the mask of a remembered password.
  bool IsMaskShown() const { return m_bMaskShown; }

  int m_nMode = kModeLogin;
  QString m_strPassword; // the password box's text, taken when logging in

  void done(int result) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnInitDialog();
  void FillUserList();
  void OnSelchangeComboName();
  void OnOK();
  void OnCheckRememberPwd();
  void OnCheckAutoLogin();
  void ShowPasswordMask(int userId);
  void ClearPassword();
  void Refuse(int textId);

  CColorStatic* m_title = nullptr;
  CColorStatic* m_userLabel = nullptr;
  CColorStatic* m_passwordLabel = nullptr;
  QComboBox* m_userBox = nullptr;
  QLineEdit* m_passwordBox = nullptr;
  QCheckBox* m_autoLogin = nullptr;
  QCheckBox* m_rememberPwd = nullptr;
  CPngButton* m_login = nullptr;
  CPngButton* m_exit = nullptr;
  QImage m_background;
  bool m_bMaskShown = false;
  int m_nMaskUserID = 0; // whose remembered password the mask stands for
  bool m_bInitialised = false;
  bool m_bEnded = false;
};
