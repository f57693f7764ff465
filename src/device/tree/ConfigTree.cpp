/*
 * Shows a copy of the main tree's first top-level node in which areas are added, renamed and
 * deleted, devices are deleted, and remote configuration is opened. Both trees carry the same
 * objects; an object's GetTreeItem names its node in the main tree, and this tree's node is found
 * by searching. A deletion runs in a fixed order: the database rows in one transaction, then the
 * video, the nodes of both trees, the cache entries, and last the announcement to the rest of the
 * program. If the rows cannot be deleted, trees and cache stay as they are.
 */
#include "device/tree/ConfigTree.h"

#include "device/DevArea.h"
#include "device/DeviceCache.h"
#include "device/DeviceIdentity.h"
#include "device/HostClassifier.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/ConfigTreeMenu.h"
#include "device/tree/DeviceRight.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "platform/Format.h"
#include "widgets/MyMessageBox.h"

#include <QPointer>

#include <QKeyEvent>

namespace {

// A row that an area deletion removes, with what its log entry names.
struct CASCADE_ROW {
  // Says which table the id belongs to, since an area and a device may have the same number.
  bool area = false;
  int id = 0; // AreaID or DevID
  QString name;
  // Empty for an area, as is the port (0).
  QString host;
  int port = 0;
};

// The area and everything below it in the database, depth first: each area, then its devices,
// then its sub-areas.
void CollectAreaRows(int areaId, const QString& name, std::vector<CASCADE_ROW>* rows) {
  // The area comes before its contents: area 3 with device 7 and sub-area 4, which holds device 9,
  // gives the rows 3, 7, 4, 9.
  rows->push_back({true, areaId, name, {}, 0});
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT * FROM [DevMng] where AreaID = ? order by DevID asc"), {areaId});
       !rs.IsEOF(); rs.MoveNext())
    rows->push_back({false, VariantToInt(rs.Field("DevID")),
                     VariantToString(rs.Field("ServerName")), VariantToString(rs.Field("DevIP")),
                     VariantToInt(rs.Field("DevPort"))});
  // The sub-areas are read into a list first, so the recursion starts only after this level's
  // recordset has gone out of scope.
  std::vector<std::pair<int, QString>> children;
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT * FROM [AreaMng] where ParentAreaID = ? order by AreaID asc"),
           {areaId});
       !rs.IsEOF(); rs.MoveNext())
    children.emplace_back(VariantToInt(rs.Field("AreaID")), VariantToString(rs.Field("AreaName")));
  // An area stored as its own parent is passed over, as it would call this function again without
  // end.
  for (const auto& [child, childName] : children)
    if (child != areaId)
      CollectAreaRows(child, childName, rows);
}

// A device's rows go only when the logged-in user is given the device: whatever command asks,
// the rows of what he cannot see stay.
bool DeleteRowsOfDevice(int devId) {
  // The chain stops at the first statement that fails, and the false result goes back to the
  // transaction. The channels' assignments must go before the rows of ChannelMng, because the
  // subquery finds the channels there. The last statement spares area and channel assignments,
  // whose DevID may be the same number but means another object.
  return IsDeviceIdShownToUser(UINT(devId)) &&
         ExecuteSql(QStringLiteral("DELETE FROM [DevMng] where DevID = ?"), {devId}) &&
         // Its channels' assignments, named by the channel or by the device as their parent.
         ExecuteSql(QStringLiteral("DELETE FROM [DeviceAssignInfo] where DevType = ? and (ParentID "
                                   "= ? or DevID in (SELECT ChannelID FROM [ChannelMng] where "
                                   "DevID = ?))"),
                    {DEVTYPE_CHANNEL, devId, devId}) &&
         ExecuteSql(QStringLiteral("DELETE FROM [ChannelMng] where DevID = ?"), {devId}) &&
         ExecuteSql(QStringLiteral("DELETE FROM [MapPinMng] where DevID = ?"), {devId}) &&
         ExecuteSql(QStringLiteral("DELETE FROM [GroupCHMng] where DevID = ?"), {devId}) &&
         // Assignments carry the type the device had when it was added: every device type goes.
         ExecuteSql(QStringLiteral("DELETE FROM [DeviceAssignInfo] where DevID = ? and DevType "
                                   "<> ? and DevType <> ?"),
                    {devId, DEVTYPE_AREA, DEVTYPE_CHANNEL});
}

// Takes only the area's own row and its assignments. What lies below the area must come as rows of
// its own, as CollectAreaRows lists them.
bool DeleteRowsOfArea(int areaId) {
  return ExecuteSql(QStringLiteral("delete * from AreaMng where AreaID = ? "), {areaId}) &&
         ExecuteSql(
             QStringLiteral("delete * from DeviceAssignInfo where DevID = ? and DevType = ? "),
             {areaId, DEVTYPE_AREA});
}

QString OperationText(int code) {
  QString text;
  COperationTable::Global().GetText(code, text);
  return text;
}

// The main tree's node goes with the objects below it; the node's own object stays listed.
void DeleteMainNode(HTREEITEM node) {
  TQelTree* main = GetQelTree();
  if (!main || !node)
    return;
  // DeleteNode takes only what is below the node, so the node itself needs the second call.
  main->DeleteNode(node);
  main->DeleteItem(node);
}

} // namespace

TConfigTree::TConfigTree(QWidget* parent) : TBaseTree(parent) {}

// The registration is cleared only while it still names this tree, so that another tree registered
// since then keeps its place.
TConfigTree::~TConfigTree() {
  if (GetConfigTree() == this)
    RegisterConfigTree(nullptr);
}

BOOL TConfigTree::InitTree() {
  LoadSkinBackground();
  LoadSkinNodeImages();
  setRootIsDecorated(true);
  ClearNodes();
  QTreeWidgetItem* from = MainTreeFirstNode();
  if (!from)
    return FALSE;
  HTREEITEM top = CopyNodeFrom(from, kImageArea, nullptr);
  // Devices start with the offline image whatever their state; UpdateConfigTreeDeviceIcon can
  // change it afterwards.
  CopyChildrenFrom(from, top, kImageDeviceOffline);
  ExpandAll(top);
  // Two things are set: the selection the control shows, and the node that the next command works
  // on.
  setCurrentItem(top);
  SetCurrentNode(top);
  return TRUE;
}

// Null stands for the first top-level node; further top-level nodes are not expanded by it.
void TConfigTree::ExpandAll(HTREEITEM item) {
  ExpandAreaLevels(item ? item : (topLevelItemCount() > 0 ? topLevelItem(0) : nullptr));
}

bool TConfigTree::AllowExpand(HTREEITEM item) { return ExpandableObject(ItemObject(item)); }

void TConfigTree::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape stay in the tree: they must not close the dialog around it.
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter: return event->accept();
  default: TBaseTree::keyPressEvent(event);
  }
}

// Passes the clicked node to the owner's device form: an area gives no device and the area flag, a
// device gives itself, a channel gives its parent device. The alarm link receives the clicked
// object unchanged, so there a channel stays a channel. A node without object leaves the form as
// it was.
void TConfigTree::OnClickItem(CDeviceBase* object) {
  if (!object || !m_owner)
    return;
  const bool area = object->IsRegion();
  auto* device = area ? nullptr : dynamic_cast<CIDevice*>(object);
  if (device && device->IsCamera())
    device = device->GetParentDevice();
  m_owner->ShowDevice(device, area);
  m_owner->SetAlarmLinkDevice(area ? nullptr : object);
  m_owner->EnableDeviceForm(TreeContext().HasRight(kRightDeviceManage));
}

void TConfigTree::OnDblClickItem(CDeviceBase*) {}

// Collects what the menu depends on in a query, from which ConfigTreeMenu makes the entries. The
// rights are read again at each right click, so a change of user shows in the next menu.
void TConfigTree::OnRClickItem(CDeviceBase* object) {
  const TTreeContext& context = TreeContext();
  CONFIG_MENU_QUERY query;
  query.Kind = ConfigNodeKindOf(object);
  query.ManageRight = context.HasRight(kRightDeviceManage);
  query.Administrator = context.IsAdministrator();
  query.TreeEmpty = topLevelItemCount() == 0;
  if (query.Kind == ConfigNodeKind::Area)
    query.AreaUndeletable =
        GetFieldTextByKey("AreaMng", "ParentAreaID", "AreaID", int(object->GetParentDevID()))
            .compare(QStringLiteral("00000"), Qt::CaseInsensitive) == 0;
  const CONFIG_MENU menu = ConfigTreeMenu(query);
  TrackTreeMenu(GetSafeHwnd(), menu.Width, menu.Items);
  if (!object)
    SetCurrentNode(nullptr); // an area added from this menu goes to the top
}

// One check of the right stands before all commands. Deleting a device and remote configuration
// ignore the object passed in and work on the current node instead.
void TConfigTree::OnMenuCommand(UINT id, CDeviceBase* object) {
  if (!CheckDeviceRight(this))
    return;
  switch (id) {
  case ID_CONFIG_ADD_AREA: AddArea(object); return;
  case ID_CONFIG_DELETE_AREA: DeleteArea(object); return;
  case ID_CONFIG_DELETE_DEVICE: DeleteSelectedDevice(); return;
  case ID_CONFIG_RENAME_AREA: RenameArea(object); return;
  case ID_CONFIG_REMOTE_CONFIG: RemoteConfig(); return;
  case ID_CONFIG_DELETE_TOP_DEVICES: DeleteTopLevelDevices(); return;
  default: return;
  }
}

// A null parent makes a top-level area, with 0 as its parent number; a parent that is not an area
// ends the call. The number and name of the new area are read from the dialog after it closes with
// IDOK, and this method itself writes no row to the database.
void TConfigTree::AddArea(CDeviceBase* parent) {
  TDeviceCache* cache = GetDeviceCache();
  if (!m_owner || !cache || (parent && !parent->IsRegion()))
    return;
  HTREEITEM parentNode = parent ? FindItemByObject(nullptr, parent) : nullptr;
  AREA_DIALOG dialog;
  dialog.Mode = 0;
  dialog.ParentName = parent ? parent->GetDeviceName() : QString();
  dialog.ParentAreaID = parent ? int(parent->GetDevID()) : 0;
  if (m_owner->RunAreaDialog(dialog) != IDOK)
    return;

  _tagDEV_DATA record;
  record.DevID = UINT(dialog.AreaID);
  record.ParentID = UINT(dialog.ParentAreaID);
  record.ParentRegionID = UINT(dialog.ParentAreaID);
  record.DeviceName = dialog.Name;
  record.DeviceGuid = AreaGuidText(UINT(dialog.AreaID));
  record.GlobalID = NextGlobalID();
  auto* area = new CDevArea(&record);
  cache->AddArea(area); // listed before its nodes are asked for their object
  HTREEITEM node = InsertNode(dialog.Name, kImageArea, parentNode);
  SetItemObject(node, area);
  setCurrentItem(node);
  node->setExpanded(true);
  // The second node carries the same object, not a copy. SetTreeItem must name this node and not
  // the one above, because renaming and deleting reach the main tree through it.
  if (TQelTree* main = GetQelTree()) {
    HTREEITEM mainNode =
        main->InsertNode(dialog.Name, kImageArea, parent ? parent->GetTreeItem() : nullptr);
    SetItemObject(mainNode, area);
    main->setCurrentItem(mainNode);
    area->SetTreeItem(mainNode);
  }
  WriteTreeOperation(FormatText(u"%s\n%s", OperationText(10105), dialog.Name));
}

// The new name goes to this tree's node, the main tree's node and the cache, each only if it
// exists. The parent name shown in the dialog comes from this tree, and is empty for a top-level
// node.
void TConfigTree::RenameArea(CDeviceBase* area) {
  if (!m_owner || !area || !area->IsRegion())
    return;
  HTREEITEM node = FindItemByObject(nullptr, area);
  AREA_DIALOG dialog;
  dialog.Mode = 1;
  dialog.Name = area->GetDeviceName();
  dialog.AreaID = int(area->GetDevID());
  dialog.ParentAreaID = int(area->GetParentDevID());
  dialog.ParentName = node && node->parent() ? node->parent()->text(0) : QString();
  if (m_owner->RunAreaDialog(dialog) != IDOK)
    return;
  if (node)
    node->setText(0, dialog.Name);
  if (HTREEITEM mainNode = area->GetTreeItem())
    mainNode->setText(0, dialog.Name);
  if (TDeviceCache* cache = GetDeviceCache())
    cache->RenameDevice(area, dialog.Name);
  WriteTreeOperation(FormatText(u"%s\n%s", OperationText(10106), dialog.Name));
}

void TConfigTree::DeleteArea(CDeviceBase* area) {
  if (!area || !area->IsRegion())
    return;
  // With two top-level nodes in the main tree, the area at index 0 can be deleted, and the one at
  // index 1 is refused because index 1 equals the count less one. An area without a main tree node
  // is refused as well.
  HTREEITEM mainNode = area->GetTreeItem();
  TQelTree* main = GetQelTree();
  // A top-level area of the main tree without a next sibling stays.
  if (!mainNode || !main ||
      (!mainNode->parent() &&
       main->indexOfTopLevelItem(mainNode) == main->topLevelItemCount() - 1)) {
    MyMessageBox::Show(GetLanText(11208), QString(), 0);
    return;
  }
  // Collected before the question and the deletion: the rows drive the rights check, the
  // transaction, the cache search and the log entries, and the database can no longer supply them
  // afterwards.
  std::vector<CASCADE_ROW> rows;
  CollectAreaRows(int(area->GetDevID()), area->GetDeviceName(), &rows);
  // The delete takes everything below the area; a user may not take devices he is not given.
  if (std::any_of(rows.begin(), rows.end(), [](const CASCADE_ROW& row) {
        return !row.area && !IsDeviceIdShownToUser(UINT(row.id));
      })) {
    MyMessageBox::Show(GetLanText(13591), QString(), 0);
    return;
  }
  if (MyMessageBox::Show(GetLanText(10065), GetLanText(10292), 1) != IDOK)
    return;
  // The first row that fails ends the loop with false, and the method then returns before it
  // touches a node or an object.
  const bool deleted = InTransaction([&rows] {
    for (const CASCADE_ROW& row : rows)
      if (!(row.area ? DeleteRowsOfArea(row.id) : DeleteRowsOfDevice(row.id)))
        return false;
    return true;
  });
  if (!deleted)
    return;

  DebugTrace(u"CheckNodeState----%s\n", mainNode->text(0));
  // Needs the node and its subtree, so it comes before either tree is changed.
  StopNodeVideo(mainNode);
  // What the main tree does not show is found in the cache before the nodes go.
  std::vector<CDeviceBase*> hidden;
  REMOVED_OBJECTS removed;
  AddNodeObjects(mainNode, removed);
  if (TDeviceCache* cache = GetDeviceCache())
    for (const CASCADE_ROW& row : rows) {
      CDeviceBase* object = row.area ? static_cast<CDeviceBase*>(cache->FindAreaByID(UINT(row.id)))
                                     : cache->FindDeviceByID(UINT(row.id));
      // Must be asked while the main nodes exist. An object forgets its node when that is deleted,
      // so later every object would look hidden. The area itself is left out because it is removed
      // separately below.
      if (object && object != area && !object->GetTreeItem())
        hidden.push_back(object);
      removed.Add(object);
      // The number is recorded even if the cache knows no such device, so the announcement still
      // names it.
      if (!row.area)
        removed.devIds.insert(UINT(row.id));
    }
  // This tree's nodes go first, from the control only, because they share the objects that
  // DeleteMainNode then removes from the cache.
  DeleteItem(FindItemByObject(nullptr, area));
  // Keeps the next command from working on a node that is gone.
  SetCurrentNode(nullptr);
  DeleteMainNode(mainNode);
  // DeleteMainNode removed the objects below the node but left the area's own object listed.
  if (TDeviceCache* cache = GetDeviceCache())
    cache->RemoveDevice(area);
  for (CDeviceBase* object : hidden)
    RemoveHiddenObject(object);
  AnnounceDeviceRemoval(removed);
  // The texts come from the collected rows, not from the objects, which have left the cache by
  // now.
  for (const CASCADE_ROW& row : rows)
    WriteTreeOperation(DeviceOperationText(row.area ? 10107 : 10102, row.name, row.host, row.port));
}

// Only a device can be deleted here: areas have their own command, and a channel goes with its
// device.
void TConfigTree::DeleteSelectedDevice() {
  HTREEITEM item = GetCurrentItem();
  const CDeviceBase* object = ItemObject(item);
  if (!object || object->IsRegion() || object->IsCamera())
    return;
  if (MyMessageBox::Show(GetLanText(10042), GetLanText(10292), 1) != IDOK)
    return;
  DeleteDeviceNode(item);
}

// Text that is not a whole number returns FALSE before any statement runs: "17" deletes device 17,
// "17a" nothing.
BOOL TConfigTree::DeleteDeviceRows(const QString& devId) {
  bool number = false;
  const int id = devId.toInt(&number);
  return number && InTransaction([id] { return DeleteRowsOfDevice(id); });
}

// Deletes the device without asking for confirmation, so a caller that wants a question must put
// it first. TRUE means that the rows, the nodes and the cache entry were dealt with; on FALSE
// nothing was changed in the trees.
BOOL TConfigTree::DeleteDeviceNode(HTREEITEM item) {
  auto* device = dynamic_cast<CIDevice*>(ItemObject(item));
  if (!device || device->IsCamera())
    return FALSE;
  // DeleteRowsOfDevice tests this too, but would only fail silently; here the user gets a message.
  if (!IsDeviceIdShownToUser(device->GetDevID())) {
    MyMessageBox::Show(GetLanText(13661), QString(), 0);
    return FALSE;
  }
  if (!DeleteDeviceRows(QString::number(device->GetDevID())))
    return FALSE;
  HTREEITEM mainNode = device->GetTreeItem();
  DebugTrace(u"CheckNodeState----%s\n", mainNode ? mainNode->text(0) : device->GetDeviceName());
  StopNodeVideo(mainNode);
  REMOVED_OBJECTS removed;
  removed.Add(device);
  if (m_owner)
    m_owner->MarkSearchResult(device->GetHostName(), int(device->GetRTSPPort()), 0);
  // Must be found while the item still has its place among its siblings. Deleting the second child
  // moves to the first, deleting the first child moves to the parent, and a first top-level node
  // leaves null.
  HTREEITEM next = PreviousOrParent(item);
  DeleteItem(item);
  if (next)
    setCurrentItem(next);
  SetCurrentNode(next);
  DeleteMainNode(mainNode);
  // Written before the cache gives up the device, whose name and address it reads.
  WriteTreeOperation(DeviceOperationText(10102, device->GetDeviceName(), device->GetHostName(),
                                         int(device->GetRTSPPort())));
  // With a main node, DeleteMainNode has cleared what was below it and only the device's own entry
  // is left. Without one, nothing has been removed yet, and RemoveHiddenObject takes over.
  if (!mainNode)
    RemoveHiddenObject(device);
  else if (TDeviceCache* cache = GetDeviceCache())
    cache->RemoveDevice(device);
  AnnounceDeviceRemoval(removed);
  // Moves the owner's form from the deleted device to the node now selected.
  if (next)
    OnClickItem(ItemObject(next));
  return TRUE;
}

void TConfigTree::DeleteTopLevelDevices() {
  // Runs backwards because a deletion shifts the later indexes: after node 4 goes, nodes 3 to 0
  // keep theirs. A device that cannot be deleted does not stop the loop, and devices inside areas
  // are not reached.
  for (int i = topLevelItemCount() - 1; i >= 0; --i) {
    const CDeviceBase* object = ItemObject(topLevelItem(i));
    switch (object ? object->GetDevType() : 0) {
    case DEVTYPE_VORN:
    case DEVTYPE_DVR:
    case DEVTYPE_TUTKP2P:
    case DEVTYPE_TOPSEE:
    case DEVTYPE_ONVIF: DeleteDeviceNode(topLevelItem(i)); break;
    default: break;
    }
  }
}

// Works on the current node, which must have a channel as its first child; that channel stands for
// the device when the server kind has to be asked. The plan then decides between doing nothing, an
// error text, a query and opening at once.
void TConfigTree::RemoteConfig() {
  HTREEITEM item = GetCurrentItem();
  const auto noChannel = [] { MyMessageBox::Show(GetLanText(11050), GetLanText(10122), 0); };
  if (!item || item->childCount() == 0)
    return noChannel();
  auto* first = dynamic_cast<CIDevice*>(ItemObject(item->child(0)));
  if (!first)
    return;
  if (!first->IsCamera())
    return noChannel();
  auto* device = dynamic_cast<CIDevice*>(ItemObject(item));
  if (!device)
    return;
  const REMOTE_CONFIG_PLAN plan = PlanRemoteConfig(device->GetDevType(), device->IsDevOnLine());
  switch (plan.Step) {
  case RemoteConfigStep::Nothing: return;
  case RemoteConfigStep::OfflineMessage:
    MyMessageBox::Show(LastErrorText(device->GetLastErrorMsg()), GetLanText(10122), 0);
    return;
  case RemoteConfigStep::QueryKind: return RemoteConfigOfServerKind(device, first);
  case RemoteConfigStep::Open: break;
  }
  REMOTE_CONFIG_REQUEST request;
  request.Host = plan.Host;
  request.Device = device;
  request.HostName = device->GetHostName();
  request.Port = device->GetRTSPPort();
  request.UserName = device->GetUserNameW();
  request.Password = device->GetPassword();
  request.LoginHandle = device->GetLoginHandle();
  request.StreamMode = int(device->GetPlayStreamMode());
  if (plan.Host == RemoteConfigHost::DvrConfig && device->GetHostNameType() == 2) {
    // A domain reaches the recorder at the address the information platform knows.
    const HOST_SERVICES services = GetHostServices();
    DOMAIN_DEVICE_INFO info;
    if (!services.DeviceInfo || services.DeviceInfo(request.HostName, &info) != 1)
      return;
    // Only the host name is replaced; port and login stay those of the device. If the lookup does
    // not answer 1, no window opens.
    request.HostName = info.IP;
  }
  OpenRemoteConfig(request);
}

// Asks the server which kind it is and chooses the window from the answer. The login handle is
// read before the query starts, so the request carries the handle of that moment and not one from
// a later login.
void TConfigTree::RemoteConfigOfServerKind(CIDevice* device, CIDevice* firstChannel) {
  CIDevice* parent = firstChannel->GetParentDevice();
  if (!parent)
    parent = device;
  const long handle = parent->GetLoginHandle();
  // The kind is asked on a worker; the window opens here with the answer, while the tree lives.
  QPointer<TConfigTree> self(this);
  QueryServerKindThen(parent, [self, device, firstChannel, parent,
                               handle](int result, const SERVER_KIND_BLOCK& block) {
    if (!self)
      return;
    REMOTE_CONFIG_REQUEST request;
    request.Host = ServerKindHost(result, block);
    request.Device = device;
    switch (request.Host) {
    // The own setup window is opened directly and needs no request, so this case does not reach
    // OpenRemoteConfig.
    case RemoteConfigHost::DeviceSetup:
      ShowOwnSetup(parent, self->m_owner ? self->m_owner->ConfigControl() : nullptr,
                   RemoteConfigEntry::Tree, result != 0);
      return;
    // This window gets the first channel's address and login and no login handle; the default case
    // below passes the parent's handle instead.
    case RemoteConfigHost::TsConfig:
      request.HostName = firstChannel->GetHostName();
      request.Port = firstChannel->GetRTSPPort();
      request.UserName = firstChannel->GetUserNameW();
      request.Password = firstChannel->GetPassword();
      break;
    default:
      request.LoginHandle = handle;
      request.UserName = parent->GetUserNameW();
      request.Password = parent->GetPassword();
      request.StreamMode = int(parent->GetPlayStreamMode());
      break;
    }
    self->OpenRemoteConfig(request);
  });
}

void TConfigTree::OpenRemoteConfig(const REMOTE_CONFIG_REQUEST& request) {
  const REMOTE_CONFIG_SERVICES services = GetRemoteConfigServices();
  if (services.OpenHost && services.OpenHost(request))
    return;
  // No window for the family yet: the same answer as a device whose control cannot show.
  MyMessageBox::Show(GetLanText(10697), GetLanText(10122), 0);
}

// Adds a node for an existing object, at the top level when parent is null. It does not set the
// object's own tree item, so a caller that needs GetTreeItem to lead here must do so. A device
// starts with the offline image.
HTREEITEM InsertDeviceNode(CDeviceBase* object, TBaseTree* tree, HTREEITEM parent) {
  if (!object || !tree)
    return nullptr;
  const bool channel = object->IsCamera();
  HTREEITEM node =
      tree->InsertNode(channel ? ChannelNodeText(object->GetDeviceName()) : object->GetDeviceName(),
                       channel ? kImageChannelIdle : kImageDeviceOffline, parent);
  TBaseTree::SetItemObject(node, object);
  // Expands again from the top, as the new node may lie in an area that had nothing to expand
  // before.
  tree->ExpandAll(nullptr);
  return node;
}

// States other than online and offline leave the image alone. Only the first top-level node and
// its branch are searched.
void UpdateConfigTreeDeviceIcon(CDeviceBase* device, int state) {
  TConfigTree* tree = GetConfigTree();
  if (!device || !tree || tree->topLevelItemCount() == 0 ||
      (state != kLinkStateOnline && state != kLinkStateOffline))
    return;
  HTREEITEM top = tree->topLevelItem(0);
  // FindItemByObject looks only below the node it is given, so the top node is compared
  // separately.
  HTREEITEM node = TBaseTree::ItemObject(top) == device ? top : tree->FindItemByObject(top, device);
  if (node)
    tree->SetItemImage(node, state == kLinkStateOnline ? kImageDeviceOnline : kImageDeviceOffline);
}

namespace {

// A device node at or below node; channels are not looked into.
HTREEITEM FindDeviceNodeByAddress(HTREEITEM node, const QString& host, int port) {
  const CDeviceBase* object = TBaseTree::ItemObject(node);
  // An object that is not an area ends the descent, matching or not; only areas and nodes without
  // object are searched further. The host must match exactly, including case.
  if (object && !object->IsRegion())
    return !object->IsCamera() && object->GetHostName() == host && object->GetRTSPPort() == port
               ? node
               : nullptr;
  for (int i = 0; i < node->childCount(); ++i)
    if (HTREEITEM found = FindDeviceNodeByAddress(node->child(i), host, port))
      return found;
  return nullptr;
}

} // namespace

// Finds the first device with this address, depth first through all top-level nodes, and deletes
// it without a question. A null tree or one of another type gives false.
bool DeleteDeviceByAddress(TBaseTree* tree, const QString& host, int port) {
  auto* config = dynamic_cast<TConfigTree*>(tree);
  HTREEITEM node = nullptr;
  for (int i = 0; config && !node && i < config->topLevelItemCount(); ++i)
    node = FindDeviceNodeByAddress(config->topLevelItem(i), host, port);
  if (!node)
    return false;
  config->setCurrentItem(node);
  // Has to be read before the deletion, which destroys the node. Without a previous sibling the
  // selection moves to the parent, and the form is then emptied.
  const bool hasPrevious = node->parent() && node->parent()->indexOfChild(node) > 0;
  const bool deleted = config->DeleteDeviceNode(node);
  if (deleted && !hasPrevious && config->Owner())
    config->Owner()->ShowDevice(nullptr, FALSE);
  return deleted;
}
