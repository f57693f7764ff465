/*
 * Builds and runs the dialog for one group's name, delay, layout and circle setting. DoModal
 * copies the member values into the controls and waits for the dialog to close. OK writes the
 * controls back to the members only once CheckGroupFields has accepted the name and delay, so a
 * cancelled dialog leaves the members as they were. In view mode the controls show the same values
 * but are disabled.
 */
#include "liveview/AddGroupDlg.h"

#include "device/ObjectRegistry.h"
#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "liveview/GroupRules.h"
#include "liveview/GroupTreeDlg.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNameChars = 32;

} // namespace

TAddGroupDlg::TAddGroupDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TAddGroupDlg"));
  auto* group = CreateControl<QGroupBox>(this, 1496);
  group->setTitle(GetLanText(kTextGroupBox));
  auto* grid = new QGridLayout(group);
  const auto label = [group](int id, int text) {
    auto* widget = CreateControl<QLabel>(group, id);
    widget->setText(GetLanText(text));
    return widget;
  };
  m_nameEdit = CreateControl<QLineEdit>(group, IDC_NAME);
  m_nameEdit->setMaxLength(NameEditLength(kNameChars));
  m_delayEdit = CreateControl<QLineEdit>(group, IDC_DELAY);
  // The edit owns its validator, so both are deleted together.
  m_delayEdit->setValidator(new QIntValidator(0, 999999, m_delayEdit));
  m_layoutBox = CreateControl<QComboBox>(group, IDC_LAYOUT);
  m_circleBox = CreateControl<QCheckBox>(group, IDC_CIRCLE);
  m_circleBox->setText(GetLanText(kTextGroupCircle));
  grid->addWidget(label(1493, kTextGroupName), 0, 0);
  grid->addWidget(m_nameEdit, 0, 1, 1, 2);
  grid->addWidget(label(1494, kTextGroupDelay), 1, 0);
  grid->addWidget(m_delayEdit, 1, 1);
  grid->addWidget(label(1497, kTextGroupDelayRange), 1, 2);
  grid->addWidget(label(1495, kTextGroupLayout), 2, 0);
  grid->addWidget(m_layoutBox, 2, 1);
  grid->addWidget(m_circleBox, 3, 1, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  ok->setDefault(true);
  // OK goes to the handler instead of straight to accept, so refused input can keep the dialog
  // open.
  connect(ok, &QPushButton::clicked, this, &TAddGroupDlg::OnBnClickedOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, kCaptionHeight + 12, 16, 12);
  layout->addWidget(group);
  layout->addWidget(buttons);
  setMinimumWidth(400);
}

void TAddGroupDlg::OnInitDialog() {
  const bool viewOnly = m_mode == 1;
  setWindowTitle(GetLanText(viewOnly ? kTextViewGroup : kTextEditGroup));
  for (QWidget* control :
       std::initializer_list<QWidget*>{m_circleBox, m_layoutBox, m_nameEdit, m_delayEdit})
    control->setEnabled(!viewOnly);
  // When editing, the circle box is available only if the group has channels.
  if (!viewOnly)
    m_circleBox->setEnabled(m_channelCount != 0);
  // This method runs on every DoModal, so the old entries must go first or the list would grow
  // each time.
  m_layoutBox->clear();
  m_layoutBox->addItems(GroupLayoutPieces(GetLanText(kTextGroupLayouts)));
  // A layout that is not in the list gives index -1, which leaves the box without a selection.
  m_layoutBox->setCurrentIndex(m_layoutBox->findText(QString::number(m_layout)));
  // A stored name longer than the edit takes stays whole, so OK refuses it rather than cutting it.
  m_nameEdit->setMaxLength(std::max(NameEditLength(kNameChars), int(m_name.size())));
  // The limit has to be raised before this call, because QLineEdit cuts text that exceeds it.
  m_nameEdit->setText(m_name);
  m_delayEdit->setText(QString::number(m_delay));
  m_circleBox->setChecked(m_circle != 0);
}

int TAddGroupDlg::DoModal() {
  OnInitDialog();
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void TAddGroupDlg::OnBnClickedOk() {
  GROUP_FIELDS fields;
  fields.name = m_nameEdit->text();
  // An empty delay field counts as 0, which is what toInt gives for text that is no number.
  fields.delay = m_delayEdit->text().toInt();
  // Without a group tree dialog, otherNames keeps its initial value.
  if (const CGroupTreeDlg* groups = GetGroupTreeDlg())
    fields.otherNames = groups->OtherGroupNames(m_groupId);
  // The result is 0 for accepted fields, otherwise the id of the message to show. The message
  // about illegal characters gets the name field's label in front.
  if (const int refused = CheckGroupFields(fields)) {
    const QString prefix = refused == kTextIllegalChars ? GetLanText(kTextGroupName) : QString();
    MyMessageBox::Show(prefix + GetLanText(refused), GetLanText(10292), 0);
    return;
  }
  m_name = fields.name;
  m_delay = fields.delay;
  m_circle = m_circleBox->isChecked() ? 1 : 0;
  m_layout = m_layoutBox->currentText().toInt();
  accept();
}
