#include "users/DlgAssocDevice.h"

#include "device/tree/CheckBoxTree.h"
#include "foundation/LanTable.h"
#include "platform/WinTypes.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace {
constexpr int kTreeId = 1007;
constexpr int kButtonsHeight = 45;
} // namespace

TDlgAssocDevice::TDlgAssocDevice(std::vector<CDeviceBase*>& chosen, QWidget* parent)
    : QDialog(parent), m_chosen(chosen), m_tree(new TCheckBoxTree(this)) {
  setWindowTitle(GetLanText(11143));
  m_tree->SetCopyMode(kCopyAllNodes);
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
  resize(360, 420);
}

void TDlgAssocDevice::accept() {
  m_chosen.clear();
  m_tree->GetCheckedItems(m_chosen);
  done(IDOK);
}

void TDlgAssocDevice::reject() {
  m_chosen.clear();
  done(IDCANCEL);
}

void TDlgAssocDevice::resizeEvent(QResizeEvent*) {
  m_tree->setGeometry(0, 0, width(), height() - kButtonsHeight);
  m_buttons->setGeometry(8, height() - kButtonsHeight + 6, width() - 16, kButtonsHeight - 12);
}
