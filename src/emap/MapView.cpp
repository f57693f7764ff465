/*
 * Shows a map picture in a scrolling viewport and keeps its pins, which are child widgets, in step
 * with zoom, scroll position and database rows. Mouse events are turned into window messages, so
 * they share one dispatcher, WindowProc, with tree drops, pin moves and menu commands. A pin's
 * stored position is in picture pixels; its widget position is derived from that after each zoom,
 * scroll or resize. User edits go to the database first and reach the pin only when the statement
 * succeeds. SetMapID must come before LoadMap, because the pins are read by that key.
 */
#include "emap/MapView.h"

#include "device/DeviceCache.h"
#include "device/DeviceRemoval.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/tree/BaseTree.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/MapGeometry.h"
#include "emap/MapMessages.h"
#include "emap/MapPin.h"
#include "emap/MapVideoWnds.h"
#include "foundation/ColorText.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "platform/Clock.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

namespace {

// An object that is no CIDevice, or has no parent, gives an empty string, so names built as
// "parent channel" then begin with a blank.
QString ParentName(CDeviceBase* channel) {
  auto* typed = dynamic_cast<CIDevice*>(channel);
  CIDevice* parent = typed ? typed->GetParentDevice() : nullptr;
  return parent ? parent->GetDeviceName() : QString();
}

// The node of the main device tree that a drop names, or null when it left the tree: the handle
// is compared, never followed, until it is found there.
QTreeWidgetItem* MainTreeNode(WPARAM handle) {
  TQelTree* tree = GetQelTree();
  if (!tree || !handle)
    return nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (WPARAM(*it) == handle)
      return *it;
  return nullptr;
}

} // namespace

CMapView::CMapView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("CMapView"));
  setFrameShape(QFrame::Box);
  // Without tracking, Qt reports moves only while a button is held, and the edit-mode cross cursor
  // would not follow the mouse.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // Channels arrive as WM_TREE_ITEM_DROP messages through WindowProc, not as Qt drop events.
  setAcceptDrops(false);
  ListenToDeviceRemoval(this, [this](const REMOVED_OBJECTS& removed) { DropPinsOf(removed); });
}

// A pin goes when its channel object, its channel ID or its device ID is among the removed ones.
// The matches are gathered first, since taking them out of m_pins inside the first loop would
// upset the iteration.
void CMapView::DropPinsOf(const REMOVED_OBJECTS& removed) {
  QList<CMapPin*> gone;
  {
    std::lock_guard lock(m_lock);
    for (CMapPin* pin : std::as_const(m_pins))
      if (removed.Holds(pin->GetChannel()) ||
          removed.channelIds.contains(pin->GetChannelID().toUInt()) ||
          removed.devIds.contains(pin->GetDevID().toUInt()))
        gone << pin;
    for (CMapPin* pin : gone)
      m_pins.removeOne(pin);
  }
  // A menu command may still arrive for this pin; EditPin and DeletePin ignore null but could not
  // follow a deleted pointer.
  if (gone.contains(m_contextPin))
    m_contextPin = nullptr;
  qDeleteAll(gone);
}

// The timer stops before the pins it ticks are deleted, and the default map is written while
// m_mapId still names the shown map.
CMapView::~CMapView() {
  DetachMessages();
  KillTimer(kAlarmTimer);
  if (AppConnection())
    SaveDefaultMap();
  RemoveAllPins();
}

void CMapView::OnInitialUpdate() { SetTimer(kAlarmTimer, 1000); }

// Has to run before the first LoadMap, as LoadPins asks the catalogue for icon paths.
void CMapView::LoadPinCatalogue() {
  m_catalogue.Load(MapPinFolder() + QStringLiteral("MapPinCfg.xml"));
}

BOOL CMapView::LoadMapPicture(const QString& path) {
  // Loading into a local picture keeps the current map whole when the new file is refused.
  CPicture picture;
  // A file that opens but holds no picture is refused like a missing one.
  if (!picture.Load(path) || picture.IsEmpty())
    return FALSE;
  m_picture = picture;
  m_loaded = TRUE;
  m_path = path;
  // SetZoom returns at once without a map, so m_loaded must be set by now. It also does the
  // layout, pin placement and repaint for the new picture.
  SetZoom(kMapZoomReal);
  return TRUE;
}

BOOL CMapView::LoadMap(const QString& path) {
  if (!LoadMapPicture(path))
    return FALSE;
  // The old pins go only after the picture has loaded, and the new ones need the image rectangle
  // that the load has just laid out.
  RemoveAllPins();
  LoadPins(m_mapId);
  return TRUE;
}

void CMapView::Unload() {
  // Cleared first, so that LayoutImage below works with an empty size and sets both scroll ranges
  // to 0.
  m_loaded = FALSE;
  m_picture = CPicture();
  m_path.clear();
  m_mapId.clear();
  m_imageRect = QRect();
  RemoveAllPins();
  LayoutImage();
  viewport()->update();
}

void CMapView::SetZoom(int level) {
  if (!m_loaded)
    return;
  // Levels out of range are pulled to the nearest end: 14 becomes 10 and 0 becomes 1.
  m_zoom = std::clamp(level, kMapZoomMin, kMapZoomMax);
  LayoutImage();
  RepositionPins();
  viewport()->update();
}

void CMapView::LayoutImage() {
  const QSize displayed =
      m_loaded ? MapDisplayedSize(m_picture.GetImageSize(viewport()), m_zoom) : QSize();
  // Set before the scroll ranges: a shrinking range can change the scroll value, which calls
  // scrollContentsBy and places the pins from this rectangle.
  m_imageRect = LayoutMapImage(viewport()->size(), displayed);
  const QSize client = viewport()->size();
  // The range is the hidden part of the picture: 1000 pixels shown in a 600-pixel viewport scroll
  // from 0 to 400, and a picture that fits gives 0.
  horizontalScrollBar()->setRange(0, std::max(0, displayed.width() - client.width()));
  verticalScrollBar()->setRange(0, std::max(0, displayed.height() - client.height()));
  horizontalScrollBar()->setPageStep(client.width());
  verticalScrollBar()->setPageStep(client.height());
}

QPoint CMapView::ScrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CMapView::RepositionPins() {
  // The picture's top-left in viewport coordinates: with the rectangle at x 0 and a scroll of 150,
  // the origin is -150.
  const QPoint origin = m_imageRect.topLeft() - ScrollPosition();
  for (CMapPin* pin : m_pins)
    pin->move(MapPinClientPos(pin->GetPinPos(), m_zoom, origin));
}

QRect CMapView::GetVisibleImageRect() const {
  return MapVisibleImageRect(viewport()->size(), m_imageRect);
}

QPoint CMapView::ClientToImage(QPoint client) const {
  return MapClientToImage(client, ScrollPosition(), viewport()->size(), m_imageRect, m_zoom);
}

void CMapView::SetPinsMovable(BOOL movable) {
  for (CMapPin* pin : m_pins)
    pin->SetMovable(movable);
}

CMapPin* CMapView::FindPinByDevice(CDeviceBase* channel) {
  std::lock_guard lock(m_lock);
  if (!channel)
    return nullptr;
  // The key as well as the object: a pin of a deleted channel never answers for a new object.
  const QString channelId = QString::number(channel->GetDevID());
  for (CMapPin* pin : m_pins)
    if (pin->GetChannel() == channel && pin->GetChannelID() == channelId)
      return pin;
  return nullptr;
}

CMapPin* CMapView::FindPinByID(const QString& pinId) {
  std::lock_guard lock(m_lock);
  for (CMapPin* pin : m_pins)
    if (pin->GetPinID().compare(pinId, Qt::CaseInsensitive) == 0)
      return pin;
  return nullptr;
}

CMapPin* CMapView::PinUnderCursor(QPoint client) const {
  if (!m_loaded)
    return nullptr;
  // Pins are wider than their icons and overlap: the pin clicked is the top one whose icon or
  // label is drawn at the point, and the last sibling is drawn on top.
  const QObjectList& stack = viewport()->children();
  // Walks the siblings from the top down. The region is in the pin's own coordinates: for a pin at
  // (100, 80), a click at (130, 90) is tested as (30, 10).
  for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
    auto* pin = qobject_cast<CMapPin*>(*it);
    if (pin && m_pins.contains(pin) && pin->isVisible() &&
        pin->DrawnRegion().contains(client - pin->pos()))
      return pin;
  }
  return nullptr;
}

void CMapView::RemoveAllPins() {
  // The list is emptied before the deletes, so nothing that runs during them can find a dying pin
  // in it.
  const QList<CMapPin*> pins = std::exchange(m_pins, {});
  m_contextPin = nullptr;
  qDeleteAll(pins);
}

// The new pin is not in the list yet; the caller fills in its keys, position and channel, then
// hands it to AddPin.
CMapPin* CMapView::MakePin(const QString& name, COLORREF colour, const QString& icon, QPoint at) {
  auto* pin = new CMapPin;
  pin->Create(name, colour, icon, at, this);
  pin->SetMovable(IsEditMode());
  return pin;
}

void CMapView::AddPin(CMapPin* pin) {
  DebugTrace(u"CMapView: pin %s of channel %s\n", pin->GetName(), pin->GetChannelID());
  std::lock_guard lock(m_lock);
  m_pins << pin;
}

void CMapView::LoadPins(const QString& mapId) {
  TDeviceCache* cache = GetDeviceCache();
  db::Recordset rs = OpenRecordset(
      QStringLiteral("SELECT * FROM [MapPinMng] where MapID = ? COLLATE NOCASE order by PinID asc"),
      {mapId});
  // A query that failed leaves the recordset closed, and the loop then runs zero times.
  for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
    const UINT channelId = UINT(VariantToInt(rs.Field("ChannelID")));
    // A row whose channel is gone, or is not given to the user, stays in the table and shows
    // nothing.
    CDeviceBase* channel = cache ? cache->FindChannelByID(channelId) : nullptr;
    if (!channel || !IsShownToUser(channel))
      continue;
    const QPoint pos(VariantToInt(rs.Field("PinX")), VariantToInt(rs.Field("PinY")));
    const int icon = VariantToInt(rs.Field("IcoIndex"));
    // Placed with the zoom and scroll of this moment, so no RepositionPins is needed after the
    // loop.
    CMapPin* pin =
        MakePin(VariantToString(rs.Field("PinName")),
                ColorFromText(VariantToString(rs.Field("TextRgb"))), m_catalogue.IconPath(icon),
                MapPinClientPos(pos, m_zoom, m_imageRect.topLeft() - ScrollPosition()));
    pin->SetPinPos(pos);
    pin->SetIconIndex(icon);
    pin->SetPinID(VariantToString(rs.Field("PinID")));
    pin->SetChannelID(VariantToString(rs.Field("ChannelID")));
    pin->SetDevID(VariantToString(rs.Field("DevID")));
    pin->SetChannel(channel);
    // Marks the channel as pinned, which makes InsertPin refuse it. RemoveAllPins leaves the mark,
    // as it deletes no row.
    channel->SetMapPinID(pin->GetPinID().toInt());
    AddPin(pin);
  }
}

void CMapView::InsertPin(QPoint client, CDeviceBase* channel) {
  if (!channel || !m_loaded)
    return;
  // A channel can have one pin only; a nonzero pin ID means a row already exists, perhaps on
  // another map.
  if (channel->GetMapPinID() != 0) {
    MyMessageBox(GetLanText(10217), GetLanText(10122), 0, this).DoModal();
    return;
  }
  const QString name = QStringLiteral("%1 %2").arg(ParentName(channel), channel->GetDeviceName());
  const QString channelId = QString::number(channel->GetDevID());
  const QString devId = QString::number(channel->GetParentDevID());
  const int icon = m_catalogue.defaultIndex;
  // A drop at (200, 150) puts the pin's corner at (188, 138); that corner, turned into picture
  // pixels, is what the row stores.
  const QPoint topLeft = client - QPoint(kDropOffset, kDropOffset);
  const QPoint pos = ClientToImage(topLeft);
  // The insert comes before the widget because its result is the PinID by which later moves, edits
  // and deletes find the row.
  const qint64 pinId = ExecuteInsert(
      QStringLiteral("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,IcoIndex,"
                     "TextRgb) values(?,?,?,?,?,?,?,?)"),
      {m_mapId, pos.x(), pos.y(), channelId, devId, name, QString::number(icon),
       m_catalogue.defaultColor});
  // Without its row a pin would stand for another pin's key; the helper has shown the error.
  if (pinId < 0)
    return;
  CMapPin* pin =
      MakePin(name, ColorFromText(m_catalogue.defaultColor), m_catalogue.IconPath(icon), topLeft);
  pin->SetPinPos(pos);
  pin->SetIconIndex(icon);
  pin->SetPinID(QString::number(pinId));
  pin->SetChannelID(channelId);
  pin->SetDevID(devId);
  pin->SetChannel(channel);
  channel->SetMapPinID(int(pinId));
  AddPin(pin);
}

void CMapView::OnPinMoved(WPARAM pinId) {
  CMapPin* pin = FindPinByID(QString::number(pinId));
  if (!pin)
    return;
  // The widget already stands at its new place; here that place is turned back into picture pixels
  // and saved. If the update fails, the old position is kept and the next RepositionPins moves the
  // pin back.
  const QPoint pos = ClientToImage(pin->pos());
  if (!ExecuteSql(QStringLiteral("update MapPinMng set PinX = ?,PinY = ? where PinID = ? "),
                  {pos.x(), pos.y(), pin->GetPinID()}))
    return;
  std::lock_guard lock(m_lock);
  pin->SetPinPos(pos);
}

void CMapView::EditPin(CMapPin* pin) {
  // The list lookup compares pointers only, so a pin that has left the view is turned away without
  // being followed.
  if (!pin || !m_pins.contains(pin) || !m_pinEditor)
    return;
  MapPinEdit values;
  values.name = pin->GetName();
  if (CDeviceBase* channel = pin->GetChannel())
    values.binding = QStringLiteral("%1 %2").arg(ParentName(channel), channel->GetDeviceName());
  values.colour = pin->GetColor();
  values.iconPath = pin->GetIconPath();
  values.iconIndex = pin->GetIconIndex();
  values.editMode = IsEditMode();
  // The pin is looked up again because it can be removed while the editor runs. Outside edit mode
  // the editor only displays, and its values are dropped.
  if (!m_pinEditor(values) || !values.editMode || !m_pins.contains(pin))
    return;
  // The cut name goes to both the row and the pin, so they agree: of 40 characters, the first 32
  // stay.
  const QString name = values.name.left(kPinNameMax);
  if (!ExecuteSql(
          QStringLiteral("update MapPinMng set PinName = ?,IcoIndex = ?,TextRgb = ? where "
                         "PinID = ? "),
          {name, QString::number(values.iconIndex), ColorToText(values.colour), pin->GetPinID()}))
    return;
  pin->SetLook(name, values.colour, values.iconPath);
  pin->SetIconIndex(values.iconIndex);
}

void CMapView::DeletePin(CMapPin* pin) {
  if (!pin || !m_pins.contains(pin))
    return;
  if (!ExecuteSql(QStringLiteral("delete * from MapPinMng where PinID = ? "), {pin->GetPinID()}))
    return;
  // Lifts the mark set by LoadPins or InsertPin, so that the channel can be dropped on a map
  // again.
  if (CDeviceBase* channel = pin->GetChannel())
    channel->SetMapPinID(0);
  {
    std::lock_guard lock(m_lock);
    m_pins.removeOne(pin);
  }
  if (m_contextPin == pin)
    m_contextPin = nullptr;
  delete pin;
}

void CMapView::LocatePin(CMapPin* pin) {
  if (!pin)
    return;
  for (CMapPin* each : m_pins)
    each->SetLocated(each->GetPinID() == pin->GetPinID());
  // Read once for both axes: a horizontal scroll moves the pins sideways only, so the vertical
  // values still hold afterwards.
  const QRect area = pin->geometry();
  const QSize client = viewport()->size();
  // Scrolls only when the pin sticks out, and then centres it: scroll 100, pin centre 900 and a
  // width of 800 give 600, which puts the centre at 400. The scroll bar clamps values beyond its
  // range.
  if (area.right() >= client.width() || area.left() < 0)
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + area.center().x() -
                                    client.width() / 2);
  if (area.bottom() >= client.height() || area.top() < 0)
    verticalScrollBar()->setValue(verticalScrollBar()->value() + area.center().y() -
                                  client.height() / 2);
}

void CMapView::SaveDefaultMap() {
  SetColumnByKey(QStringLiteral("MapMng"), QStringLiteral("MapID"), QStringLiteral("DefaultMap"),
                 QStringLiteral("FALSE"), m_mapId, QStringLiteral("TRUE"));
}

void CMapView::OnTimer(UINT_PTR id) {
  if (id != kAlarmTimer)
    return;
  for (CMapPin* pin : m_pins)
    pin->TickAlarm();
}

LRESULT CMapView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const QPoint at = PointFromParam(lParam);
  switch (message) {
  case WM_TREE_ITEM_DROP: OnDrop(wParam, lParam); break;
  case WM_MAPPIN_MOVED: OnPinMoved(wParam); break;
  case WM_MOUSEMOVE: OnMouseMove(at); break;
  case WM_LBUTTONDOWN: OnLeftDown(at); break;
  case WM_LBUTTONUP: m_dragging = FALSE; break;
  case WM_LBUTTONDBLCLK: OnDoubleClick(at); break;
  case WM_RBUTTONUP: OnRightUp(at); break;
  case WM_COMMAND:
    // The pin is the one OnRightUp stored. Edit mode is checked again for a delete, and the stored
    // pointer is cleared before the pin goes.
    if (wParam == ID_PIN_EDIT)
      EditPin(m_contextPin);
    else if (wParam == ID_PIN_DELETE && IsEditMode())
      DeletePin(std::exchange(m_contextPin, nullptr));
    break;
  default: break;
  }
  return 0;
}

void CMapView::OnDrop(WPARAM handle, LPARAM lParam) {
  QTreeWidgetItem* node = MainTreeNode(handle);
  if (!node)
    return;
  // An lParam of -1 stands for no position given, and the cursor's present place is used.
  const QPoint at =
      lParam == -1 ? viewport()->mapFromGlobal(QCursor::pos()) : PointFromParam(lParam);
  InsertPin(at, TBaseTree::ItemObject(node));
}

void CMapView::OnMouseMove(QPoint at) {
  if (IsEditMode() && viewport()->rect().contains(at))
    viewport()->setCursor(Qt::CrossCursor);
  else
    viewport()->unsetCursor();
  // Panning starts only when the press is more than 10 ms old: pressed at tick 1000, a move at
  // 1010 is ignored and one at 1011 pans.
  if (!m_dragging || Clock::instance().tickMs() - m_pressTick <= 10)
    return;
  viewport()->setCursor(Qt::ClosedHandCursor);
  if (at == m_lastDrag)
    return;
  const QSize displayed = m_imageRect.size();
  // The offset runs against the mouse so that the picture follows it: a move from x 300 to x 280
  // asks for 20 more pixels of scroll.
  const QPoint scroll =
      MapPanScroll(ScrollPosition(), m_lastDrag - at, viewport()->size(), displayed);
  horizontalScrollBar()->setValue(scroll.x());
  verticalScrollBar()->setValue(scroll.y());
  // Each move is measured from the one before, not from the press.
  m_lastDrag = at;
}

void CMapView::OnLeftDown(QPoint at) {
  m_pressTick = Clock::instance().tickMs();
  m_lastDrag = at;
  m_dragging = TRUE;
  setFocus();
}

void CMapView::OnDoubleClick(QPoint at) {
  CMapPin* pin = PinUnderCursor(at);
  if (!pin || IsEditMode() || !m_videoWnds)
    return;
  // The pin's channel object is used only while the cache still holds it.
  TDeviceCache* cache = GetDeviceCache();
  // This pointer is compared with the cache's entry before anything is called on it.
  CDeviceBase* channel = pin->GetChannel();
  if (!channel || !cache || cache->FindChannelByID(UINT(pin->GetChannelID().toInt())) != channel)
    return;
  // A channel that already plays gets its window raised instead of a second one.
  if (channel->GetMapPlay())
    m_videoWnds->ShowWindow(channel->GetMapVieoWndIndex());
  else
    m_videoWnds->PlayMapVideo(channel, TRUE);
}

void CMapView::OnRightUp(QPoint at) {
  CMapPin* pin = PinUnderCursor(at);
  if (!pin)
    return;
  // Kept beyond this call, because the chosen command reaches WindowProc as a message that carries
  // no pin.
  m_contextPin = pin;
  // Both items are handed to the menu by address, so they must live until TrackPopupMenu returns.
  MenuItemData edit(GetLanText(10216), kMenuItemNormal);
  MenuItemData remove(GetLanText(10215), kMenuItemNormal);
  CMyMenu menu(120, 20, this);
  menu.AppendMenu(MF_OWNERDRAW, ID_PIN_EDIT, &edit);
  if (IsEditMode())
    menu.AppendMenu(MF_OWNERDRAW, ID_PIN_DELETE, &remove);
  const QPoint screen = viewport()->mapToGlobal(at);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x(), screen.y(), GetSafeHwnd());
}

void CMapView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // The viewport does not fill its own background, so the black here also covers the margins
  // around a small picture.
  painter.fillRect(viewport()->rect(), Qt::black);
  if (!m_loaded)
    return;
  const QRect shown = m_imageRect.translated(-ScrollPosition());
  m_picture.Render(&painter, shown.left(), shown.top(), shown.left() + shown.width(),
                   shown.top() + shown.height());
}

void CMapView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  LayoutImage();
  RepositionPins();
}

void CMapView::scrollContentsBy(int, int) {
  // Positions are computed afresh from the scroll values, not shifted by the deltas, so rounding
  // errors cannot add up.
  RepositionPins();
  viewport()->update();
}

void CMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    WindowProc(WM_LBUTTONDOWN, 0, MakePointParam(event->position().toPoint()));
}

void CMapView::mouseReleaseEvent(QMouseEvent* event) {
  const LPARAM at = MakePointParam(event->position().toPoint());
  if (event->button() == Qt::LeftButton)
    WindowProc(WM_LBUTTONUP, 0, at);
  else if (event->button() == Qt::RightButton)
    WindowProc(WM_RBUTTONUP, 0, at);
}

void CMapView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this event in place of the second press, so a double click starts no second drag.
  if (event->button() == Qt::LeftButton)
    WindowProc(WM_LBUTTONDBLCLK, 0, MakePointParam(event->position().toPoint()));
}

void CMapView::mouseMoveEvent(QMouseEvent* event) {
  WindowProc(WM_MOUSEMOVE, 0, MakePointParam(event->position().toPoint()));
}

void CMapView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // At either end of the zoom range the level stays the same, and the layout and repaint are
  // spared.
  if (m_loaded && MapWheelZoom(m_zoom, delta) != m_zoom)
    SetZoom(MapWheelZoom(m_zoom, delta));
  QAbstractScrollArea::wheelEvent(event);
}
