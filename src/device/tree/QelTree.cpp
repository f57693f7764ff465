/*
 * Builds the main device tree and the cached objects behind it from the area, device, channel and
 * map-pin tables. LoadUserTree decides what the user may see; LoadTree then classifies the hosts,
 * removes the old nodes and objects, announces that they are gone and descends through LoadAreas,
 * LoadDevices and LoadChannels. Areas and devices the user may not see are still created and
 * cached, but without a node, and their GlobalIDs are kept in m_hidden so that the next load can
 * find and remove them.
 */
#include "device/tree/QelTree.h"

#include "device/DVRChannel.h"
#include "device/DevArea.h"
#include "device/DeviceCache.h"
#include "device/DeviceIdentity.h"
#include "device/DeviceRemoval.h"
#include "device/HostClassifier.h"
#include "device/LTP2PChannel.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/OnvifChannel.h"
#include "device/TUTKP2PChannel.h"
#include "device/TopSeeChannel.h"
#include "device/TreeContext.h"
#include "device/VornChannel.h"
#include "device/XMChannel.h"
#include "device/ZhiNuoChannel.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"

#include <algorithm>

namespace {

// The family types and the video server, the found type (which builds nothing) and the plain
// interface.
bool IsLoadedDeviceType(int type) { return type == DEVTYPE_GENERIC || IsDeviceClassType(type); }

// The types whose type code is written again after the factory built them.
bool RewritesType(int type) {
  return type == DEVTYPE_DVR || type == DEVTYPE_TOPSEE || type == DEVTYPE_ZHINUO ||
         type == DEVTYPE_XM || type == DEVTYPE_ONVIF || type == DEVTYPE_GENERIC;
}

QString Text(const db::Recordset& rs, const char* column) {
  return VariantToString(rs.Field(QString::fromLatin1(column)));
}
int Int(const db::Recordset& rs, const char* column) {
  return VariantToInt(rs.Field(QString::fromLatin1(column)));
}

std::uintptr_t Ptr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

} // namespace

// The anyType flag settles what a parent type outside the list gets: with true a CVornChannel,
// with false null. With true the result is therefore never null.
CIDevice* MakeChannelObject(int parentType, const _tagDEV_DATA* record, bool anyType) {
  switch (parentType) {
  case DEVTYPE_VORN: return new CVornChannel(record);
  case DEVTYPE_TUTKP2P: return new CTUTKP2PChannel(record, 0);
  case DEVTYPE_LTP2P: return new CLTP2PChannel(record, 0);
  case DEVTYPE_DVR: return new CDVRChannel(record, 0);
  case DEVTYPE_TOPSEE: return new CTopSeeChannel(record);
  case DEVTYPE_ONVIF: return new COnvifChannel(record);
  case DEVTYPE_XM: return new CXMChannel(record);
  case DEVTYPE_ZHINUO: return new CZhiNuoChannel(record);
  default: return anyType ? new CVornChannel(record) : nullptr;
  }
}

QTreeWidgetItem* MainTreeFirstNode() {
  TQelTree* main = GetQelTree();
  return main && main->topLevelItemCount() > 0 ? main->topLevelItem(0) : nullptr;
}

QString ChannelNodeText(const QString& name) { return GetLanText(10064) + name; }

// DEVTYPE_GENERIC is not named here; IsLoadedDeviceType adds it for rows read from the database,
// while InsertDev relies on this narrower test.
bool IsDeviceClassType(int type) {
  return type == DEVTYPE_DVS || type == DEVTYPE_FOUND || IsAutoLoginType(type);
}

TQelTree::TQelTree(QWidget* parent) : TBaseTree(parent) {}

TQelTree::~TQelTree() {
  // Clears the registry only if it still holds this tree, so a tree registered later is not thrown
  // out by the end of an older one.
  if (GetQelTree() == this)
    RegisterQelTree(nullptr);
}

BOOL TQelTree::InitTree() {
  LoadSkinBackground();
  LoadSkinNodeImages();
  setRootIsDecorated(true);
  setItemsExpandable(true);
  LoadUserTree();
  return TRUE;
}

void TQelTree::LoadUserTree() {
  if (TreeContext().IsAdministrator()) {
    // Drops assignments that an earlier user's load may have left; Filtered lets an administrator
    // see everything without them.
    m_areaAssign.clear();
    m_devAssign.clear();
    LoadTree();
    return;
  }
  LoadUserAssignments();
  // Device assignments alone show nothing, because LoadDevices gives a device a node only below a
  // visible area; without an assigned area the load is skipped altogether.
  if (!m_areaAssign.empty()) {
    LoadTree();
    return;
  }
  // No area given: the tree of the user before goes, and nothing comes.
  REMOVED_OBJECTS removed;
  // Collected before the deletion, since afterwards neither the nodes nor m_hidden lead to the old
  // objects any more.
  CollectTreeObjects(removed);
  DeleteAllNodes();
  RemoveHiddenObjects();
  AnnounceTreeObjectsGone(removed);
}

void TQelTree::CollectTreeObjects(REMOVED_OBJECTS& removed) const {
  // Only the objects: their rows stay and the new load brings objects with the same ids.
  removed.rowsDeleted = false;
  // The iterator demands a non-const tree; nothing is changed through it.
  for (QTreeWidgetItemIterator it(const_cast<TQelTree*>(this)); *it; ++it)
    if (CDeviceBase* object = ItemObject(*it))
      removed.objects.insert(object);
  if (TDeviceCache* cache = GetDeviceCache())
    for (unsigned long id : m_hidden)
      if (CDeviceBase* object = cache->FindByGlobalIDOrArea(id))
        removed.objects.insert(object);
}

void TQelTree::AnnounceTreeObjectsGone(const REMOVED_OBJECTS& removed) {
  // The copies of this tree (device management, device lists) and the map pins let the old
  // objects go; an area among them is freed already and is only compared.
  if (!removed.objects.isEmpty())
    AnnounceDeviceRemoval(removed);
}

BOOL TQelTree::LoadTree() {
  // A call made while a load is running returns FALSE and changes nothing; a nested load would
  // empty the host classes and channel rows the outer one is still reading.
  if (m_loading)
    return FALSE;
  m_loading = true;
  // The network steps run before the old nodes go, so the tree stays whole while they wait.
  ClassifyAllHosts();
  REMOVED_OBJECTS removed;
  CollectTreeObjects(removed);
  DeleteAllNodes();
  RemoveHiddenObjects();
  // Before the new objects come: a reused device, or an area at a freed one's address, is new.
  AnnounceTreeObjectsGone(removed);
  // Has to run before LoadAreas: with m_loading set, LoadChannels takes its rows from this map and
  // does not read the tables itself.
  ReadAllChannels();
  LoadAreas(nullptr, 0);
  ExpandAreas(topLevelItemCount() > 0 ? topLevelItem(0) : nullptr);
  // These tables serve a single load. LoadDevices called later finds no host class here and
  // classifies the host of each row by itself.
  m_hostClasses.clear();
  m_channelRows.clear();
  m_mapPins.clear();
  m_loading = false;
  return TRUE;
}

void TQelTree::ExpandAreas(HTREEITEM item) {
  if (!item)
    return;
  item->setExpanded(true);
  for (int i = 0; i < item->childCount(); ++i) {
    const CDeviceBase* object = ItemObject(item->child(i));
    // Descends into regions alone, so device nodes are not expanded and their channels stay folded
    // away.
    if (object && object->IsRegion())
      ExpandAreas(item->child(i));
  }
}

void TQelTree::ExpandAll(HTREEITEM item) { ExpandAreas(item); }

void TQelTree::LoadUserAssignments() {
  m_areaAssign.clear();
  m_devAssign.clear();
  db::Recordset rs =
      OpenRecordset(QStringLiteral("SELECT * FROM [DeviceAssignInfo] where UserID=? "),
                    {TreeContext().UserID.load()});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const ASSIGN_RECORD record{Int(rs, "UserID"), Int(rs, "DevType"), Int(rs, "DevID"),
                               Int(rs, "ParentID")};
    if (record.DevType == DEVTYPE_AREA)
      m_areaAssign.push_back(record);
    else if (IsAssignedDeviceType(record.DevType))
      m_devAssign.push_back(record);
  }
}

BOOL TQelTree::IsAreaAssigned(int areaId) const {
  // In assignment rows of type DEVTYPE_AREA the DevID column holds an AreaID, so area and device
  // numbers must stay in separate lists: area 5 and device 5 are different things.
  return std::any_of(m_areaAssign.begin(), m_areaAssign.end(),
                     [areaId](const ASSIGN_RECORD& r) { return r.DevID == areaId; });
}

BOOL TQelTree::IsDeviceAssigned(int devId) const {
  return std::any_of(m_devAssign.begin(), m_devAssign.end(),
                     [devId](const ASSIGN_RECORD& r) { return r.DevID == devId; });
}

bool TQelTree::Filtered() const { return !TreeContext().IsAdministrator(); }

// Asks for the class of all hosts in one call with a common deadline, instead of one after the
// other while the tree is being built.
void TQelTree::ClassifyAllHosts() {
  m_hostClasses.clear();
  std::vector<HOST_QUERY> queries;
  std::vector<UINT> ids;
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [DevMng] order by DevID asc"));
       !rs.IsEOF(); rs.MoveNext()) {
    queries.push_back({Int(rs, "nType"), Text(rs, "DevIP"), Int(rs, "DevPort"),
                       Text(rs, "LoginName"), Text(rs, "LoginPsw")});
    ids.push_back(UINT(Int(rs, "DevID")));
  }
  const HOST_SERVICES services = GetHostServices();
  const std::vector<HOST_CLASS> classes =
      ClassifyHosts(queries, services, services.ClassifyDeadlineMs);
  // Both vectors grew row by row, so result i belongs to ids[i]; this needs one result per query,
  // in query order. With rows for DevID 3, 7 and 9, the second result is stored under 7.
  for (size_t i = 0; i < ids.size(); ++i)
    m_hostClasses[ids[i]] = classes[i];
}

void TQelTree::RemoveHiddenObjects() {
  TDeviceCache* cache = GetDeviceCache();
  // Newest first: sub-areas and devices before their areas.
  for (auto it = m_hidden.rbegin(); cache && it != m_hidden.rend(); ++it)
    RemoveHiddenObject(cache->FindByGlobalIDOrArea(*it));
  // Emptied even when no cache is registered, so old GlobalIDs do not mix with those of the next
  // load.
  m_hidden.clear();
}

// Loads the areas directly below parentAreaId, with their devices, and calls itself for the areas
// below each of them. The parent node may be null, either at the top level or because no area
// above is visible.
void TQelTree::LoadAreas(HTREEITEM parent, UINT parentAreaId) {
  TDeviceCache* cache = GetDeviceCache();
  if (!cache)
    return;
  db::Recordset rs = OpenRecordset(
      QStringLiteral("SELECT * FROM [AreaMng] where ParentAreaID=? order by AreaID asc"),
      {parentAreaId});
  // An open but empty result while m_rootPending is set means there is no area to start from, so a
  // first one is created with language text 10299 as its name. IsOpen tells this from a failed
  // query, which must not add a row.
  if (rs.IsEOF() && m_rootPending && rs.IsOpen()) {
    m_rootPending = false;
    const QString name = GetLanText(10299);
    const qint64 areaId = ExecuteInsert(
        QStringLiteral("insert into AreaMng(AreaName,ParentAreaID) values(?,?)"), {name, 0});
    if (areaId > 0) {
      // The recordset was read before the insertion, so the loop below does not meet the new area;
      // its node, object and cache entry are all made here.
      HTREEITEM root = InsertNode(name, kImageArea, nullptr);
      _tagDEV_DATA record;
      record.DevID = UINT(areaId);
      record.DeviceName = name;
      record.DeviceGuid = AreaGuidText(UINT(areaId));
      record.GlobalID = NextGlobalID();
      auto* area = new CDevArea(&record);
      SetItemObject(root, area);
      area->SetTreeItem(root);
      setCurrentItem(root);
      ExpandAreas(root);
      cache->AddArea(area);
    }
  }
  // Cleared before the recursion: an area without sub-areas gives an empty result too, and would
  // otherwise cause another top-level area to be inserted.
  m_rootPending = false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const QString name = Text(rs, "AreaName");
    const UINT areaId = UINT(Int(rs, "AreaID"));
    _tagDEV_DATA record;
    record.DevID = areaId;
    record.ParentID = parentAreaId;
    record.ParentRegionID = parentAreaId;
    record.DeviceName = name;
    record.DeviceGuid = AreaGuidText(areaId);
    record.GlobalID = NextGlobalID();
    auto* area = new CDevArea(&record);
    HTREEITEM node = nullptr;
    if (!Filtered() || IsAreaAssigned(int(areaId))) {
      node = InsertNode(name, kImageArea, parent);
      SetItemObject(node, area);
      area->SetTreeItem(node);
    } else {
      // The area is created and cached all the same; this entry lets RemoveHiddenObjects find it,
      // since there is no node to lead to it.
      m_hidden.push_back(area->GetGlobalID());
    }
    DebugTrace(u"InsertItem Area hCurItem = 0x%08X name = %s pDevice=%0x\n", Ptr(node), name,
               Ptr(area));
    cache->AddArea(area);
    // For a hidden area the node is null, which hides its devices as well, even assigned ones.
    LoadDevices(node, areaId);
    // Below a hidden area the nearest visible one above takes over as parent. If A is shown, B
    // below it is not assigned and C below B is, then C's node hangs under A, while C's record
    // keeps B as its parent.
    LoadAreas(node ? node : parent, areaId);
  }
}

void TQelTree::LoadDevices(HTREEITEM parent, UINT areaId) {
  TDeviceCache* cache = GetDeviceCache();
  if (!cache)
    return;
  // Set before the devices of this area are created, from the mode currently held in the tree
  // context.
  CIDevice::SetRecordStreamMode(STREAM_MODE(TreeContext().RecordStreamMode.load()));
  db::Recordset rs = OpenRecordset(
      QStringLiteral("SELECT * FROM [DevMng] where AreaID =? order by DevID asc"), {areaId});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    _tagDEV_DATA record;
    record.DevID = UINT(Int(rs, "DevID"));
    record.ParentID = UINT(Int(rs, "AreaID"));
    record.ParentRegionID = areaId;
    record.DeviceName = Text(rs, "ServerName");
    record.HostName = Text(rs, "DevIP");
    record.RTSPPort = Int(rs, "DevPort");
    record.ChannelCount = Int(rs, "ChannelNum");
    record.UserName = Text(rs, "LoginName");
    record.Password = Text(rs, "LoginPsw");
    record.HTTPPort = Int(rs, "HttpPort");
    record.VtduID = UINT(Int(rs, "VtduID"));
    record.DevModel = Int(rs, "DevModel");
    record.IsDefence = Int(rs, "IsDefence");
    record.DefenceScheduleID = UINT(Int(rs, "ScheduleID"));
    record.ProcOffline = Int(rs, "ProcOffline");
    record.SoundFile = Text(rs, "SoundFile");
    record.RingTime = Int(rs, "RingTime");
    record.Mac = Text(rs, "Mac");
    record.GlobalID = NextGlobalID();

    HOST_CLASS host;
    // No entry exists when LoadDevices runs outside LoadTree, or when the row was added after the
    // hosts were classified; the host is then classified here on its own.
    if (const auto found = m_hostClasses.find(record.DevID); found != m_hostClasses.end())
      host = found->second;
    else
      host = ClassifyHost(
          {Int(rs, "nType"), record.HostName, record.RTSPPort, record.UserName, record.Password},
          GetHostServices());
    const int type = host.Type;
    if (!host.P2PID.isEmpty())
      record.P2PID = host.P2PID;
    if (!IsLoadedDeviceType(type)) {
      DebugTrace(u"~~~~~~~~~~~~~~~~未知类型设备------------\n");
      // The row is left out completely: no object, no entry in m_hidden, and its channels are not
      // loaded.
      continue;
    }
    // The type comes from the classification, not straight from the nType column, and it also
    // enters the GUID; both must be set before CreateDevice reads the record.
    record.DevType = type;
    record.DeviceGuid = DeviceGuidText(type, record.DevID);
    record.HostNameType = host.HostNameType;
    record.HostPending = host.Pending;
    CIDevice* device = cache->CreateDevice(type, &record);
    if (!device)
      continue;
    // A reused device's login thread runs again from here: it has the record's type already.
    if (RewritesType(type) && device->GetDevType() != type)
      device->SetDevType(type);
    cache->AddDevice(device);

    HTREEITEM node = nullptr;
    // Needs a visible area and, for a filtered user, an assignment of the device itself. A user
    // given area 2 but not device 7 in it sees the area without that device, which is cached and
    // listed as hidden.
    if (parent && (!Filtered() || IsDeviceAssigned(int(record.DevID)))) {
      node = InsertNode(record.DeviceName, kImageDeviceOnline, parent);
      SetItemObject(node, device);
    } else {
      m_hidden.push_back(device->GetGlobalID());
    }
    DebugTrace(u"InsertItem Dev =%0x  hCurItem = 0x%08X  hParentItem = 0x%08X name = %s\n",
               Ptr(device), Ptr(node), Ptr(parent), record.DeviceName);
    device->SetTreeItem(node);
    SetDeviceLinkIcon(device, this, kLinkStateOffline);
    LoadChannels(node, device, record.DevID);
  }
}

// Reads pins and channels with one query each, so the number of devices does not multiply the
// queries. Pins come first because the channel rows look theirs up. They are sorted by PinID and
// emplace keeps an existing entry, so a channel with pins 3 and 8 gets 3; one without a pin gets
// 0.
void TQelTree::ReadAllChannels() {
  m_channelRows.clear();
  m_mapPins.clear();
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [MapPinMng] order by PinID asc"));
       !rs.IsEOF(); rs.MoveNext())
    m_mapPins.emplace(UINT(Int(rs, "ChannelID")), Int(rs, "PinID")); // the first pin wins
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT * FROM [ChannelMng] order by DevID asc, ChannelID asc"));
       !rs.IsEOF(); rs.MoveNext()) {
    const UINT channelId = UINT(Int(rs, "ChannelID"));
    _tagDEV_DATA record;
    record.DevType = DEVTYPE_CHANNEL;
    record.DevID = channelId;
    // The name already carries the prefix here, so LoadChannels uses it unchanged as the node's
    // text; adding ChannelNodeText there would double it.
    record.DeviceName = ChannelNodeText(Text(rs, "ChName"));
    record.ChannelNumber = UINT(Int(rs, "ChNo"));
    record.RecScheduleID = UINT(Int(rs, "RecScheduleID"));
    record.TriggerID[0] = UINT(Int(rs, "TriggerID_md"));
    record.TriggerID[1] = UINT(Int(rs, "TriggerID_input"));
    record.TriggerID[2] = UINT(Int(rs, "TriggerID_vlost"));
    record.TriggerID[3] = UINT(Int(rs, "TriggerID_shelter"));
    record.StreamType = Int(rs, "StreamType");
    record.ProtocolType = Int(rs, "ProtocolType");
    record.DeviceGuid = ChannelGuidText(Int(rs, "DevID"), channelId);
    const auto pin = m_mapPins.find(channelId);
    record.MapPinID = pin == m_mapPins.end() ? 0 : pin->second;
    // Grouped by device, with the query's ChannelID order kept inside each group; LoadChannels
    // appends the sub-channels in that order.
    m_channelRows[UINT(Int(rs, "DevID"))].push_back(std::move(record));
  }
}

void TQelTree::LoadChannels(HTREEITEM deviceNode, CIDevice* device, UINT devId) {
  TDeviceCache* cache = GetDeviceCache();
  if (!cache)
    return;
  if (!m_loading)
    ReadAllChannels(); // a load of its own; LoadTree reads them once for every device
  // Gives the loop something to refer to for a device without channel rows, so neither branch
  // copies a vector.
  static const std::vector<_tagDEV_DATA> kNoRows;
  const auto rows = m_channelRows.find(devId);
  int loaded = 0;
  for (const _tagDEV_DATA& row : rows == m_channelRows.end() ? kNoRows : rows->second) {
    // Works on a copy, because the GlobalID is new for each object and the stored row should stay
    // as it was read.
    _tagDEV_DATA record = row;
    record.GlobalID = NextGlobalID();
    const QString& name = record.DeviceName;
    CIDevice* channel = MakeChannelObject(device->GetDevType(), &record, true);
    channel->SetParentDevice(device);
    device->SetSubChannel(channel, -1);
    cache->AddDevice(channel);
    // Channels of a hidden device get no node either, and they are not entered in m_hidden; their
    // device stands there for them.
    if (deviceNode) {
      HTREEITEM node = InsertNode(name, kImageChannelIdle, deviceNode);
      SetItemObject(node, channel);
      channel->SetTreeItem(node);
    }
    ++loaded;
  }
  // Replaces the count taken from DevMng by the number of rows found: a ChannelNum of 16 with 4
  // channel rows becomes 4, and without rows it becomes 0.
  device->SetChannelCount(loaded);
}
