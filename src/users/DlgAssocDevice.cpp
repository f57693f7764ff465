/*
 * Shows a tree with check boxes and turns the ticks into a list of objects. The list belongs to
 * the caller and is held by reference, so it has to outlive the dialog. The constructor hands the
 * tree a test for the initial ticks before the tree is created; accept collects the result, and
 * reject empties the list.
 */
#include "users/DlgAssocDevice.h"

#include "device/tree/CheckBoxTree.h"
#include "foundation/LanTable.h"
#include "platform/WinTypes.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>

namespace {
constexpr int kTreeId = 1007;
constexpr int kButtonsHeight = 45;
} // namespace

TDlgAssocDevice::TDlgAssocDevice(std::vector<CDeviceBase*>& chosen,
                                 const std::vector<AssignmentRow>& assigned, QWidget* parent)
    : CFramedDialog(parent), m_chosen(chosen), m_tree(new TCheckBoxTree(this)) {
  setWindowTitle(GetLanText(11143));
  m_tree->SetCopyMode(kCopyAllNodes);
  // The lambda keeps its own copy of the assignment. A match needs both type and id; the parent in
  // the row plays no part.
  m_tree->SetCheckedAtStart([assigned](const CDeviceBase& object) {
    const AssignmentRow row = AssignmentOf(object);
    return std::any_of(assigned.begin(), assigned.end(), [&row](const AssignmentRow& a) {
      return a.DevType == row.DevType && a.DevID == row.DevID;
    });
  });
  m_tree->CreateTree(kTreeId, this, FALSE);
  m_tree->expandAll();
  m_tree->setFocus();
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  auto* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  connect(buttons, &QDialogButtonBox::accepted, this, &TDlgAssocDevice::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TDlgAssocDevice::reject);
  m_buttons = buttons;
  // The resize comes last because resizeEvent uses m_buttons without a null check.
  resize(360, 420 + kCaptionHeight);
}

// A device or area reached only through its areas: the areas above a checked item come with it,
// so what was checked is what the user sees.
void TDlgAssocDevice::accept() {
  m_chosen.clear();
  // Two passes: the first gathers the checked items and their ancestors in a set, the second walks
  // the tree from the top and keeps its order. Two checked devices B and C in area A give A, B, C,
  // with A listed once.
  std::set<const QTreeWidgetItem*> chosen;
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if (m_tree->IsItemChecked(*it))
      for (const QTreeWidgetItem* up = *it; up; up = up->parent())
        chosen.insert(up);
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if (chosen.count(*it))
      if (CDeviceBase* object = TBaseTree::ItemObject(*it))
        m_chosen.push_back(object);
  done(IDOK);
}

void TDlgAssocDevice::reject() {
  m_chosen.clear();
  done(IDCANCEL);
}

void TDlgAssocDevice::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  const QRect client = ClientArea();
  m_tree->setGeometry(client.adjusted(0, 0, 0, -kButtonsHeight));
  // Of the 45 pixels at the bottom, 6 stay free above the buttons, 33 hold them and 6 stay free
  // below.
  m_buttons->setGeometry(client.left() + 8, client.bottom() + 1 - kButtonsHeight + 6,
                         client.width() - 16, kButtonsHeight - 12);
}
