/*
 * Turns the mouse, key and drag input of a device tree into calls of handlers such as OnClickItem,
 * which do nothing here. A node's item data carries its object's address and an image index, while
 * m_currentItem and m_currentObject hold what the next menu command acts on. A press records a
 * node, a move may turn the press into a drag, and the release ends in a click, a menu request or
 * a drop on the video grid. Device removal can take nodes away, so stored node pointers are
 * dropped before a node is freed.
 */
#include "device/tree/BaseTree.h"

#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/DeviceRemoval.h"
#include "device/DeviceTreeMessages.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/TreeLinks.h"
#include "device/TreeNode.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "platform/Thread.h"
#include "widgets/ControlWindow.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

// The object's address is kept as an integer. The image index is kept beside the icon because an
// icon cannot be turned back into its index, which the drag and offline checks need.
constexpr int kObjectRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kGridBottomMargin = 38;
// The colour of the image list's transparent pixels.
constexpr QColor kNodeImageMask(205, 205, 207);

void SetBold(QTreeWidgetItem* item, bool bold) {
  QFont font = item->font(0);
  font.setBold(bold);
  item->setFont(0, font);
}

} // namespace

// Works on the filled struct alone. A failed condition ends silently; only a drop that is valid in
// every other way is refused, because the preview mode is not kPreviewSingle.
TreeDropAction DecideTreeDrop(const TREE_DROP& drop) {
  if (drop.OverTree || !drop.OverGrid || !drop.IsCamera ||
      drop.Image == kImageChannelReconnecting || !drop.GridExists || drop.HitWindow < 0)
    return TreeDropAction::Ignore;
  return drop.PreviewMode == kPreviewSingle ? TreeDropAction::Post : TreeDropAction::Refuse;
}

bool DragCursorAllowed(const QRect& gridScreenRect, QPoint screen, int image) {
  // The bottom 38 rows of the grid do not count: a grid from y 0 with height 600 accepts y up to
  // 561. This steers the cursor only; EndDrag tests the full rectangle.
  const QRect reduced = gridScreenRect.adjusted(0, 0, 0, -kGridBottomMargin);
  return reduced.contains(screen) && image != kImageChannelReconnecting;
}

// 0 stands for no text: LastErrorText then gives an empty string, and ShowOfflineTip empties the
// node's tip.
int LastErrorTextId(int lastError) {
  switch (lastError) {
  case -3: return 10697;
  case -2: return 11098;
  default: return 0;
  }
}

QString LastErrorText(int lastError) {
  const int id = LastErrorTextId(lastError);
  return id ? GetLanText(id) : QString();
}

TBaseTree::TBaseTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A double click belongs to OnDblClickItem, so the base class must not fold or unfold the node
  // on it.
  setExpandsOnDoubleClick(false);
  setIconSize(QSize(kNodeImageSize, kNodeImageSize));
  setFocusPolicy(Qt::TabFocus); // a press on a node gives the focus
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
  ListenToDeviceRemoval(this, [this](const REMOVED_OBJECTS& removed) { DropNodesOf(removed); });
}

// Works in two passes, because deleting during the walk would shift the child indexes it counts
// through.
void TBaseTree::DropNodesOf(const REMOVED_OBJECTS& removed) {
  std::vector<QTreeWidgetItem*> gone;
  // The lambda receives itself as a parameter so that it can recurse. It does not descend below a
  // node it has taken, so the list never holds a node together with one of its descendants, and no
  // node is deleted twice.
  const auto walk = [&](auto& self, QTreeWidgetItem* node) -> void {
    for (int i = 0; i < node->childCount(); ++i) {
      QTreeWidgetItem* child = node->child(i);
      if (removed.Holds(ItemObject(child)))
        gone.push_back(child);
      else
        self(self, child);
    }
  };
  walk(walk, invisibleRootItem());
  // The objects below are not read: a deleted area is freed already.
  const auto unbind = [](auto& self, QTreeWidgetItem* node) -> void {
    SetItemObject(node, nullptr);
    for (int i = 0; i < node->childCount(); ++i)
      self(self, node->child(i));
  };
  for (QTreeWidgetItem* node : gone) {
    QTreeWidgetItem* parent = node->parent();
    // The whole branch loses its object addresses first, so whatever runs during the deletion,
    // such as a change of the current item, finds null instead of a freed object.
    unbind(unbind, node);
    DeleteItem(node);
    // DeriveAncestorChecks starts at the parent of the node it gets, so any remaining child will
    // do. A parent left without children keeps its own check state.
    if (parent && parent->childCount() > 0)
      DeriveAncestorChecks(parent->child(0));
  }
}

TBaseTree::~TBaseTree() {
  DetachMessages();
  // The base class destructor still has items to free; without this, a change of the current item
  // could call back into the part of the object that is already destroyed.
  disconnect(this, nullptr, this, nullptr);
}

BOOL TBaseTree::CreateTree(UINT id, QWidget* parent, BOOL withToolTip) {
  // Old nodes go first, so InitTree starts from an empty tree when a tree is created again.
  ClearNodes();
  setParent(parent);
  SetDlgCtrlID(this, int(id));
  show();
  const BOOL ok = InitTree();
  if (ok && withToolTip)
    m_withToolTip = true;
  return ok;
}

void TBaseTree::ExpandAll(HTREEITEM item) {
  if (!item)
    return;
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i)
    ExpandAll(item->child(i));
}

void TBaseTree::DeleteAllNodes() { DeleteNode(nullptr); }

// Empties the branch below the item but leaves the item itself; null empties the whole tree.
// Unlike ClearNodes, it also takes the objects out of the device cache.
void TBaseTree::DeleteNode(HTREEITEM item) {
  QTreeWidgetItem* parent = item ? item : invisibleRootItem();
  TDeviceCache* cache = GetDeviceCache();
  while (parent->childCount() > 0) {
    QTreeWidgetItem* child = parent->child(0);
    CDeviceBase* object = ItemObject(child);
    // The recursion comes first, so objects deeper in the branch leave the cache before the one
    // above them.
    DeleteNode(child);
    if (object) {
      DebugTrace(u"DeleteNode Name:%s\n", object->GetDeviceName());
      if (cache)
        cache->RemoveDevice(object);
    }
    SetItemObject(child, nullptr);
    if (m_currentItem == child) {
      m_currentItem = nullptr;
      m_currentObject = nullptr;
    }
    if (m_pressItem == child)
      m_pressItem = nullptr;
    if (m_drag.Item() == child)
      CancelDrag();
    delete child;
  }
}

void TBaseTree::OnMenuCommand(UINT, CDeviceBase*) {}
BOOL TBaseTree::InitTree() { return TRUE; }
void TBaseTree::OnSelectItem(CDeviceBase*) {}
void TBaseTree::OnClickItem(CDeviceBase*) {}
void TBaseTree::OnDblClickItem(CDeviceBase*) {}
void TBaseTree::OnRClickItem(CDeviceBase*) {}
bool TBaseTree::AllowExpand(HTREEITEM) { return true; }

// An unknown kind or an image that does not load removes the earlier background and returns FALSE.
BOOL TBaseTree::SetBkImage(const QString& path, int kind) {
  QImage image;
  if ((kind == kBackgroundBitmap || kind == kBackgroundImage) && image.load(path)) {
    m_background = image;
    m_bkKind = kind;
  } else {
    m_background = QImage();
    m_bkKind = kBackgroundNone;
  }
  // The nodes are drawn over the bitmap, so the viewport paints no background of its own.
  viewport()->setAutoFillBackground(m_bkKind == kBackgroundNone);
  viewport()->update();
  return m_bkKind != kBackgroundNone;
}

// Searches depth first; null as parent means the whole tree, and the parent itself is not
// compared.
HTREEITEM TBaseTree::FindItemByGuid(HTREEITEM parent, const QString& guid) const {
  const QTreeWidgetItem* from = parent ? parent : invisibleRootItem();
  for (int i = 0; i < from->childCount(); ++i) {
    QTreeWidgetItem* child = from->child(i);
    const CDeviceBase* object = ItemObject(child);
    // A node without an object ends the search of its own level only; the level above goes on with
    // its next node.
    if (!object)
      return nullptr;
    if (object->GetDeviceGuid() == guid)
      return child;
    if (HTREEITEM found = FindItemByGuid(child, guid))
      return found;
  }
  return nullptr;
}

HTREEITEM TBaseTree::FindItemByObject(HTREEITEM parent, const CDeviceBase* object) const {
  const QTreeWidgetItem* from = parent ? parent : invisibleRootItem();
  for (int i = 0; object && i < from->childCount(); ++i) {
    QTreeWidgetItem* child = from->child(i);
    if (ItemObject(child) == object)
      return child;
    if (HTREEITEM found = FindItemByObject(child, object))
      return found;
  }
  return nullptr;
}

// Gives -1 for no check box, 0 for unchecked and 1 for checked or partly checked.
int TBaseTree::GetItemCheck(HTREEITEM item) const {
  if (!item)
    return -1;
  const QVariant state = item->data(0, Qt::CheckStateRole);
  if (!state.isValid())
    return -1;
  return state.toInt() == Qt::Unchecked ? 0 : 1;
}

// Also gives a check box to a node that had none, since setting the state is what creates one.
void TBaseTree::SetItemCheck(HTREEITEM item, int checked) {
  if (!item)
    return;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  SetBold(item, checked != 0);
}

namespace {

// The state a node with check boxes below it shows; its own state when none is below.
Qt::CheckState DerivedCheckState(const QTreeWidgetItem* node, bool keepOwn) {
  // Children without a box do not count. Of three boxes, one checked gives partly checked, three
  // give checked and none gives unchecked.
  int boxes = 0, checked = 0, partly = 0;
  for (int i = 0; i < node->childCount(); ++i) {
    const QVariant state = node->child(i)->data(0, Qt::CheckStateRole);
    if (!state.isValid())
      continue;
    ++boxes;
    checked += state.toInt() == Qt::Checked;
    partly += state.toInt() == Qt::PartiallyChecked;
  }
  const Qt::CheckState own = node->checkState(0);
  if (boxes == 0)
    return own;
  if (checked == boxes)
    return Qt::Checked;
  if (keepOwn && own == Qt::Checked && checked + partly == 0)
    return Qt::Checked; // a row of its own, none of the rows below: it stands as stored
  if (checked + partly > 0)
    return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

} // namespace

// Climbs from the parent to the top, so each level is derived from a level that is already up to
// date. Nodes without a box are passed over, but the climb goes on above them.
void TBaseTree::DeriveAncestorChecks(HTREEITEM item) {
  for (QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent())
    if (GetItemCheck(up) >= 0) {
      up->setCheckState(0, DerivedCheckState(up, false));
      SetBold(up, up->checkState(0) != Qt::Unchecked);
    }
}

void TBaseTree::DeriveBranchChecks(HTREEITEM item) {
  if (!item)
    return;
  // Children come first, because a node's state is derived from theirs. Unlike
  // DeriveAncestorChecks, this keeps a checked node checked when no box below it is checked.
  for (int i = 0; i < item->childCount(); ++i)
    DeriveBranchChecks(item->child(i));
  if (GetItemCheck(item) < 0)
    return;
  item->setCheckState(0, DerivedCheckState(item, true));
  SetBold(item, item->checkState(0) != Qt::Unchecked);
}

CDeviceBase* TBaseTree::ItemObject(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<CDeviceBase*>(item->data(0, kObjectRole).value<quintptr>())
              : nullptr;
}

void TBaseTree::SetItemObject(QTreeWidgetItem* item, CDeviceBase* object) {
  if (item)
    item->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

// Nodes that already have an icon are not redrawn from the new list, so the list must be loaded
// before the nodes get their images.
void TBaseTree::SetImageList(const QImage& strip, QColor mask) {
  m_images.clear();
  if (strip.isNull())
    return;
  QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
  if (mask.isValid())
    for (int y = 0; y < argb.height(); ++y) {
      // The comparison leaves out the alpha byte, so a pixel matches by colour alone; 0 makes it
      // fully transparent.
      auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (mask.rgb() & 0xFFFFFF))
          line[x] = 0;
    }
  // Only full squares are cut, from the top of the strip. If the size were 16, a strip 50 wide
  // would give three images and its last 2 columns would be dropped.
  for (int x = 0; x + kNodeImageSize <= argb.width(); x += kNodeImageSize)
    m_images.append(QPixmap::fromImage(argb.copy(x, 0, kNodeImageSize, kNodeImageSize)));
}

void TBaseTree::SetItemImage(HTREEITEM item, int image) {
  if (!item)
    return;
  // The index is stored even when the list has no such image; the node then shows no icon, but
  // GetItemImage still returns the index.
  item->setData(0, kImageRole, image);
  item->setIcon(0, image >= 0 && image < m_images.size() ? QIcon(m_images[image]) : QIcon());
}

int TBaseTree::GetItemImage(const QTreeWidgetItem* item) {
  return item ? item->data(0, kImageRole).toInt() : -1;
}

HTREEITEM TBaseTree::InsertNode(const QString& text, int image, HTREEITEM parent) {
  // An object that keeps the node hears of its deletion, on whatever road it goes.
  auto* item = new TTreeNode(text);
  if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
  SetItemImage(item, image);
  return item;
}

// The copy points to the same object but is not registered with it here, so the object's link to
// its own node stays as it was. Without an object, the source node's text is used.
HTREEITEM TBaseTree::CopyNodeFrom(const QTreeWidgetItem* from, int image, HTREEITEM parent) {
  CDeviceBase* object = ItemObject(from);
  HTREEITEM node = InsertNode(object ? object->GetDeviceName() : from->text(0), image, parent);
  SetItemObject(node, object);
  return node;
}

void TBaseTree::CopyChildrenFrom(const QTreeWidgetItem* from, HTREEITEM to, int deviceImage) {
  for (int i = 0; i < from->childCount(); ++i) {
    const QTreeWidgetItem* child = from->child(i);
    const CDeviceBase* object = ItemObject(child);
    // Nodes that are neither area nor camera, including those without an object, get the given
    // device image. Cameras start as idle, whatever image the source node shows.
    int image = deviceImage;
    if (object && object->IsRegion())
      image = kImageArea;
    else if (object && object->IsCamera())
      image = kImageChannelIdle;
    CopyChildrenFrom(child, CopyNodeFrom(child, image, to), deviceImage);
  }
}

// Opens the given node and the areas below it, but not the devices, so their channels stay folded.
void TBaseTree::ExpandAreaLevels(HTREEITEM item) {
  if (!item)
    return;
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) {
    const CDeviceBase* object = ItemObject(item->child(i));
    if (!object)
      continue;
    DebugTrace(u"Name = %s Type = %d\n", object->GetDeviceName(), object->GetDevType());
    if (object->IsRegion())
      ExpandAreaLevels(item->child(i));
  }
}

void TBaseTree::DeleteItem(HTREEITEM item) {
  if (!item)
    return;
  // Deleting an item frees its descendants too, so a stored pointer must be dropped when it points
  // anywhere inside the branch, not just at the item.
  const auto inside = [item](QTreeWidgetItem* node) {
    for (; node; node = node->parent())
      if (node == item)
        return true;
    return false;
  };
  if (inside(m_currentItem))
    SetCurrentNode(nullptr);
  if (inside(m_pressItem))
    m_pressItem = nullptr;
  if (inside(m_drag.Item()))
    CancelDrag();
  delete item;
}

// Gives a node that remains when the item is deleted: the sibling before it, else its parent. The
// first top-level node gives null.
HTREEITEM TBaseTree::PreviousOrParent(HTREEITEM item) const {
  if (!item)
    return nullptr;
  QTreeWidgetItem* parent = item->parent();
  const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
  if (index <= 0)
    return parent;
  return parent ? parent->child(index - 1) : topLevelItem(index - 1);
}

// The stored pointers go before clear() frees the nodes. The objects themselves stay in the device
// cache.
void TBaseTree::ClearNodes() {
  CancelDrag();
  SetCurrentNode(nullptr);
  m_pressItem = nullptr;
  clear();
}

void TBaseTree::LoadSkinNodeImages() {
  SetImageList(QImage(Skin::Path("ImageList.bmp")), kNodeImageMask);
}

void TBaseTree::LoadSkinBackground() {
  SetBkImage(Skin::MainPath("ServerTreeBk.bmp"), kBackgroundBitmap);
}

bool TBaseTree::ExpandableObject(const CDeviceBase* object) {
  return !object || object->IsRegion() || object->IsDevOnLine();
}

void TBaseTree::SetCurrentNode(HTREEITEM item) {
  m_currentItem = item;
  m_currentObject = ItemObject(item);
}

LRESULT TBaseTree::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) {
    // The object is read from the node again, because it may have been unbound since the click
    // that opened the menu.
    m_currentObject =
        m_currentItem && topLevelItemCount() > 0 ? ItemObject(m_currentItem) : nullptr;
    OnMenuCommand(UINT(wParam), m_currentObject);
  }
  return 0;
}

// itemAt also answers for the indentation left of a node; the rectangle test leaves that out, so a
// release there is no click.
HTREEITEM TBaseTree::NodeAt(QPoint pos) const {
  QTreeWidgetItem* item = itemAt(pos);
  return item && visualItemRect(item).contains(pos) ? item : nullptr;
}

// The position is in viewport coordinates. The style computes where the box lies, so the option
// must describe a row with a box and an icon for the layout to fit.
bool TBaseTree::OnCheckBox(HTREEITEM item, QPoint pos) const {
  if (GetItemCheck(item) < 0)
    return false;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualItemRect(item);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  option.features |= QStyleOptionViewItem::HasDecoration;
  option.decorationSize = iconSize();
  return style()
      ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this)
      .contains(pos);
}

// Covers one indentation step left of the node: with the node at x 40 and a step of 20, x 20 to
// 39.
bool TBaseTree::OnBranch(HTREEITEM item, QPoint pos) const {
  const QRect rect = visualItemRect(item);
  return pos.x() < rect.left() && pos.x() >= rect.left() - indentation();
}

void TBaseTree::CheckNode(HTREEITEM item, int checked) {
  if (!item)
    return;
  const auto setSubtree = [this](auto& self, QTreeWidgetItem* node, int checked) -> void {
    SetItemCheck(node, checked);
    for (int i = 0; i < node->childCount(); ++i)
      self(self, node->child(i), checked);
  };
  // The subtree must be set before the ancestors are derived, since their states are counted from
  // it.
  setSubtree(setSubtree, item, checked ? 1 : 0);
  DeriveAncestorChecks(item);
}

void TBaseTree::ToggleCheck(HTREEITEM item) {
  // A partly checked node counts as checked: a toggle unchecks its subtree.
  CheckNode(item, GetItemCheck(item) == 0 ? 1 : 0);
}

void TBaseTree::ShowOfflineTip(HTREEITEM item, QPoint globalPos) {
  // Areas and other objects that are not a CIDevice have no last error to show.
  auto* device = dynamic_cast<CIDevice*>(ItemObject(item));
  if (!device)
    return;
  m_toolTipText = LastErrorText(device->GetLastErrorMsg());
  if (m_withToolTip) {
    item->setToolTip(0, m_toolTipText);
    if (!m_toolTipText.isEmpty())
      QToolTip::showText(globalPos, m_toolTipText, this);
  }
}

void TBaseTree::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton)
    return; // the right click acts on release
  if (event->button() != Qt::LeftButton)
    return QTreeWidget::mousePressEvent(event);
  QTreeWidgetItem* item = itemAt(pos);
  if (!item)
    return;
  setCurrentItem(item);
  setFocus(Qt::MouseFocusReason);
  m_drag.Press(item, pos);
  // The release counts as a click only on this same node. It is set before the check box test, so
  // a press on a box still leads to OnClickItem.
  m_pressItem = item;
  if (OnCheckBox(item, pos)) {
    ToggleCheck(item);
    // The press is not passed on, so the base class does not act on it as well.
    return;
  }
  if (GetItemImage(item) == kImageDeviceOffline)
    ShowOfflineTip(item, event->globalPosition().toPoint());
  // The base class folds and unfolds on the press, so withholding it keeps a forbidden node shut.
  if (OnBranch(item, pos) && !AllowExpand(item))
    return;
  QTreeWidget::mousePressEvent(event);
}

void TBaseTree::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  QTreeWidgetItem* pressed = nullptr;
  // The order matters: BeginDragDue fills in pressed, which the tests after it read. Only a node
  // without children can be dragged.
  if (m_dragEnabled && (event->buttons() & Qt::LeftButton) && m_drag.BeginDragDue(pos, &pressed) &&
      pressed && pressed->childCount() == 0 && !m_drag.TooSoonAfterClick())
    BeginDrag(pressed, global);
  if (!m_drag.IsDragging())
    return QTreeWidget::mouseMoveEvent(event);
  // The button went up where no release reached us.
  if (!(event->buttons() & Qt::LeftButton))
    return CancelDrag();
  const IVideoGrid* grid = GetVideoGrid();
  // Without a grid there is no place to drop, so the cursor shows forbidden.
  const bool allowed =
      grid && DragCursorAllowed(grid->GridScreenRect(), global, GetItemImage(m_drag.Item()));
  setCursor(allowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
  // The drag image shows outside the tree and over its empty space, and is hidden again over a
  // node.
  m_drag.ShowImageAt(global - QPoint(4, 4));
  if (rect().contains(mapFromGlobal(global)) && itemAt(viewport()->mapFromGlobal(global)))
    m_drag.HideImage();
}

void TBaseTree::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    QTreeWidgetItem* item = NodeAt(pos);
    // A right click on empty space clears the current node, so a menu opened there acts on no
    // object.
    m_currentItem = item;
    if (!item) {
      m_currentObject = nullptr;
      return OnRClickItem(nullptr);
    }
    if (currentItem() != item)
      setCurrentItem(item);
    // setCurrentItem can run OnSelectItem, so both fields are set again to the clicked node before
    // OnRClickItem sees them.
    m_currentItem = item;
    m_currentObject = ItemObject(item);
    return OnRClickItem(m_currentObject);
  }
  QTreeWidget::mouseReleaseEvent(event);
  m_drag.Release();
  if (event->button() != Qt::LeftButton)
    return;
  // A drop returns here, so it is not reported as a click too.
  if (m_drag.IsDragging())
    return EndDrag(event->globalPosition().toPoint());
  QTreeWidgetItem* item = NodeAt(pos);
  // If the pressed node was deleted before the release, m_pressItem is null and there is no click.
  const bool clicked = item && item == m_pressItem;
  m_pressItem = nullptr;
  if (!clicked)
    return;
  m_currentItem = item;
  m_currentObject = ItemObject(item);
  if (m_currentObject)
    DebugTrace(u"OnItemClick Name = %s\n", m_currentObject->GetDeviceName());
  OnClickItem(m_currentObject);
}

// The first release has already cleared m_pressItem, so the release that follows a double click
// gives no second OnClickItem.
void TBaseTree::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QTreeWidget::mouseDoubleClickEvent(event);
  QTreeWidgetItem* item = NodeAt(event->position().toPoint());
  m_currentItem = item;
  if (!item) {
    m_currentObject = nullptr;
    return QTreeWidget::mouseDoubleClickEvent(event);
  }
  m_currentObject = ItemObject(item);
  OnDblClickItem(m_currentObject);
}

// Accepted so that it does not travel on to the parent; the right button's release is what calls
// OnRClickItem.
void TBaseTree::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void TBaseTree::keyPressEvent(QKeyEvent* event) {
  if (m_drag.IsDragging() && event->key() == Qt::Key_Escape) {
    CancelDrag();
    return event->accept();
  }
  switch (event->key()) {
  case Qt::Key_Space:
  case Qt::Key_Select:
    // The key toggles as the mouse does: the subtree follows and the nodes above show it.
    if (QTreeWidgetItem* item = currentItem(); item && GetItemCheck(item) >= 0) {
      ToggleCheck(item);
      return event->accept();
    }
    // A node without a check box leaves the key to the base class.
    break;
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Plus:
  case Qt::Key_Minus:
  case Qt::Key_Asterisk:
    // These keys fold or unfold in the base class, so they are swallowed where AllowExpand says
    // no, just as a press on the branch is.
    if (QTreeWidgetItem* item = currentItem(); item && !AllowExpand(item))
      return event->accept();
    break;
  default: break;
  }
  QTreeWidget::keyPressEvent(event);
}

void TBaseTree::focusOutEvent(QFocusEvent* event) {
  // Without the focus the tree would no longer get the Escape key that cancels a drag, nor should
  // it keep the mouse grabbed.
  CancelDrag();
  QTreeWidget::focusOutEvent(event);
}

void TBaseTree::BeginDrag(HTREEITEM item, QPoint globalPos) {
  // The viewport takes the mouse: the tree itself hands mouse events on unread.
  if (m_drag.Begin(this, item, globalPos))
    viewport()->grabMouse();
}

void TBaseTree::CancelDrag() {
  // Does nothing without a drag, so other methods can call it freely, and releaseMouse runs only
  // after a drag that grabbed the mouse.
  if (!m_drag.IsDragging())
    return;
  m_drag.End();
  viewport()->releaseMouse();
  unsetCursor();
}

void TBaseTree::EndDrag(QPoint globalPos) {
  // Read before CancelDrag ends the drag. The cancel itself comes before the decision, so the
  // mouse is free again when the message box opens.
  QTreeWidgetItem* item = m_drag.Item();
  CancelDrag();
  IVideoGrid* grid = GetVideoGrid();
  const CDeviceBase* object = ItemObject(item);
  TREE_DROP drop;
  drop.OverTree = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(globalPos);
  drop.GridExists = grid && IsWindow(grid->GridWindow());
  drop.OverGrid = grid && grid->GridScreenRect().contains(globalPos);
  drop.IsCamera = object && object->IsCamera();
  drop.Image = GetItemImage(item);
  drop.PreviewMode = TreeContext().PreviewMode.load();
  // The grid is asked only when the other conditions hold. Otherwise HitWindow keeps its default,
  // which does not matter, because DecideTreeDrop ignores the drop for the same failed condition.
  if (!drop.OverTree && drop.OverGrid && drop.IsCamera && drop.GridExists)
    drop.HitWindow = grid->HitTestWindow(globalPos);
  switch (DecideTreeDrop(drop)) {
  case TreeDropAction::Post:
    PostMessage(grid->GridWindow(), WM_TREE_ITEM_DROP, reinterpret_cast<WPARAM>(object),
                LPARAM(drop.HitWindow));
    break;
  case TreeDropAction::Refuse: MyMessageBox::Show(GetLanText(11041), GetLanText(10292), 0); break;
  case TreeDropAction::Ignore: break;
  }
}

void TBaseTree::OnCurrentItemChanged(QTreeWidgetItem* current) {
  m_currentItem = current;
  m_currentObject = current ? ItemObject(current) : nullptr;
  // When the tree loses its last current node, the fields become null but OnSelectItem is not
  // called.
  if (current)
    OnSelectItem(m_currentObject);
}

void TBaseTree::paintEvent(QPaintEvent* event) {
  if (m_bkKind == kBackgroundNone)
    return QTreeWidget::paintEvent(event);
  {
    // The block ends this painter before the base class opens its own, since Qt allows one active
    // painter on a widget at a time.
    QPainter painter(viewport());
    painter.drawTiledPixmap(viewport()->rect(), QPixmap::fromImage(m_background));
  }
  // The image kind paints the image alone.
  if (m_bkKind == kBackgroundBitmap)
    QTreeWidget::paintEvent(event);
}
