/*
 * Runs the dialog in which maps are arranged in a tree and channels are dragged from a device tree
 * onto the shown map. WM_EMAP_INIT builds the map tree from the stored rows and shows the default
 * map; each showing of the dialog copies the device tree anew from the main tree. Menu commands
 * act on m_current, while the view keeps the id and picture of the shown map, and the two can
 * differ. Mouse events of both trees arrive through eventFilter; a menu choice comes back as
 * WM_COMMAND, and a drop is posted to the view. Each map node carries its id and its last accepted
 * name.
 */
#include "emap/DlgMapMng.h"

#include "device/DeviceBase.h"
#include "device/ObjectRegistry.h"
#include "device/tree/BaseTree.h"
#include "device/tree/QelTree.h"
#include "emap/MapConfigDlg.h"
#include "emap/MapMessages.h"
#include "emap/MapPinCatalogue.h"
#include "emap/MapPinCfg.h"
#include "emap/MapTreeRules.h"
#include "emap/MapVideoDlg.h"
#include "emap/MapVideoWnds.h"
#include "emap/MapView.h"
#include "emap/WindowScroller.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "platform/Folders.h"
#include "users/UserDialogs.h"
#include "widgets/MyMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kRootImage = 13;
constexpr int kMapImage = 14;
constexpr int kAreaImage = 0;
constexpr int kDeviceImage = 1;
// Also decides what can be dragged: OnDeviceTreeMouse starts a drag only from a node with this
// image.
constexpr int kChannelImage = 5;
constexpr int kMapIdRole = Qt::UserRole + 20;
// The last accepted name, to which OnLabelEdited returns the node when an edit is refused.
constexpr int kStoredTextRole = Qt::UserRole + 21;

// The cursor of a channel dragged towards the map: a pin over a small arrow.
QCursor DropCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(231, 76, 60));
  p.drawEllipse(QRectF(8, 2, 14, 14));
  p.drawPolygon(QPolygonF({QPointF(10, 12), QPointF(20, 12), QPointF(15, 26)}));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(12.5, 6.5, 5, 5));
  // The hot spot (15, 26) is the lower tip of the triangle drawn above, so a channel lands where
  // the pin points.
  return QCursor(pixmap, 15, 26);
}

} // namespace

CDlgMapMng::CDlgMapMng(QWidget* parent)
    : CFramedDialog(parent), m_mapTree(new TBaseTree(this)), m_devTree(new TBaseTree(this)),
      m_toolbar(this), m_view(new CMapView(this)) {
  setObjectName(QStringLiteral("CDlgMapMng"));
  setWindowTitle(GetLanText(11197));
  resize(960, 640);
  m_mapTree->setObjectName(QString::number(IDC_MAP_TREE));
  m_devTree->setObjectName(QString::number(IDC_DEVICE_TREE));
  for (TBaseTree* tree : {m_mapTree, m_devTree}) {
    tree->setHeaderHidden(true);
    tree->LoadSkinNodeImages();
    // The trees' own dragging is off because OnDeviceTreeMouse follows the drag itself.
    tree->EnableDrag(FALSE);
    // Qt delivers the mouse events of an item view to its viewport, so the filter has to sit there
    // and not on the tree.
    tree->viewport()->installEventFilter(this);
  }
  m_mapTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // The signal also comes for changes made by code, not just for the user's edits. Code that
  // writes to a map node must therefore block the tree's signals or set m_renaming, or the change
  // would be judged as a typed name.
  connect(m_mapTree, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { OnLabelEdited(item); });
  m_view->setFrameShape(QFrame::Box);
  m_view->LoadPinCatalogue();
  m_view->OnInitialUpdate();
  m_view->SetEditModeQuery([this] { return IsEditMode(); });
  // The values are copied into the dialog and return only on OK; false leaves them untouched. The
  // binding and the edit mode are handed in but not taken back.
  m_view->SetPinEditor([this](MapPinEdit& values) {
    CMapPinCfg dlg(MapPinFolder(), m_view->Catalogue().names, this);
    dlg.m_strName = values.name;
    dlg.m_strBinding = values.binding;
    dlg.m_textColor = values.colour;
    dlg.m_strIconPath = values.iconPath;
    dlg.m_nIconIndex = values.iconIndex;
    dlg.m_bEditMode = values.editMode;
    if (dlg.DoModal() != IDOK)
      return false;
    values.name = dlg.m_strName;
    values.colour = dlg.m_textColor;
    values.iconPath = dlg.m_strIconPath;
    values.iconIndex = dlg.m_nIconIndex;
    return true;
  });
  m_toolbar.ZoomLevel = [this] { return m_view->GetZoom(); };
  m_toolbar.StoreZoomLevel = [](int) {}; // without a map the level is not kept: a load resets it
  m_toolbar.SetZoom = [this](int level) { m_view->SetZoom(level); };
  m_toolbar.SetPinsMovable = [this](BOOL movable) { m_view->SetPinsMovable(movable); };
  m_toolbar.ShowTreeColumn = [this](BOOL show) { ShowTreeColumn(show); };
  LayoutControls();
}

CDlgMapMng::~CDlgMapMng() { DetachMessages(); }

LRESULT CDlgMapMng::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_EMAP_INIT: InitMapTree(); break;
  case WM_MAPNAME_CHANGED:
    // The parameter is the node itself, so the node must still exist when the message is handled.
    // A negative id is not written to the rows.
    if (auto* item = reinterpret_cast<QTreeWidgetItem*>(wParam); item && MapIdOf(item) >= 0)
      RenameMapRow(MapIdOf(item), item->text(0));
    break;
  case WM_COMMAND: OnCommand(UINT(wParam)); break;
  default: break;
  }
  return 0;
}

int CDlgMapMng::MapIdOf(const QTreeWidgetItem* item) {
  // A null node counts as the root. OnMapProperties relies on this for a node without a parent.
  return item ? item->data(0, kMapIdRole).toInt() : kRootMapID;
}

void CDlgMapMng::ShowTreeColumn(BOOL show) {
  m_bShowTreeColumn = show;
  LayoutControls();
}

void CDlgMapMng::resizeEvent(QResizeEvent* event) {
  CFramedDialog::resizeEvent(event);
  LayoutControls();
}

void CDlgMapMng::LayoutControls() {
  const QRect client = ClientArea();
  // QRect's right and bottom are the last pixels inside, so 1 is added to get exclusive edges: a
  // client area 960 wide from 0 gives r = 960.
  const int l = client.left(), t = client.top(), r = client.right() + 1, b = client.bottom() + 1;
  const int c = m_bShowTreeColumn ? r - kTreeColumnWidth : r;
  // The halfway line between the trees. With t = 0 and b = 640, h is 320: the map tree covers rows
  // 0 to 319, and the device tree starts at 322 with a height of 318, which leaves a gap of two
  // pixels.
  const int h = t + (b - t) / 2;
  m_toolbar.setGeometry(l, t, c - l, CMapToolDlg::kHeight);
  // With the column hidden c equals r and the width would be -1, hence the lower bound of 0.
  m_mapTree->setGeometry(c + 1, t, std::max(0, r - c - 1), h - t);
  m_devTree->setGeometry(c + 1, h + 2, std::max(0, r - c - 1), b - h - 2);
  m_mapTree->setVisible(m_bShowTreeColumn);
  m_devTree->setVisible(m_bShowTreeColumn);
  m_view->setGeometry(l, t + CMapToolDlg::kHeight, c - l, b - t - CMapToolDlg::kHeight);
}

QTreeWidgetItem* CDlgMapMng::AddMapItem(QTreeWidgetItem* parent, const QString& name, int mapId) {
  // Setting the id, the stored name and the flags changes the item, and each change would
  // otherwise reach OnLabelEdited while the node is only half set up.
  const QSignalBlocker quiet(m_mapTree);
  QTreeWidgetItem* item = m_mapTree->InsertNode(name, parent ? kMapImage : kRootImage, parent);
  item->setData(0, kMapIdRole, mapId);
  item->setData(0, kStoredTextRole, name);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  return item;
}

void CDlgMapMng::InitMapTree() {
  m_mapTree->ClearNodes();
  // The node it pointed to went with the cleared tree.
  m_current = nullptr;
  QTreeWidgetItem* root = AddMapItem(nullptr, GetLanText(10210), kRootMapID);
  FillMapTree(kRootMapID, root, ReadMapRows());
  root->setExpanded(true);
  m_loaded = true;
}

void CDlgMapMng::FillMapTree(int parentMapId, QTreeWidgetItem* parent, const QList<MapRow>& rows) {
  for (const MapRow& row : rows) {
    // Each level goes through the whole list and picks the rows of its parent. A row that names
    // itself as its parent is skipped, since it would make the recursion endless.
    if (row.ParentMapID != parentMapId || row.MapID == parentMapId)
      continue;
    QTreeWidgetItem* item = AddMapItem(parent, row.MapName, row.MapID);
    // If several rows are marked as default, each is loaded in turn and the last one that opens
    // stays shown.
    if (row.DefaultMap) {
      MakeCurrent(item);
      ShowMap(row.MapID, row.MapPath);
    }
    if (parent->treeWidget() && !parent->isExpanded())
      parent->setExpanded(true);
    FillMapTree(row.MapID, item, rows);
  }
}

void CDlgMapMng::MakeCurrent(QTreeWidgetItem* item) {
  m_current = item;
  // Null is allowed: it leaves the tree without a current item, and there is nothing to scroll to.
  m_mapTree->setCurrentItem(item);
  if (item)
    m_mapTree->scrollToItem(item);
}

QString CDlgMapMng::ShownMapID() const { return m_view->GetMapID(); }

QString CDlgMapMng::ShownPicture() const { return m_view->GetMapPath(); }

void CDlgMapMng::ShowMap(int mapId, const QString& path) {
  // Kept so that the id can be put back: the new one is set before the load, and id and picture
  // must stay a pair.
  const QString shown = m_view->GetMapID();
  m_view->SetMapID(QString::number(mapId));
  // A picture that does not open leaves the shown map, and the pins it takes, as they were.
  if (!m_view->LoadMap(path))
    m_view->SetMapID(shown);
}

void CDlgMapMng::UnloadMap() { m_view->Unload(); }

void CDlgMapMng::AttachMapVideoWnds(TMapVideoWnds* windows) {
  // The windows have to be created before the loop below reaches for each of them.
  windows->Create(this);
  m_view->SetMapVideoWnds(windows);
  for (int i = 0; i < TMapVideoWnds::kCount; ++i)
    windows->Window(i)->SetMiddleButtonHandler([](CMapVideoDlg* window) {
      CWindowScroller::Open(window, window->VideoObject(), window->rect().center());
    });
}

void CDlgMapMng::SelectMap(QTreeWidgetItem* item) {
  // The root has no picture of its own, so choosing it empties the view.
  if (!item || MapIdOf(item) == kRootMapID)
    return UnloadMap();
  const int mapId = MapIdOf(item);
  // The path is read from the table at each selection, so a picture changed since the tree was
  // filled is found.
  ShowMap(mapId, GetFieldTextByKey("MapMng", "MapPath", "MapID", mapId));
}

void CDlgMapMng::OnMapTreePress(QMouseEvent* event) {
  QTreeWidgetItem* item = m_mapTree->itemAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    if (!item) {
      // A press on empty space only drops the current map, so the commands that need one do
      // nothing; the shown map stays.
      m_current = nullptr;
      return;
    }
    // Pressing the current node again does not load its map a second time.
    if (item != m_current) {
      MakeCurrent(item);
      SelectMap(item);
    }
    return;
  }
  if (event->button() != Qt::RightButton || !item)
    return;
  // A right press makes the node current without showing its map, which is one way for m_current
  // and the view to differ.
  MakeCurrent(item);
  const MapMenu menu = MapTreeMenu(IsEditMode(), MapIdOf(item) == kRootMapID);
  CMyMenu popup(menu.width, 20, this);
  std::vector<MenuItemData> items;
  // The menu is given pointers to the elements, so the vector must not reallocate while it grows
  // and must live until the menu has closed.
  items.reserve(menu.entries.size());
  for (const MapMenuEntry& entry : menu.entries) {
    items.emplace_back(GetLanText(entry.textId), kMenuItemNormal);
    popup.AppendMenu(MF_OWNERDRAW, entry.command, &items.back());
  }
  const QPoint at = event->globalPosition().toPoint();
  popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), GetSafeHwnd());
}

void CDlgMapMng::OnCommand(UINT command) {
  switch (command) {
  case ID_MAP_NEW: OnNewMap(); break;
  case ID_MAP_PROPERTIES: OnMapProperties(false); break;
  case ID_MAP_EDIT: OnMapProperties(true); break;
  case ID_MAP_DELETE: OnDeleteMap(); break;
  case ID_MAP_EDIT_MODE: m_toolbar.OnEditMode(); break;
  case ID_MAP_RENAME:
    // This only opens the editor; the typed name arrives later through itemChanged in
    // OnLabelEdited.
    if (m_mapTree->currentItem())
      m_mapTree->editItem(m_mapTree->currentItem());
    break;
  default: break;
  }
}

void CDlgMapMng::OnNewMap() {
  // The current node becomes the parent of the new map, so without one there is no place for it.
  if (!m_current)
    return;
  CMapConfigDlg dlg(this);
  dlg.m_strParentName = m_current->text(0);
  dlg.m_nParentMapID = MapIdOf(m_current);
  // A negative id means that there is no new map to list, even after OK.
  if (dlg.DoModal() != IDOK || dlg.NewMapID() < 0)
    return;
  QTreeWidgetItem* item = AddMapItem(m_current, dlg.m_strMapName, dlg.NewMapID());
  m_current->setExpanded(true);
  MakeCurrent(item);
  ShowMap(dlg.NewMapID(), dlg.MapPath());
}

void CDlgMapMng::OnMapProperties(bool edit) {
  if (!m_current || MapIdOf(m_current) == kRootMapID)
    return;
  const int mapId = MapIdOf(m_current);
  CMapConfigDlg dlg(this);
  dlg.m_nMode = edit ? CMapConfigDlg::Edit : CMapConfigDlg::View;
  dlg.m_nMapID = mapId;
  dlg.m_strMapName = m_current->text(0);
  dlg.m_strParentName = m_current->parent() ? m_current->parent()->text(0) : QString();
  dlg.m_nParentMapID = MapIdOf(m_current->parent());
  dlg.m_strPicPath = GetFieldTextByKey("MapMng", "MapPath", "MapID", mapId);
  if (dlg.DoModal() != IDOK || !edit)
    return;
  // The new text would otherwise be taken for a label edit. Text and stored name are set together,
  // because OnLabelEdited compares the two.
  const QSignalBlocker quiet(m_mapTree);
  m_current->setText(0, dlg.m_strMapName);
  m_current->setData(0, kStoredTextRole, dlg.m_strMapName);
  // Only the shown map takes the new picture: another map's pins must not stand on it.
  if (m_view->GetMapID() == QString::number(mapId))
    m_view->LoadMapPicture(dlg.MapPath());
}

void CDlgMapMng::OnDeleteMap() {
  QTreeWidgetItem* item = m_current;
  if (!item || MapIdOf(item) == kRootMapID)
    return;
  if (ShowTextBox(10214, 10292, 1, this) != IDOK)
    return;
  int refusal = 0;
  // On failure refusal holds the text to show; 0 means that the branch was not deleted and there
  // is no message for it.
  if (!DeleteMapBranch(MapIdOf(item), Folders::ProgramDir(), &refusal)) {
    if (refusal)
      ShowTextBox(refusal, 10292, 0, this);
    return; // the rows stay, and so does the tree
  }
  // Asked for before the deletion, while the node still has a place in the tree. It is the row
  // visibly above: for a first child its parent, otherwise the previous sibling or the last
  // visible row below that.
  QTreeWidgetItem* next = m_mapTree->itemAbove(item);
  m_mapTree->DeleteItem(item);
  // m_current still points to the deleted node until this call replaces it.
  MakeCurrent(next);
  if (!next || MapIdOf(next) == kRootMapID)
    return UnloadMap();
  SelectMap(next);
}

void CDlgMapMng::OnLabelEdited(QTreeWidgetItem* item) {
  // The setText below raises itemChanged again; the flag makes that nested call return at once.
  if (m_renaming || !item)
    return;
  const QString stored = item->data(0, kStoredTextRole).toString();
  const QString text = MapLabelText(item->text(0));
  m_renaming = true;
  QStringList siblings;
  QTreeWidgetItem* parent = item->parent();
  // A node without a parent has the other top-level nodes as its siblings.
  const int count = parent ? parent->childCount() : m_mapTree->topLevelItemCount();
  for (int i = 0; i < count; ++i)
    if (QTreeWidgetItem* sibling = parent ? parent->child(i) : m_mapTree->topLevelItem(i);
        sibling != item)
      siblings << sibling->text(0);
  const bool changed = !text.isEmpty() && text != stored;
  MapNameRefusal refusal = JudgeMapName(text);
  // Uniqueness is tested only if the name itself passed, so the first reason for a refusal is the
  // one shown.
  if (!refusal.text && !IsSiblingNameUnique(siblings, text))
    refusal = {10844, 10122};
  // With "Hall" stored and "Yard" typed the node shows "Yard", or "Hall" again if a sibling
  // already has that name. An empty text also brings back "Hall", but without a message, as it
  // does not count as a change.
  item->setText(0, changed && !refusal.text ? text : stored);
  m_renaming = false;
  if (!changed)
    return;
  if (refusal.text) {
    ShowTextBox(refusal.text, refusal.caption, 0, this);
    // Editing starts again once the editor that gave the name has closed.
    QTimer::singleShot(0, m_mapTree, [tree = m_mapTree, item] { tree->editItem(item); });
    return;
  }
  item->setData(0, kStoredTextRole, text);
  // The handler saves the text it reads from the node, so the accepted name has to be set there
  // first.
  SendMessage(GetSafeHwnd(), WM_MAPNAME_CHANGED, WPARAM(item));
}

void CDlgMapMng::FillDeviceTree() {
  m_devTree->ClearNodes();
  TQelTree* main = GetQelTree();
  // Every top-level area of the main tree: channels of any area may go on a map.
  for (int i = 0; main && i < main->topLevelItemCount(); ++i) {
    QTreeWidgetItem* from = main->topLevelItem(i);
    QTreeWidgetItem* root = m_devTree->CopyNodeFrom(from, kAreaImage, nullptr);
    m_devTree->CopyChildrenFrom(from, root, kDeviceImage);
    // The copies get their online or offline image here, after the children are in place, as the
    // walk starts from the copied area.
    ShowDeviceStates(root);
    m_devTree->ExpandAreaLevels(root);
  }
  if (m_devTree->topLevelItemCount())
    DebugTrace(u"CDlgMapMng: device rows %d high\n", m_devTree->sizeHintForRow(0));
}

void CDlgMapMng::ShowDeviceStates(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    const CDeviceBase* object = TBaseTree::ItemObject(child);
    // Areas and channels keep the image they were copied with, but the walk still goes on below
    // them, and below nodes without an object.
    if (object && !object->IsRegion() && !object->IsCamera())
      m_devTree->SetItemImage(child,
                              object->IsDevOnLine() ? kImageDeviceOnline : kImageDeviceOffline);
    ShowDeviceStates(child);
  }
}

void CDlgMapMng::ShowDeviceState(const CDeviceBase* device) {
  // A device that this tree does not list is passed over; its state is picked up when the tree is
  // next filled.
  if (QTreeWidgetItem* node = m_devTree->FindItemByObject(nullptr, device))
    m_devTree->SetItemImage(node, device->IsDevOnLine() ? kImageDeviceOnline : kImageDeviceOffline);
}

void CDlgMapMng::OnDeviceTreeMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint pos = mouse->position().toPoint();
  switch (event->type()) {
  case QEvent::MouseButtonPress:
    if (mouse->button() == Qt::LeftButton && m_bDragEnabled) {
      // A press only notes the node and the place. The drag starts in MouseMove once the pointer
      // has gone the system's drag distance, so a plain click moves nothing.
      m_dragItem = m_devTree->itemAt(pos);
      m_dragStart = pos;
    }
    break;
  case QEvent::MouseMove:
    if (m_dragItem && !m_bDragging && (mouse->buttons() & Qt::LeftButton) &&
        (pos - m_dragStart).manhattanLength() >= QApplication::startDragDistance() &&
        TBaseTree::GetItemImage(m_dragItem) == kChannelImage) {
      m_devTree->setCurrentItem(m_dragItem);
      m_bDragging = TRUE;
      // Qt stacks override cursors, so each one set needs exactly one restore. m_bDragging keeps
      // further moves from setting it again, and the release undoes it once.
      QApplication::setOverrideCursor(DropCursor());
    }
    break;
  case QEvent::MouseButtonRelease:
    if (mouse->button() == Qt::LeftButton && m_bDragging) {
      m_bDragging = FALSE;
      QApplication::restoreOverrideCursor();
      // The release is delivered to the device tree, where the press began, so the place is
      // converted through global coordinates into those of the map's viewport.
      DropOnMap(m_dragItem, m_view->viewport()->mapFromGlobal(mouse->globalPosition().toPoint()));
    }
    m_dragItem = nullptr;
    break;
  default: break;
  }
}

void CDlgMapMng::DropOnMap(QTreeWidgetItem* item, QPoint viewPoint) {
  CDeviceBase* object = TBaseTree::ItemObject(item);
  // A drop beside the visible part of the picture ends silently; the message about edit mode below
  // appears only for a channel dropped on the map.
  if (!object || !object->IsCamera() || !m_view->GetVisibleImageRect().contains(viewPoint))
    return;
  if (!IsEditMode()) {
    ShowTextBox(11055, 10292, 0, this);
    return;
  }
  // The message carries the node that the object itself names, not the one that was dragged. It is
  // posted, so the view handles it after this mouse event is over.
  PostMessage(m_view->GetSafeHwnd(), WM_TREE_ITEM_DROP, WPARAM(object->GetTreeItem()),
              MakePointParam(viewPoint));
}

bool CDlgMapMng::eventFilter(QObject* watched, QEvent* event) {
  const bool mouse = event->type() == QEvent::MouseButtonPress ||
                     event->type() == QEvent::MouseMove ||
                     event->type() == QEvent::MouseButtonRelease;
  if (watched == m_mapTree->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    OnMapTreePress(press);
    // A right press is consumed because the menu has already dealt with it. A left press goes on
    // to the tree, which still needs it for its own selection and expanding.
    return press->button() == Qt::RightButton;
  }
  if (watched == m_devTree->viewport() && mouse)
    OnDeviceTreeMouse(event);
  return CFramedDialog::eventFilter(watched, event);
}

void CDlgMapMng::showEvent(QShowEvent* event) {
  CFramedDialog::showEvent(event);
  // Filled at each showing, so devices added to or removed from the main tree while the dialog was
  // hidden are taken in.
  FillDeviceTree();
  const QPoint at = mapToGlobal(QPoint(0, 0));
  DebugTrace(u"CDlgMapMng: shown at %d,%d\n", at.x(), at.y());
}

void CDlgMapMng::hideEvent(QHideEvent* event) {
  m_toolbar.LeaveEditModeQuietly();
  CFramedDialog::hideEvent(event);
}

void CDlgMapMng::keyPressEvent(QKeyEvent* event) {
  // Kept from the base class: a Qt dialog closes on Escape and presses its default button on
  // Enter, and either could end the dialog by accident, for instance while a name is being typed.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  CFramedDialog::keyPressEvent(event);
}
