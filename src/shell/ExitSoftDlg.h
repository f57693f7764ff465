#pragma once
// TExitSoftDlg: asks for the logged-in user's password before the program ends (exit mode), and
// is the screen lock (lock mode): while it is open in lock mode nothing else of the program can be
// used, and only the locked user's password, or an administrator's name and password, closes
// it. A refusal (no name, a wrong password, a database error) is written in the error text.

#include "platform/WinTypes.h"

#include <QDialog>
#include <QImage>
#include <QString>

// The refusal of another ordinary user's name at the lock.
inline constexpr int kLockOtherUserText = 13572;

class CColorStatic;
class CPngButton;
class QLineEdit;

class TExitSoftDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 272;
  static constexpr int kModeExit = 0;
  static constexpr int kModeLock = 1;

  explicit TExitSoftDlg(QWidget* parent = nullptr);

  // IDOK when the name and password match a user; IDCANCEL when the user cancelled (exit mode
  // only).
  int DoModal();
  QWidget* GetDlgItem(int id) const;

  int m_nMode = kModeExit;
  QString m_strTitle = QString::fromUtf8("退出");
  QString m_strUserName; // the logged-in user's, filled in by the initialisation
  QString m_strPassword;

  void reject() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OnInitDialog();
  void OnOK();
  // True when the first row of the name (in UserID order, case-sensitive) has the password and
  // may pass (MayPassLock); a database error's text goes to the failure.
  bool CheckPassword(QString* failure);
  void Refuse(const QString& text);

  QLineEdit* m_nameBox = nullptr;
  QLineEdit* m_passwordBox = nullptr;
  CColorStatic* m_nameLabel = nullptr;
  CColorStatic* m_passwordLabel = nullptr;
  CColorStatic* m_error = nullptr;
  CColorStatic* m_title = nullptr;
  CPngButton* m_ok = nullptr;
  CPngButton* m_cancel = nullptr;
  QImage m_background;
};

// The screen lock: the dialog in lock mode under the title "System locked", modal.
void RunScreenLock(QWidget* parent);
