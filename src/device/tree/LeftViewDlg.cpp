/*
 * Displays a copy of the main tree's first top-level area over a painted background. The
 * constructor sets up the tree without dragging; LoadTree fills it on demand, and calling it again
 * rebuilds the copy.
 */
#include "device/tree/LeftViewDlg.h"

#include "device/DeviceBase.h"
#include "device/tree/QelTree.h"
#include "foundation/ImagePainting.h"
#include "widgets/ControlWindow.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr QColor kBackgroundColor(69, 106, 187);

} // namespace

CLeftViewDlg::CLeftViewDlg(QWidget* parent)
    : QDialog(parent), m_tree(this), m_background(Skin::Path("LeftView.png")) {
  SetDlgCtrlID(&m_tree, int(IDC_TREE));
  m_tree.EnableDrag(FALSE);
  m_tree.LoadSkinNodeImages();
  m_tree.setRootIsDecorated(true);
}

void CLeftViewDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The clamp matters for small dialogs: a height of 300 would otherwise give the tree -50.
  m_tree.setGeometry(0, 0, width(), std::max(0, height() - kFreeBelowTree));
}

void CLeftViewDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackgroundColor);
  const QRect strip(0, 0, width(), m_background.height());
  PaintImage(&painter, strip, &m_background, FALSE);
}

void CLeftViewDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QDialog::keyPressEvent(event);
}

void CLeftViewDlg::LoadTree() {
  // Cleared before the main tree is looked up, so a missing or empty main tree leaves this one
  // empty instead of showing old nodes.
  m_tree.ClearNodes();
  QTreeWidgetItem* from = MainTreeFirstNode();
  if (!from)
    return;
  HTREEITEM top = m_tree.CopyNodeFrom(from, kImageArea, nullptr);
  m_tree.CopyChildrenFrom(from, top, kImageDeviceOnline);
  m_tree.ExpandAreaLevels(top);
}
