/*
 * Shows a skinned dialog that takes a name and a password twice and stores them as an
 * administrator's row in UserList. The constructor builds and places the controls; the OK button
 * and the Enter key both lead to OnOK. OnOK copies the fields into members, lets CheckEntries
 * judge those copies, inserts the row and fills the result members before accepting. A refusal or
 * a failed insert returns early, so the dialog stays open with its fields as typed.
 */
#include "users/UserRegister.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "foundation/Validators.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

const QString kRegisterLayout = QStringLiteral("register_config.ini");

} // namespace

CUserRegister::CUserRegister()
    : TBaseDialog(IDD), m_background(Skin::MainPath(QStringLiteral("Login_background.png"))) {
  OnInitDialog();
}

// Looks at direct children alone, unlike FindDlgItem, so a control moved into a container would no
// longer be found here.
QWidget* CUserRegister::GetDlgItem(int id) const {
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Called once from the constructor. The controls must exist before the loops below, which use
// their pointers without a null test.
void CUserRegister::OnInitDialog() {
  m_name = CreateControl<QLineEdit>(this, 1151);
  // The field's limit is a constant of its own, not kUserNameMax, so CheckEntries still measures
  // the name.
  m_name->setMaxLength(kUserNameEditMax);
  m_password = MakePasswordEdit(this, 1152);
  m_confirm = MakePasswordEdit(this, 1153);
  m_title = CreateControl<CColorStatic>(this, 1001);
  m_nameLabel = CreateControl<CColorStatic>(this, 1208);
  m_passwordLabel = CreateControl<CColorStatic>(this, 1229);
  m_confirmLabel = CreateControl<CColorStatic>(this, 1253);
  m_ok = CreateControl<CPngButton>(this, IDOK);
  m_cancel = CreateControl<CPngButton>(this, IDCANCEL);
  connect(m_ok, &CPngButton::clicked, this, [this] { OnOK(); });
  connect(m_cancel, &CPngButton::clicked, this, &QDialog::reject);

  setWindowTitle(GetLanText(10515));
  m_title->setText(GetLanText(10515));
  m_nameLabel->setText(GetLanText(10517));
  m_passwordLabel->setText(GetLanText(10518));
  m_confirmLabel->setText(GetLanText(10519));
  SetupLoginButton(m_ok, GetLanText(10293));
  SetupLoginButton(m_cancel, GetLanText(10294));
  // The look of the login and lock dialogs: their label font and the skin's text colour.
  const COLORREF color = ReadSkinColor(kRegisterLayout, "FONT", "FONTCOLOR");
  for (CColorStatic* label : {m_title, m_nameLabel, m_passwordLabel, m_confirmLabel}) {
    label->setFont(LoginLabelFont());
    label->SetTextColor(color);
  }

  resize(kLoginDialogSize);
  // Pairs each key of the layout file with its control; a control added to the dialog needs an
  // entry here to get its place.
  const std::pair<const char*, QWidget*> places[] = {{"BTN_OK", m_ok},
                                                     {"BTN_EXIT", m_cancel},
                                                     {"STATIC_NAME", m_nameLabel},
                                                     {"STATIC_PWD", m_passwordLabel},
                                                     {"STATIC_CONFIRM", m_confirmLabel},
                                                     {"STATIC_TITLE", m_title},
                                                     {"EDIT_NAME", m_name},
                                                     {"EDIT_PSW", m_password},
                                                     {"EDIT_CONFIRM", m_confirm}};
  for (const auto& [key, widget] : places)
    ApplyControlRect(widget, ReadControlRect(kRegisterLayout, key, LayoutMode::Absolute));
  m_name->setFocus();
}

// Returns the first text that applies, so the order decides what the user reads: the name is
// judged before the password, and the comparison comes last. An alphanumeric name of 11 characters
// exceeds kUserNameMax and gives kUserNameTooLong.
int CUserRegister::CheckEntries() const {
  if (m_strName.isEmpty())
    return 10009;
  if (!IsAlphaNumeric(m_strName))
    return 11122;
  if (m_strName.size() > kUserNameMax)
    return kUserNameTooLong;
  if (!IsAlphaNumeric(m_strPassword))
    return 10007;
  if (!IsAlphaNumeric(m_strConfirm))
    return 10074;
  if (m_strPassword != m_strConfirm)
    return 10008;
  return 0;
}

// The administrator becomes the current user only once the row is stored; a failed insert has
// been reported by the database helpers and the dialog stays.
void CUserRegister::OnOK() {
  // The checks and the insert both work on these copies, so what is stored is what was judged.
  m_strName = EnteredUserName(m_name->text());
  m_strPassword = m_password->text();
  m_strConfirm = m_confirm->text();
  // Zero means no refusal; any other value is the id of the text to show.
  if (const int refusal = CheckEntries()) {
    MyMessageBox(GetLanText(refusal), GetLanText(10122), 0, this).DoModal();
    return;
  }
  DebugTrace(u"CUserRegister: registering the administrator %s\n", m_strName);
  // The values are bound in the order of the column list, so a column added there needs its value
  // at the same position. UserPsw receives the result of HashPassword, not the typed text.
  const qint64 id = ExecuteInsert(
      "insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser, UserLevel) "
      "values(?,?,?,?,?,?)",
      {m_strName, HashPassword(m_strPassword), QString::number(kAllUserRights), "0", "1",
       QString::number(kAdministratorLevel)});
  // A negative id marks the failed insert. The result members keep their initial values then, and
  // OK can be pressed again.
  if (id < 0)
    return;
  // Filled before accept, which ends the modal run and hands control back to the caller that reads
  // them.
  m_strUserName = m_strName;
  m_nUserID = int(id);
  m_nUserLevel = kAdministratorLevel;
  m_UserRights = kAllUserRights;
  accept();
}

void CUserRegister::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}

void CUserRegister::resizeEvent(QResizeEvent* event) {
  TBaseDialog::resizeEvent(event);
  // The mask is made for one size, so it is rebuilt at each resize to keep the corners round.
  setMask(RoundedWindowRegion(size(), kCornerEllipse, kCornerEllipse));
}

// Enter registers from any field, as the login and lock dialogs log in.
void CUserRegister::keyPressEvent(QKeyEvent* event) {
  // Handled here without the base call, so Enter does not also trigger a default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    return OnOK();
  TBaseDialog::keyPressEvent(event);
}
