/*
 * Builds the new-user form and, once its input passes the checks, turns the fields into one
 * NewUser record and stores it. The signals of the button box lead to the accept and reject
 * overrides, so the OK button ends in OnOK. That method checks the right first, then the fields,
 * and only then inserts; a check that fails returns without done, so the dialog stays open. The id
 * and the name of the new user are set just before IDOK.
 */
#include "users/DlgAdduser.h"

#include "device/tree/QelTree.h"
#include "foundation/LanTable.h"
#include "users/UserAccounts.h"
#include "users/UserStore.h"
#include "widgets/ColorStatic.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgAdduser::TDlgAdduser(QWidget* parent)
    : CFramedDialog(parent), m_name(CreateControl<QLineEdit>(this, 1602)),
      m_password(MakePasswordEdit(this, 1604)), m_confirm(MakePasswordEdit(this, 1606)),
      m_phone(CreateControl<QLineEdit>(this, 1609)),
      m_info(CreateControl<QPlainTextEdit>(this, 1611)),
      m_sex(CreateControl<QComboBox>(this, 1610)), m_rights(this) {
  setWindowTitle(GetLanText(10021));
  m_name->setMaxLength(kUserNameEditMax);
  m_info->setFixedHeight(60);
  m_sex->addItems({GetLanText(10580), GetLanText(10581)});
  m_sex->setCurrentIndex(0);
  // The choice is hidden and disabled, but OnOK still reads its index; the index 0 set above is
  // therefore what a user created through the visible form gets.
  m_sex->hide();
  m_sex->setEnabled(false);
  auto* sexLabel = MakeLabel(this, 1587, 10579);
  sexLabel->hide();
  sexLabel->setEnabled(false);

  auto* infoGroup = CreateControl<QGroupBox>(this, 1498);
  infoGroup->setTitle(GetLanText(10570));
  auto* form = new QFormLayout(infoGroup);
  form->addRow(MakeLabel(infoGroup, 1607, 10572), m_name);
  form->addRow(MakeLabel(infoGroup, 1603, 10573), m_password);
  form->addRow(MakeLabel(infoGroup, 1605, 10574), m_confirm);
  form->addRow(MakeLabel(infoGroup, 1601, 10582), m_phone);
  form->addRow(MakeLabel(infoGroup, 1155, 10575), m_info);

  for (QWidget* field :
       std::initializer_list<QWidget*>{m_name, m_password, m_confirm, m_phone, m_info})
    field->setMinimumWidth(180);
  m_rights.SetRights(kNewUserRights);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  auto* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &TDlgAdduser::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TDlgAdduser::reject);

  auto* columns = new QHBoxLayout;
  columns->addWidget(infoGroup, 1);
  columns->addWidget(m_rights.Group(), 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, kCaptionHeight + 12, 12, 12);
  layout->addLayout(columns);
  layout->addWidget(buttons);
  m_name->setFocus();
}

void TDlgAdduser::OnOK() {
  // The actor is looked up at the moment of OK, so a right lost while the dialog was open still
  // counts.
  if (!MayManageUsers(CurrentActor())) {
    ShowNoRight(this);
    return;
  }
  const QString name = EnteredUserName(m_name->text());
  // The result is 0 for acceptable input, otherwise the id of the text to show. An empty name
  // skips the lookup in the user store and is judged by AddUserRefusal alone.
  const int refusal = AddUserRefusal(name, m_password->text(), m_confirm->text(),
                                     !name.isEmpty() && UserNameExists(name));
  // This refusal has a message joined from two texts, so it cannot go through ShowTextBox below.
  // It also clears the name; the other refusals leave the fields as typed.
  if (refusal == kIllegalNameRefusal) {
    ShowBox(GetLanText(10542) + GetLanText(10701), 10292, 0, this);
    m_name->clear();
    m_name->setFocus();
    return;
  }
  if (refusal) {
    ShowTextBox(refusal, 10122, 0, this);
    return;
  }
  NewUser user{name,
               m_password->text(),
               m_phone->text(),
               m_info->toPlainText(),
               m_rights.Rights(),
               m_sex->currentIndex()};
  // A negative id means the insert failed: the result members keep their values and the dialog
  // stays open.
  const int id = InsertUser(user, TreeAssignments(MainTreeFirstNode()));
  if (id < 0)
    return;
  m_nUserID = id;
  m_strName = name;
  done(IDOK);
}
