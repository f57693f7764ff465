#pragma once
// CUserRegister: the registration of the first administrator, which start-up runs instead of the
// login when the database has no user. A modal run ends with IDOK once the administrator's row is
// stored; the members below then hold the new user, whom the caller makes the current user. It
// ends with IDCANCEL when the user cancels, and nothing is written.

#include "users/UserRights.h"
#include "widgets/BaseDialog.h"

#include <QImage>
#include <QString>

class CColorStatic;
class QLineEdit;
class CPngButton;

class CUserRegister : public TBaseDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 163;
  static constexpr int kCornerEllipse = 20;

  CUserRegister();

  // The control of a template id (1, 2, 1001, 1151, 1152, 1153, 1208, 1229, 1253).
  QWidget* GetDlgItem(int id) const;

  // The entered texts, taken when OK is pressed.
  QString m_strName;
  QString m_strPassword;
  QString m_strConfirm;
  // The registered user after IDOK.
  QString m_strUserName;
  int m_nUserID = 0;
  int m_nUserLevel = 0;
  UserRights m_UserRights = 0;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void OnInitDialog();
  void OnOK();
  // The refusal text of the entered texts, 0 when they pass.
  int CheckEntries() const;

  QImage m_background;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_password = nullptr;
  QLineEdit* m_confirm = nullptr;
  CColorStatic* m_title = nullptr;
  CColorStatic* m_nameLabel = nullptr;
  CColorStatic* m_passwordLabel = nullptr;
  CColorStatic* m_confirmLabel = nullptr;
  CPngButton* m_ok = nullptr;
  CPngButton* m_cancel = nullptr;
};
