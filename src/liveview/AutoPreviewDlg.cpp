/*
 * Lays out a tree above a check box and a button, in the skin's colours and with texts from the
 * language table. The constructor does all the set-up; after it the dialog only answers window
 * messages, until the destructor detaches it from them.
 */
#include "liveview/AutoPreviewDlg.h"

#include "foundation/LanTable.h"
#include "liveview/LiveViewMessages.h"
#include "widgets/DialogLook.h"
#include "widgets/SkinPalette.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kTitleText = 13204, kAutoText = 13205, kButtonText = 13206;

} // namespace

CAutoPreviewDlg::CAutoPreviewDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CAutoPreviewDlg"));
  setWindowTitle(GetLanText(kTitleText));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(SkinPalette::Window));
  colours.setColor(QPalette::Base, QColor(SkinPalette::Base));
  colours.setColor(QPalette::AlternateBase, QColor(SkinPalette::AlternateBase));
  colours.setColor(QPalette::Button, QColor(SkinPalette::Button));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(role, QColor(SkinPalette::Text));
  setPalette(colours);
  m_tree = CreateControl<QTreeWidget>(this, IDC_TREE);
  m_tree->header()->hide();
  m_auto = CreateControl<QCheckBox>(this, IDC_AUTO);
  m_auto->setText(GetLanText(kAutoText));
  m_button = CreateControl<QPushButton>(this, IDC_BUTTON);
  m_button->setText(GetLanText(kButtonText));
  connect(m_button, &QPushButton::clicked, this, &CAutoPreviewDlg::OnButton);
  auto* grid = new QGridLayout(this);
  // The caption height is added to the top margin, so the tree starts 12 pixels below the caption.
  grid->setContentsMargins(16, kCaptionHeight + 12, 16, 12);
  grid->addWidget(m_tree, 0, 0, 1, 2);
  grid->addWidget(m_auto, 1, 0);
  grid->addWidget(m_button, 1, 1);
  // Extra width goes to the check box's column; the button keeps its own width at the right.
  grid->setColumnStretch(0, 1);
  resize(300, 360);
}

CAutoPreviewDlg::~CAutoPreviewDlg() { DetachMessages(); }

// Both parameters are ignored: the answer depends on the message alone, 0 for any but the
// split-mode one.
LRESULT CAutoPreviewDlg::WindowProc(UINT message, WPARAM, LPARAM) {
  return message == WM_SET_SPLIT_MODE ? 1 : 0;
}
