/*
 * Signs a user in by name and password, at start-up or to unlock the running program. DoModal
 * prepares the dialog on its first call and fills the user list, which may already complete the
 * login, so that no event loop is run. Choosing a user decides whether the password box shows a
 * mask in place of a remembered password; m_bMaskShown and m_nMaskUserID later tell OnOK whether
 * to accept that mask or to check typed text. A successful OnOK stores the choices in the
 * database, hands the user to the application object and ends the dialog.
 */
#include "shell/LoginDlg.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "foundation/UiLanguage.h"
#include "foundation/XmlDom.h"
#include "shell/QelDvrClientApp.h"
#include "users/RememberedPassword.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"
#include "widgets/ColorRef.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace {

constexpr int kLoginNameMax = 10;
const QString kLoginLayout = QStringLiteral("Login_config.ini");

// The type is tested first because the cast is valid for key events alone. Return is the main key,
// Enter the one on the keypad.
bool isEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Creates the controls and their connections. Texts, placement and the user list wait for
// OnInitDialog, because the caller sets m_nMode after construction.
CLoginDlg::CLoginDlg(QWidget* parent) : TBaseDialog(IDD, parent), m_background(LoginBackground()) {
  m_title = CreateControl<CColorStatic>(this, 1001);
  m_userLabel = CreateControl<CColorStatic>(this, 1208);
  m_passwordLabel = CreateControl<CColorStatic>(this, 1229);
  m_userBox = CreateControl<QComboBox>(this, 1154);
  m_passwordBox = CreateControl<QLineEdit>(this, 1152);
  m_autoLogin = CreateControl<QCheckBox>(this, 1107);
  m_rememberPwd = CreateControl<QCheckBox>(this, 16252);
  m_login = CreateControl<CPngButton>(this, IDOK);
  m_exit = CreateControl<CPngButton>(this, IDCANCEL);

  // A plain drop-down with an edit part: no completion, and a typed name is never added.
  m_userBox->setEditable(true);
  m_userBox->setInsertPolicy(QComboBox::NoInsert);
  m_userBox->setCompleter(nullptr);
  // At most 10 typed characters; a longer name in the list still shows whole.
  m_userBox->lineEdit()->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral(".{0,%1}").arg(kLoginNameMax)), m_userBox));
  m_userBox->lineEdit()->installEventFilter(this);
  m_passwordBox->setEchoMode(QLineEdit::Password);
  m_passwordBox->setMaxLength(kPasswordMax);

  connect(m_userBox, &QComboBox::activated, this, [this] { OnSelchangeComboName(); });
  // textEdited reports edits by the user, not setText, so showing or clearing the mask in code
  // does not run this.
  connect(m_passwordBox, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!m_bMaskShown)
      return;
    // Typing over the mask starts a password of its own.
    m_bMaskShown = false;
    // Removes each occurrence of the mask's first character. Were the mask ****, typing a behind
    // it would give ****a, and a would remain.
    QString typed = text;
    m_passwordBox->setText(typed.remove(RememberedPasswordMask().at(0)));
  });
  connect(m_login, &CPngButton::clicked, this, [this] { OnOK(); });
  connect(m_exit, &CPngButton::clicked, this, &QDialog::reject);
  connect(m_rememberPwd, &QCheckBox::clicked, this, [this] { OnCheckRememberPwd(); });
  connect(m_autoLogin, &QCheckBox::clicked, this, [this] { OnCheckAutoLogin(); });
}

// The flag is raised by OnInitDialog in unlock mode, so a dialog that was built but never run must
// leave it alone.
CLoginDlg::~CLoginDlg() {
  if (m_bInitialised && m_nMode == kModeUnlock)
    TheApp().m_bLoginDlgOpen = 0;
}

int CLoginDlg::DoModal() {
  if (!m_bInitialised)
    OnInitDialog();
  DebugTrace(u"CLoginDlg: shown (mode %d)\n", m_nMode);
  // When the automatic login has ended the dialog during initialisation, exec would show it again;
  // the stored result is returned instead.
  return m_bEnded ? result() : exec();
}

// accept and reject both pass through here, so the end is noted even before exec has started.
void CLoginDlg::done(int r) {
  m_bEnded = true;
  TBaseDialog::done(r);
}

QWidget* CLoginDlg::GetDlgItem(int id) const { return GetControl(this, id); }

void CLoginDlg::OnInitDialog() {
  m_bInitialised = true;
  CQelDvrClientApp& app = TheApp();
  SetUiLanguage(app.m_LangID);
  PlaceLoginWindow(this);

  const COLORREF color = ReadSkinColor(kLoginLayout, "FONT", "FONTCOLOR");
  const QFont font = LoginLabelFont();
  m_title->setText(GetLanText(11057));
  for (CColorStatic* label : {m_title, m_userLabel, m_passwordLabel}) {
    label->setFont(font);
    label->SetTextColor(color);
  }
  for (QCheckBox* box : {m_autoLogin, m_rememberPwd}) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, ColorRefToQColor(color));
    box->setPalette(palette);
  }

  PlaceControls(kLoginLayout, {{"STATIC_TITLE", m_title},
                               {"BTN_LOGIN", m_login},
                               {"BTN_EXIT", m_exit},
                               {"STATIC_LOGIN", m_userLabel},
                               {"STATIC_PWD", m_passwordLabel},
                               {"COMBO_NAME", m_userBox},
                               {"EDIT_PSW", m_passwordBox},
                               {"CHECKBOX_AUTOLOGIN", m_autoLogin},
                               {"CHECKBOX_REMEMBER_PWD", m_rememberPwd}});
  m_userLabel->setText(GetLanText(10442));
  m_passwordLabel->setText(GetLanText(10443));
  m_autoLogin->setText(GetLanText(10545));
  m_rememberPwd->setText(GetLanText(10444));
  SetupLoginButton(m_login, GetLanText(10445));
  SetupLoginButton(m_exit, GetLanText(10446));

  // The raised flag keeps the main frame's input filter from opening a second unlock dialog. The
  // disabled check box keeps its state, which OnOK still reads and stores.
  if (m_nMode == kModeUnlock) {
    app.m_bLoginDlgOpen = 1;
    m_rememberPwd->setEnabled(false);
    m_userBox->setEnabled(false);
    setWindowTitle(GetLanText(10248));
  }
  // Comes last, since it can log in and end the dialog, and by then texts and mode must be in
  // place.
  FillUserList();
}

// The users in UserID order; the last default user is selected, the first user when none is.
void CLoginDlg::FillUserList() {
  const std::vector<UserRow> rows = ReadUserRows();
  if (rows.empty())
    return;
  int selection = 0;
  for (const UserRow& row : rows) {
    // The count before addItem is the index this row is about to get: for the third row it is 2.
    if (row.DefaultUser == 1)
      selection = m_userBox->count();
    m_userBox->addItem(row.UserName);
  }
  m_userBox->setCurrentIndex(selection);
  // setCurrentIndex does not emit activated, so the password box and check box are brought in line
  // by hand.
  OnSelchangeComboName();
  m_userBox->setFocus();
  if (TheApp().m_SysConfig.AutoLogin) {
    m_autoLogin->setChecked(true);
    // A remembered password that cannot be read (settings.ini gone or unreadable) is simply not
    // remembered: the operator types it, unwarned of a password never typed.
    if (m_bMaskShown || !m_rememberPwd->isChecked())
      OnOK();
  }
  m_passwordBox->setFocus();
}

// Any earlier text or mask is cleared before the new user is judged, so a mask never carries over
// from one user to the next.
void CLoginDlg::OnSelchangeComboName() {
  const QString name = m_userBox->currentText();
  const std::vector<UserRow> rows = ReadUserRows();
  if (rows.empty())
    return;
  const UserRow* user = FindUserRow(rows, name, Qt::CaseInsensitive);
  ClearPassword();
  if (user && user->RememberPwd && IsPasswordRemembered(*user))
    ShowPasswordMask(user->UserID);
  // Follows the stored flag even where no mask could be shown; FillUserList recognises that
  // combination and leaves the password to be typed.
  m_rememberPwd->setChecked(user && user->RememberPwd);
}

// The user's ID is kept because the name can be retyped without a new selection. With a mask for
// user 3 and the name of user 5 typed, OnOK sees 3 != 5 and checks the box's text as a password.
void CLoginDlg::ShowPasswordMask(int userId) {
  m_passwordBox->setText(RememberedPasswordMask());
  m_bMaskShown = true;
  m_nMaskUserID = userId;
}

void CLoginDlg::ClearPassword() {
  m_passwordBox->clear();
  m_bMaskShown = false;
  m_nMaskUserID = 0;
}

// Returns once the message is closed and leaves the dialog open for another attempt.
void CLoginDlg::Refuse(int textId) {
  MyMessageBox(GetLanText(textId), GetLanText(10122), 0, this).DoModal();
}

// Nothing is stored until name and password have both passed; each refusal returns before the
// first database write.
void CLoginDlg::OnOK() {
  const QString name = EnteredUserName(m_userBox->currentText());
  m_strPassword = m_passwordBox->text();
  if (name.isEmpty())
    return Refuse(10009);
  // The validator limits typing, but a name picked from the list can be longer: 10 characters
  // pass, 11 are refused.
  if (name.size() > kLoginNameMax)
    return Refuse(10014);
  const std::vector<UserRow> rows = ReadUserRows();
  // Case counts here, unlike in the selection handler, so a name typed in other case can show a
  // mask and still be refused.
  const UserRow* found = FindUserRow(rows, name, Qt::CaseSensitive);
  if (!found) {
    Refuse(10011);
    m_userBox->setFocus();
    return;
  }
  UserRow user = *found;
  // The mask stands only for the remembered password of the user it was shown for.
  const bool remembered = m_bMaskShown && m_nMaskUserID == user.UserID;
  if (remembered ? !IsPasswordRemembered(user) : !CheckUserPassword(user, m_strPassword)) {
    DebugTrace(u"CLoginDlg: wrong password for %s\n", name);
    Refuse(10012);
    // Also drops the mask state, so that the next attempt is judged by what is typed.
    ClearPassword();
    m_passwordBox->setFocus();
    return;
  }

  const bool remember = m_rememberPwd->isChecked();
  const QString id = QString::number(user.UserID);
  SetColumnByKey("UserList", "UserID", "DefaultUser", "0", id, "0");
  // FillUserList preselects by DefaultUser, and OnSelchangeComboName restores the check box from
  // RememberPwd.
  ExecuteSql(remember
                 ? "Update [userList] set RememberPwd = '1', DefaultUser = '1' where UserID = ?"
                 : "Update [userList] set RememberPwd = '0', DefaultUser = '1' where UserID = ?",
             {id});
  // A login by mask with the box still ticked needs neither call, since what is remembered stays
  // as it is.
  if (!remember)
    ForgetPassword(user.UserID);
  else if (!remembered)
    RememberPassword(user);
  SetSystemCfgText("AutoLogin", m_autoLogin->isChecked() ? "1" : "0");

  CQelDvrClientApp& app = TheApp();
  // Set before accept, so the caller of DoModal finds the new user in place.
  app.m_strUserName = name;
  app.UserID = user.UserID;
  app.UserLevel = user.UserLevel;
  app.m_UserRights = user.UserRight;
  DebugTrace(u"CLoginDlg: %s logged in\n", name);
  accept();
}

// Automatic login needs a remembered password, so giving up the second gives up the first.
// setChecked does not emit clicked, so the two handlers do not call each other.
void CLoginDlg::OnCheckRememberPwd() {
  if (!m_rememberPwd->isChecked())
    m_autoLogin->setChecked(false);
}

// The other half of that rule: ticking automatic login ticks remembering too, while unticking it
// leaves remembering alone.
void CLoginDlg::OnCheckAutoLogin() {
  if (m_autoLogin->isChecked())
    m_rememberPwd->setChecked(true);
}

void CLoginDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}

// The login window keeps its square corners.
void CLoginDlg::resizeEvent(QResizeEvent* event) { QDialog::resizeEvent(event); }

void CLoginDlg::keyPressEvent(QKeyEvent* event) {
  if (isEnter(event))
    return OnOK();
  TBaseDialog::keyPressEvent(event);
}

// Enter in the user box logs in, as anywhere else in the dialog.
bool CLoginDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_userBox->lineEdit() && isEnter(event)) {
    OnOK();
    // Stops the key here, so the same press cannot go on to keyPressEvent and run OnOK twice.
    return true;
  }
  return TBaseDialog::eventFilter(watched, event);
}
