#include "device/tree/LeftViewDlg.h"

#include "device/DeviceBase.h"
#include "device/ObjectRegistry.h"
#include "device/tree/QelTree.h"
#include "foundation/DebugTrace.h"
#include "foundation/ImagePainting.h"
#include "widgets/ControlWindow.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr QColor kBackgroundColor(69, 106, 187);

} // namespace

CLeftViewDlg::CLeftViewDlg(QWidget* parent)
    : QDialog(parent), m_tree(this), m_background(Skin::Folder() + "LeftView.png") {
  SetDlgCtrlID(&m_tree, int(IDC_TREE));
  m_tree.EnableDrag(FALSE);
  m_tree.LoadSkinNodeImages();
  m_tree.setRootIsDecorated(true);
}

void CLeftViewDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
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
  m_tree.ClearNodes();
  TQelTree* main = GetQelTree();
  if (!main || main->topLevelItemCount() == 0)
    return;
  QTreeWidgetItem* from = main->topLevelItem(0);
  CDeviceBase* object = TBaseTree::ItemObject(from);
  HTREEITEM top =
      m_tree.InsertNode(object ? object->GetDeviceName() : from->text(0), kImageArea, nullptr);
  TBaseTree::SetItemObject(top, object);
  CopyChildren(from, top);
  ExpandAreas(top);
}

void CLeftViewDlg::CopyChildren(QTreeWidgetItem* from, HTREEITEM to) {
  for (int i = 0; i < from->childCount(); ++i) {
    QTreeWidgetItem* child = from->child(i);
    CDeviceBase* object = TBaseTree::ItemObject(child);
    int image = kImageDeviceOnline;
    if (object && object->IsCamera())
      image = kImageChannelIdle;
    else if (object && object->IsRegion())
      image = kImageArea;
    HTREEITEM node = m_tree.InsertNode(object ? object->GetDeviceName() : child->text(0), image, to);
    TBaseTree::SetItemObject(node, object);
    CopyChildren(child, node);
  }
}

void CLeftViewDlg::ExpandAreas(HTREEITEM item) {
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) {
    const CDeviceBase* object = TBaseTree::ItemObject(item->child(i));
    if (!object)
      continue;
    DebugTrace(u"Name = %s Type = %d\n", object->GetDeviceName(), object->GetDevType());
    if (object->IsRegion())
      ExpandAreas(item->child(i));
  }
}
