/*
 * Lays out a device tree beside two stacked pages and switches between them. Both pages get the
 * same collector, so a run on either takes the cameras ticked in the one tree when OK is pressed.
 * The two Show methods keep page and button states in step; resizeEvent gives both pages the same
 * rectangle, hidden or not, so a switch needs no new layout.
 */
#include "devadmin/DlgBatchSetting.h"

#include "devadmin/DlgBatchIRCUTSet.h"
#include "devadmin/DlgBatchTimeSet.h"
#include "device/tree/CheckBoxTree.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"

#include <QPushButton>

namespace {
constexpr int kTreeWidth = 229;
constexpr int kPageLeft = 240;
constexpr int kPageTop = 40;
} // namespace

TDlgBatchSetting::TDlgBatchSetting(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TDlgBatchSetting"));
  setWindowTitle(GetLanText(11176));
  m_tree = new TCheckBoxTree(this);
  m_tree->SetCopyMode(kCopyDevices);
  m_tree->CreateTree(IDC_TREE, this, FALSE);
  m_tree->expandAll();
  m_showTime = CreateControl<QPushButton>(this, IDC_SHOW_TIME);
  m_showTime->setText(GetLanText(11161));
  m_showIrcut = CreateControl<QPushButton>(this, IDC_SHOW_IRCUT);
  m_showIrcut->setText(GetLanText(11166));
  // A click on a checkable button flips it, even when its page is already up; the Show methods set
  // both states again, so exactly one stays pressed.
  for (QPushButton* b : {m_showTime, m_showIrcut})
    b->setCheckable(true);
  connect(m_showTime, &QPushButton::clicked, this, &TDlgBatchSetting::ShowTimePage);
  connect(m_showIrcut, &QPushButton::clicked, this, &TDlgBatchSetting::ShowIrcutPage);
  m_timePage = new TDlgBatchTimeSet(this);
  m_ircutPage = new TDlgBatchIRCUTSet(this);
  const auto collect = [this](std::vector<CDeviceBase*>& out) { m_tree->GetCheckedIPCams(out); };
  m_timePage->SetCollector(collect);
  m_ircutPage->SetCollector(collect);
  resize(960, 560 + kCaptionHeight);
  // Both child pages would otherwise appear with the dialog; this hides one of them beforehand.
  ShowTimePage();
}

// The pages go first: each stops its run while the tree still stands.
TDlgBatchSetting::~TDlgBatchSetting() {
  delete m_timePage;
  delete m_ircutPage;
}

void TDlgBatchSetting::ShowTimePage() {
  m_ircutPage->hide();
  m_timePage->show();
  m_showTime->setChecked(true);
  m_showIrcut->setChecked(false);
}

void TDlgBatchSetting::ShowIrcutPage() {
  m_timePage->hide();
  m_ircutPage->show();
  m_showTime->setChecked(false);
  m_showIrcut->setChecked(true);
}

void TDlgBatchSetting::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  const QRect client = ClientArea();
  m_tree->setGeometry(client.left() + 3, client.top() + 5, kTreeWidth, client.height() - 10);
  const int buttonWidth = 120;
  m_showTime->setGeometry(client.left() + kPageLeft, client.top() + 6, buttonWidth, 28);
  m_showIrcut->setGeometry(client.left() + kPageLeft + buttonWidth + 6, client.top() + 6,
                           buttonWidth, 28);
  // In a client area of 960 by 560 at the origin, the page starts at 240, 40 and measures 715 by
  // 515, which leaves 5 pixels at the right and below.
  const QRect page(client.left() + kPageLeft, client.top() + kPageTop,
                   client.width() - kPageLeft - 5, client.height() - kPageTop - 5);
  m_timePage->setGeometry(page);
  m_ircutPage->setGeometry(page);
}
