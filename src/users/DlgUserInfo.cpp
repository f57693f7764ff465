/*
 * Builds a two-column page for one user and writes rights, information and password back through
 * three independent handlers. ShowUser sets the id that all three work on, so it has to run before
 * a save. Each handler asks the rules for the current actor at the moment of the click and stores
 * nothing if they refuse. The information and password handlers then check the input, and the
 * first refusal ends the handler with a message.
 */
#include "users/DlgUserInfo.h"

#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"
#include "users/UserStore.h"
#include "widgets/ColorStatic.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct FormRow {
  int labelId;
  int textId;
  QWidget* field;
};

// A titled group of labelled fields with its button below them, right-aligned.
QGroupBox* FormGroup(QWidget* parent, std::pair<int, int> idAndTitle,
                     std::initializer_list<FormRow> rows, QPushButton* button) {
  auto* group = CreateControl<QGroupBox>(parent, idAndTitle.first);
  group->setTitle(GetLanText(idAndTitle.second));
  // The fields arrive as children of the page; adding this form to the group's layout below moves
  // them into the group.
  auto* form = new QFormLayout;
  for (const FormRow& row : rows)
    form->addRow(MakeLabel(group, row.labelId, row.textId), row.field);
  button->setParent(group);
  auto* box = new QVBoxLayout(group);
  box->addLayout(form);
  box->addWidget(button, 0, Qt::AlignRight);
  return group;
}

} // namespace

TDlgUserInfo::TDlgUserInfo(QWidget* parent)
    : QWidget(parent), m_name(CreateControl<QLineEdit>(this, 1602)),
      m_phone(CreateControl<QLineEdit>(this, 1609)),
      m_info(CreateControl<QPlainTextEdit>(this, 1611)), m_old(MakePasswordEdit(this, 1585)),
      m_new(MakePasswordEdit(this, 1132)), m_confirm(MakePasswordEdit(this, 1124)), m_rights(this),
      m_saveRights(MakeButton(this, 1292, 10295)) {
  setObjectName(QStringLiteral("TDlgUserInfo"));
  m_name->setMaxLength(kUserNameMax);
  m_name->setEnabled(false);

  // This button and the password one are needed only while building, whereas m_saveRights is a
  // member because EnableRightsChecks switches it later.
  auto* saveInfo = MakeButton(this, 1293, 10295);
  QGroupBox* infoGroup =
      FormGroup(this, {1498, 10570},
                {{1607, 10572, m_name}, {1601, 10582, m_phone}, {1155, 10575, m_info}}, saveInfo);
  m_info->setFixedHeight(56);

  // The cast is unchecked, so the rights group must keep a QGridLayout. rowCount() is the first
  // row past the grid: with rows 0 to 3 in use it gives 4, below the last check.
  auto* rightsBox = static_cast<QGridLayout*>(m_rights.Group()->layout());
  rightsBox->addWidget(m_saveRights, rightsBox->rowCount(), 1, Qt::AlignRight);

  auto* change = MakeButton(this, 16102, 11016);
  // A box of the page's template that nothing uses: kept, hidden and disabled.
  auto* unused = CreateControl<QCheckBox>(this, 16238);
  unused->setEnabled(false);
  unused->hide();
  QGroupBox* pswGroup =
      FormGroup(this, {16203, 11016},
                {{1582, 11017, m_old}, {1583, 11018, m_new}, {1584, 11019, m_confirm}}, change);

  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(infoGroup);
  left->addWidget(pswGroup);
  left->addStretch();
  columns->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(m_rights.Group());
  right->addStretch();
  columns->addLayout(right, 1);

  connect(m_saveRights, &QPushButton::clicked, this, [this] { OnSaveRights(); });
  connect(saveInfo, &QPushButton::clicked, this, [this] { OnSaveInfo(); });
  connect(change, &QPushButton::clicked, this, [this] { OnChangePassword(); });
}

void TDlgUserInfo::ShowUser(int userId) {
  m_userId = userId;
  // Passwords typed for the previously shown user must not stay in the boxes for the next one.
  ClearPasswords();
  const auto user = ReadUser(userId);
  m_name->setText(user ? user->UserName : QString());
  m_phone->setText(user ? user->UserPhone : QString());
  m_info->setPlainText(user ? user->Info : QString());
  // A user that can't be read shows as empty boxes and no rights, while m_userId still holds the
  // requested id.
  m_rights.SetRights(user ? user->UserRight : 0);
  // Only the own password needs the old one; an administrator replaces another's outright.
  m_old->setEnabled(NeedsOldPassword(CurrentActor(), userId));
  update();
}

void TDlgUserInfo::EnableRightsChecks(bool enable) {
  // Kept as a flag too, because OnSaveRights is public and can be called without the disabled
  // button.
  m_rightsEnabled = enable;
  m_rights.SetEnabled(enable);
  m_saveRights->setEnabled(enable);
}

void TDlgUserInfo::OnSaveRights() {
  if (!m_rightsEnabled || !MayChangeRightsOf(CurrentActor(), m_userId)) {
    ShowNoRight(this);
    return;
  }
  const UserRights rights = m_rights.Rights();
  DebugTrace(u"User %d: rights %d\n", m_userId, rights);
  if (StoreUserRights(m_userId, rights))
    ShowTextBox(11276, 10292, 0, this);
}

void TDlgUserInfo::OnSaveInfo() {
  if (!MayEditUser(CurrentActor(), m_userId)) {
    ShowNoRight(this);
    return;
  }
  const QString name = EnteredUserName(m_name->text());
  // An empty name gets 10009 without asking UserNameRefusal; zero means the name may go on to the
  // duplicate check.
  const int refusal = name.isEmpty() ? 10009 : UserNameRefusal(name);
  if (refusal == kIllegalNameRefusal) {
    ShowBox(GetLanText(10542) + GetLanText(10701), 10292, 0, this);
    m_name->setFocus();
    return;
  }
  if (refusal) {
    ShowTextBox(refusal, refusal == 10009 ? 10292 : 10122, 0, this);
    m_name->setFocus();
    return;
  }
  if (UserNameExists(name, m_userId)) {
    ShowTextBox(10844, 10122, 0, this);
    m_name->setFocus();
    return;
  }
  // NameStored is optional, and calling an empty std::function would throw. It gets the name as
  // EnteredUserName returned it, not the raw text of the box.
  if (StoreUserInfo(m_userId, name, m_phone->text(), m_info->toPlainText()) && NameStored)
    NameStored(name);
}

void TDlgUserInfo::OnChangePassword() {
  const UserActor actor = CurrentActor();
  if (!MayEditUser(actor, m_userId)) {
    ShowNoRight(this);
    return;
  }
  const bool needOld = NeedsOldPassword(actor, m_userId);
  // Read afresh, so the old password is checked against what is stored now; without a user
  // oldMatches is false and nothing is dereferenced.
  const auto user = ReadUser(m_userId);
  const bool oldMatches = user && VerifyPassword(user->UserPsw, m_old->text());
  int refusal = PasswordChangeRefusal(m_new->text(), m_confirm->text(), needOld, oldMatches);
  if (!refusal && !user)
    refusal = 10012; // the user went away meanwhile: nothing to change
  if (refusal) {
    ShowTextBox(refusal, 10122, 0, this);
    return;
  }
  // When storing fails, the typed passwords stay in the boxes and no success message follows.
  if (!StoreUserPassword(m_userId, m_new->text()))
    return;
  ShowTextBox(11032, 10292, 0, this);
  // The own fields are emptied; another user's keep what the administrator typed.
  if (m_userId == actor.userId)
    ClearPasswords();
}

void TDlgUserInfo::ClearPasswords() {
  m_old->clear();
  m_new->clear();
  m_confirm->clear();
}

void TDlgUserInfo::paintEvent(QPaintEvent*) { PaintSetupBackground(this); }

void TDlgUserInfo::keyPressEvent(QKeyEvent* event) {
  // Returning without the base call leaves the event accepted, so Escape and Enter end here
  // instead of travelling on to the parent widget.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return;
  QWidget::keyPressEvent(event);
}
