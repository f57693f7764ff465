/*
 * Lays out one button per window count in a row and turns a click into a message to the main
 * window. The constructor sizes the popup to fit; OnButton announces the choice, then posts it and
 * moves the check mark.
 */
#include "liveview/SplitWndDlg.h"

#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "liveview/LiveViewMessages.h"
#include "platform/WindowMessages.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QPainter>

namespace {
// Matches kCounts position by position, so both lists must change together.
constexpr int kSplitTips[] = {10712, 10713, 10717, 10721, 10722, 10724};
constexpr int kGap = 4;
} // namespace

CSplitWndDlg::CSplitWndDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CSplitWndDlg"));
  int x = kGap;
  int height = 0;
  for (size_t k = 0; k < kCounts.size(); ++k) {
    auto* button = new CPngButton(this);
    button->SetImage(Skin::MainPath(QStringLiteral("win%1.png").arg(kCounts[k])), FALSE);
    button->SetToolTipText(GetLanText(kSplitTips[k]));
    button->move(x, kGap);
    x += button->width() + kGap;
    height = std::max(height, button->height());
    const int count = kCounts[k];
    connect(button, &QAbstractButton::clicked, this, [this, count] { OnButton(count); });
    m_buttons[k] = button;
  }
  // After the loop x already includes the right gap: six buttons 30 wide give 4 + 6 * 34 = 208.
  setFixedSize(x, height + 2 * kGap);
}

CPngButton* CSplitWndDlg::Button(int count) const {
  for (size_t k = 0; k < kCounts.size(); ++k)
    if (kCounts[k] == count)
      return m_buttons[k];
  return nullptr;
}

void CSplitWndDlg::OnButton(int count) {
  // Sent before the sequence test, so the popup closes even when the click changes nothing.
  emit chosen();
  if (TreeContext().PreviewMode == kPreviewGroupCycle)
    return;
  for (CPngButton* button : m_buttons)
    button->SetChecked(FALSE);
  PostMessage(GetMainWindow(), WM_SET_SPLIT_MODE, WPARAM(count), 0);
  if (CPngButton* button = Button(count))
    button->SetChecked(TRUE);
}

void CSplitWndDlg::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(69, 106, 187));
}
