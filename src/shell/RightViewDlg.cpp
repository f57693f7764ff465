/*
 * Stacks a device panel above a lower panel that can be full height, folded to a strip or hidden,
 * over a painted background. The constructor routes the lower panel's fold requests to
 * FoldBottomPanel. Resizing, folding and showing the lower panel all size the device panel through
 * PlaceDevicePanel, which also records the size that resizeEvent compares against.
 */
#include "shell/RightViewDlg.h"

#include "foundation/ImagePainting.h"
#include "widgets/SkinLayout.h"

#include <QPainter>

namespace {
constexpr int kBottomHeight = 228;
constexpr int kStripHeight = 35;
} // namespace

TRightViewDlg::TRightViewDlg(QWidget* parent)
    : QWidget(parent), m_bottom(this), m_background(Skin::MainPath(QStringLiteral("bg.png"))) {
  setObjectName(QStringLiteral("TRightViewDlg"));
  m_bottom.FoldParent = [this](int fold) { FoldBottomPanel(fold); };
  m_dev.hide();
  m_bottom.hide();
}

BOOL TRightViewDlg::OnInitDialog() {
  m_dev.Create(this, CDlgDev::IDD);
  m_dev.hide();
  m_bottom.hide();
  return TRUE;
}

void TRightViewDlg::PlaceDevicePanel(int height) {
  m_placedFor = size();
  m_dev.setGeometry(0, 0, width(), height);
  m_dev.show();
  m_bDevicePanelShown = 1;
}

void TRightViewDlg::resizeEvent(QResizeEvent*) {
  // A new size lays out the unfolded state again, so it undoes an earlier fold or hide.
  if (size() == m_placedFor)
    return;
  const int h = height();
  // At height 800 the device panel covers rows 0 to 569 and the lower one starts at 572.
  PlaceDevicePanel(h - 230);
  m_bottom.setGeometry(2, h - kBottomHeight, width() - 3, kBottomHeight);
  m_bottom.show();
  m_bBottomUnfolded = 1;
}

void TRightViewDlg::FoldBottomPanel(int fold) {
  const int h = height();
  if (fold) {
    PlaceDevicePanel(h - 38);
    m_bottom.setGeometry(2, h - kStripHeight, width() - 3, kStripHeight);
    m_bBottomUnfolded = 0;
  } else {
    PlaceDevicePanel(h - 230);
    m_bottom.setGeometry(2, h - kBottomHeight, width() - 3, kBottomHeight);
    m_bBottomUnfolded = 1;
  }
  m_bottom.show();
}

void TRightViewDlg::ShowBottomPanel(int show) {
  m_bottom.setVisible(show != 0);
  const int h = height();
  if (show) {
    PlaceDevicePanel(h - 230);
    m_bottom.setGeometry(1, h - 227, width() - 2, 227);
    m_bBottomUnfolded = 1;
  } else {
    PlaceDevicePanel(h - 3);
    m_bBottomUnfolded = 0;
  }
}

void TRightViewDlg::ShowDevicePanel(int show) { m_dev.setVisible(show != 0); }

void TRightViewDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}
