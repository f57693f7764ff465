/*
 * Holds the device, channel and area objects, deletes them at the end, and answers lookups over
 * them. Areas sit in a map under m_areaLock, devices and channels in m_nodes under m_listLock,
 * which has to be re-entrant because methods call each other while holding it. A device goes round
 * a cycle: CreateDevice builds or reuses it, AddDevice lists it, RemoveDevice marks it and queues
 * its disconnect, and CreateDevice may then hand out the same object again. Disconnects and
 * changes to a live device's address or login are queued through m_logins, so that they fall
 * between login passes.
 */
#include "device/DeviceCache.h"

#include "device/DVRDevice.h"
#include "device/DVS.h"
#include "device/DeviceIndex.h"
#include "device/LTP2PDevice.h"
#include "device/ObjectRegistry.h"
#include "device/OnvifDevice.h"
#include "device/TUTKP2PDevice.h"
#include "device/TopSeeDevice.h"
#include "device/VornDevice.h"
#include "device/XMDevice.h"
#include "device/ZhiNuoDevice.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/Ping.h"
#include "platform/LastError.h"

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>

namespace {

// Guards the three hooks below. Maker, Disconnector and Closer return copies, so a hook runs with
// this mutex free and may itself replace a hook.
std::mutex g_hooksMutex;
TDeviceCache::DeviceMaker g_maker;
TDeviceCache::DeviceDisconnector g_disconnector;
TDeviceCache::RecordingCloser g_recordingCloser;

TDeviceCache::DeviceMaker Maker() {
  std::lock_guard lock(g_hooksMutex);
  return g_maker;
}

TDeviceCache::DeviceDisconnector Disconnector() {
  std::lock_guard lock(g_hooksMutex);
  return g_disconnector;
}

TDeviceCache::RecordingCloser Closer() {
  std::lock_guard lock(g_hooksMutex);
  return g_recordingCloser;
}

// The device model's own class of a device family.
CIDevice* FamilyDevice(int type, const _tagDEV_DATA* data) {
  // A new login type needs a case here unless the installed maker serves it, because Build uses
  // the result without testing it.
  switch (type) {
  case DEVTYPE_DVR: return new CDVRDevice(data);
  case DEVTYPE_TOPSEE: return new CTopSeeDevice(data);
  case DEVTYPE_ZHINUO: return new CZhiNuoDevice(data);
  case DEVTYPE_XM: return new CXMDevice(data);
  case DEVTYPE_VORN: return new CVornDevice(data);
  case DEVTYPE_TUTKP2P: return new CTUTKP2PDevice(data);
  case DEVTYPE_ONVIF: return new COnvifDevice(data);
  case DEVTYPE_LTP2P: return new CLTP2PDevice(data);
  default: return nullptr;
  }
}

bool IsFactoryType(int type) {
  return type == DEVTYPE_DVS || type == DEVTYPE_GENERIC || IsAutoLoginType(type);
}

// Null both for an object that is no CIDevice and for a device without a parent, so callers test
// one result for both.
CIDevice* ParentOf(const CDeviceBase* object) {
  const auto* device = dynamic_cast<const CIDevice*>(object);
  return device ? device->GetParentDevice() : nullptr;
}

long ChannelOf(const CDeviceBase* object) { return long(object->GetChannelNumber()); }

// Only a session's close can wait on the device.
bool HasSession(const CIDevice* device) {
  return device->GetLoginHandle() != 0 || device->IsLogined();
}

} // namespace

void TDeviceCache::SetDeviceMaker(DeviceMaker maker) {
  std::lock_guard lock(g_hooksMutex);
  g_maker = std::move(maker);
}

void TDeviceCache::SetDeviceDisconnector(DeviceDisconnector disconnector) {
  std::lock_guard lock(g_hooksMutex);
  g_disconnector = std::move(disconnector);
}

void TDeviceCache::SetRecordingCloser(RecordingCloser closer) {
  std::lock_guard lock(g_hooksMutex);
  g_recordingCloser = std::move(closer);
}

void TDeviceCache::CloseRecordings(CIDevice* channel) {
  if (const RecordingCloser close = Closer(); close && channel)
    close(channel);
}

TDeviceCache::TDeviceCache() = default;

TDeviceCache::~TDeviceCache() {
  // Comes first, so that the login work is stopped before the objects it uses are deleted.
  StopAutoLogin();
  // Another cache may have been registered since; only this one's own registration is withdrawn.
  if (GetDeviceCache() == this)
    RegisterDeviceCache(nullptr);
  std::vector<Node> nodes;
  {
    // The area lock is taken before the list lock. Elsewhere in this file the two are not held
    // together, and code that needs both should keep this order.
    TMutexGuard areaLock(&m_areaLock);
    for (const auto& [id, area] : m_areas)
      delete area;
    m_areas.clear();
    TMutexGuard listLock(&m_listLock);
    // Swapped out, so a lookup made while the objects are being deleted finds an empty list rather
    // than half-destroyed entries.
    nodes.swap(m_nodes);
    m_listed.clear();
    m_removed.clear();
  }
  // Outside the lock: an adapter's threads, which end with their object, may still look a
  // channel up.
  for (const Node& node : nodes)
    delete node.object;
  DestroyDeviceIndex(m_index);
}

int TDeviceCache::AddArea(CDevArea* area) {
  if (!area)
    return 0;
  TMutexGuard lock(&m_areaLock);
  // A new GlobalID gives a null entry, which delete accepts. Adding the same area twice leaves it
  // in place, since the comparison below keeps it from being deleted. From here on the map owns
  // the area.
  CDevArea*& entry = m_areas[area->GetGlobalID()];
  if (entry != area)
    delete entry; // GlobalIDs are unique: only a caller's mistake gets here
  entry = area;
  return 1;
}

int TDeviceCache::AddDevice(CDeviceBase* object) {
  if (!object)
    return 0;
  auto* device = dynamic_cast<CIDevice*>(object);
  bool autoLogin;
  {
    TMutexGuard lock(&m_listLock);
    const unsigned long globalId = object->GetGlobalID();
    autoLogin = device && IsAutoLoginType(device);
    // m_listed maps an object to its index in m_nodes. Nodes are not erased singly, so the index
    // stays valid, and a higher index means listed later. An object that is already listed keeps
    // its place and only has its stored GlobalID renewed.
    const auto [found, added] = m_listed.try_emplace(object, m_nodes.size());
    if (added)
      m_nodes.push_back({object, device, globalId});
    else
      m_nodes[found->second].globalId = globalId;
    if (!m_index) {
      m_index = CreateDeviceIndex();
      RegisterDeviceIndex(m_index);
    }
    // Also for a reused object, whose record went with its removal.
    AddDeviceIndex(m_index, globalId);
  }
  // Started only after the node and its index entry exist. The decision was made under the lock,
  // where the type cannot be rewritten by a reuse.
  if (autoLogin)
    StartLoginThread(device);
  return 1;
}

CIDevice* TDeviceCache::CreateDevice(int type, const _tagDEV_DATA* data) {
  if (!IsFactoryType(type))
    return nullptr;
  TMutexGuard lock(&m_listLock);
  // The newest listed retired device of the type; one whose login thread is in a pass is left
  // for a later creation.
  std::vector<CIDevice*> candidates;
  // m_removed holds devices and not channels, so a retired channel is never a candidate. The type
  // must match because the object's class cannot change with its record.
  for (CIDevice* device : m_removed)
    if (device->IsRemoved() && device->GetDevType() == type)
      candidates.push_back(device);
  // Later index first: with retired devices at 3 and 7, the one at 7 is tried first, then 3 if its
  // claim fails, and a new object is built if neither can be claimed.
  std::sort(candidates.begin(), candidates.end(),
            [this](CIDevice* a, CIDevice* b) { return m_listed.at(a) > m_listed.at(b); });
  for (CIDevice* device : candidates)
    if (const auto claim = m_logins.TryClaimDevice(device)) {
      // The claim lives until the return, so it covers the whole of Reuse. Taking the device off
      // m_removed keeps it from being handed out a second time.
      std::erase(m_removed, device);
      return Reuse(device, type, data);
    }
  return Build(type, data);
}

// Turns a retired object into a fresh one in place. Pointers to it stay valid but now mean another
// device, which is why FindLive also compares the GUID. The caller holds the list lock and the
// login claim.
CIDevice* TDeviceCache::Reuse(CIDevice* device, int type, const _tagDEV_DATA* data) {
  device->SetLoginHandle(0);
  device->SetLogined(0);
  // Null data gives an empty record. The type and GlobalID are then put back over whatever the
  // data carried, so the object keeps the identity under which its node is listed.
  _tagDEV_DATA record = data ? *data : _tagDEV_DATA{};
  record.DevType = type;
  record.GlobalID = device->GetGlobalID();
  device->GetDeviceData() = record;
  device->ResetChannelState();
  // Cleared last, once the record and channel state belong to the new device, because lookups
  // treat the object as live from here on.
  device->SetRemoved(0);
  return device;
}

CIDevice* TDeviceCache::Build(int type, const _tagDEV_DATA* data) {
  CIDevice* device = nullptr;
  if (type == DEVTYPE_DVS) {
    device = new CDVS(data);
  } else if (type == DEVTYPE_GENERIC) {
    device = new CIDevice(data);
  } else {
    // The installed maker goes first; the model's own class is used when there is no maker or it
    // declines with null.
    if (const DeviceMaker maker = Maker())
      device = maker(type, data);
    if (!device)
      device = FamilyDevice(type, data);
  }
  // The requested type wins over the record's, so that CreateDevice can match the object by type
  // when it is retired.
  device->SetDevType(type);
  return device;
}

// Takes a snapshot under the list lock, because a reuse on another thread can rewrite these fields
// between separate reads.
TDeviceCache::Kind TDeviceCache::KindOf(const CDeviceBase* object) {
  TMutexGuard lock(&m_listLock);
  return {object->GetGlobalID(), object->GetDevID(), object->IsRegion() != 0,
          object->IsCamera() != 0};
}

void TDeviceCache::RemoveDevice(CDeviceBase* object) {
  if (!object)
    return;
  const Kind kind = KindOf(object);
  // Copied out because the area branch may delete the object itself, and the index entry is still
  // removed by this id at the end.
  const unsigned long globalId = kind.globalId;
  if (kind.area) {
    TMutexGuard lock(&m_areaLock);
    const auto found = m_areas.find(globalId);
    if (found != m_areas.end()) {
      delete found->second;
      m_areas.erase(found);
    } else {
      DebugTrace(u"RemoveDevice: area %s (%d) not found\n", object->GetDeviceName(), globalId);
    }
  } else {
    auto* device = dynamic_cast<CIDevice*>(object);
    // Its recordings (an alarm recording too) end with their rows before anything else stops.
    if (const TDeviceCache::RecordingCloser close = Closer(); close && device) {
      // A channel counts as 0 and so closes itself. A device with 4 channels closes those at
      // indexes 0 to 3, skipping empty slots, and a count above kMaxChannels is cut to it.
      const int count =
          kind.channel ? 0 : int(std::min<long>(device->GetChannelCount(), kMaxChannels));
      if (count == 0)
        close(device); // a channel, or a device that stands for its one channel
      for (int i = 0; i < count; ++i)
        if (CIDevice* channel = device->GetSubChannel(i))
          close(channel);
    }
    if (device && kind.channel)
      StopChannel(device);
    CIDevice* marked = nullptr;
    {
      // Marked and queued under the list lock, so the factory never reuses it undisconnected.
      TMutexGuard lock(&m_listLock);
      // Searches by GlobalID from the newest node back and passes over entries that are no
      // CIDevice, which have no removed mark. The object stays allocated and listed; only the mark
      // hides it from the lists.
      for (auto it = m_nodes.rbegin(); it != m_nodes.rend() && !marked; ++it)
        if (it->globalId == globalId && it->device) {
          it->device->SetRemoved(1);
          marked = it->device;
          if (!kind.channel &&
              std::find(m_removed.begin(), m_removed.end(), marked) == m_removed.end())
            m_removed.push_back(marked);
        }
      if (marked && !kind.channel)
        m_logins.Queue(marked, [this, marked] { Disconnect(marked); });
    }
    // Runs after the list lock is released. A device with a session leaves its queued disconnect
    // to the login thread, so that the caller does not wait for the device.
    if (!marked)
      DebugTrace(u"RemoveDevice: %s (%d) not found\n", object->GetDeviceName(), globalId);
    else if (!kind.channel && HasSession(marked))
      m_logins.SettleOnLoginThread(marked);
    else if (!kind.channel)
      m_logins.Settle(marked); // nothing to wait for: a reload reuses the object at once
  }
  // Done for areas too, and even when nothing was found above.
  TMutexGuard lock(&m_listLock);
  RemoveDeviceIndex(m_index, globalId);
}

// Recording state is kept by the parent under the channel's number, so a channel without a parent
// has nothing to stop. Recordings end before the live view is closed, and a parent without a
// session needs no close.
void TDeviceCache::StopChannel(CIDevice* channel) {
  CIDevice* parent = channel->GetParentDevice();
  if (!parent)
    return;
  const long number = ChannelOf(channel);
  if (parent->IsRecording(number))
    parent->StopRecord(number);
  if (parent->IsAlarmRecording(number))
    parent->StopAlarmRecord(number);
  if (!HasSession(parent))
    return;
  // Closing the streams waits on the device.
  m_logins.Queue(parent, [parent] { parent->DisConnectLiveView(); });
  m_logins.SettleOnLoginThread(parent);
}

void TDeviceCache::Disconnect(CIDevice* device) {
  // Channel numbers run from 1 to kMaxChannels here, unlike the zero-based GetSubChannel index
  // that RemoveDevice uses.
  for (long channel = 1; channel <= kMaxChannels; ++channel)
    device->DisConnectRecord(channel);
  device->DisConnectLiveView();
  // The hook runs before the handle is cleared, so it can still read the login it has to end.
  if (const DeviceDisconnector disconnect = Disconnector())
    disconnect(device);
  device->SetLoginHandle(0);
  device->SetLogined(0);
}

int TDeviceCache::RenameDevice(CDeviceBase* object, const QString& name) {
  if (!object)
    return 0;
  TMutexGuard lock(&m_listLock);
  object->SetDeviceName(name);
  return 1;
}

// The row is looked up by the object's DevID, which for a channel is its ChannelID. Without a row
// the channel keeps its values.
void TDeviceCache::RefreshChannelFromDatabase(CDeviceBase* channel) {
  if (!channel)
    return;
  // The row is read before the lock is taken, so that an error report never holds it.
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [ChannelMng] where ChannelID = ?"),
                                   {KindOf(channel).devId});
  if (rs.IsEOF())
    return;
  const auto number = [&rs](const char* column) { return VariantToInt(rs.Field(column)); };
  TMutexGuard lock(&m_listLock);
  channel->SetDeviceName(VariantToString(rs.Field("ChName")));
  channel->SetPlayStreamMode(number("StreamType"));
  channel->SetProtocolType(number("ProtocolType"));
  channel->SetRecScheduleID(UINT(number("RecScheduleID")));
  channel->SetAlarmTriggerID(0, UINT(number("TriggerID_md")));
  channel->SetAlarmTriggerID(1, UINT(number("TriggerID_input")));
  channel->SetAlarmTriggerID(2, UINT(number("TriggerID_vlost")));
  channel->SetAlarmTriggerID(3, UINT(number("TriggerID_shelter")));
}

// Applies a device's row in two parts: the name, schedules and alarm settings at once, the address
// and login through the login queue. Without a row nothing changes.
void TDeviceCache::RefreshDeviceFromDatabase(CDeviceBase* device) {
  if (!device)
    return;
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [DevMng] where DevID = ?"),
                                   {KindOf(device).devId});
  if (rs.IsEOF())
    return;
  const auto number = [&rs](const char* column) { return VariantToInt(rs.Field(column)); };
  const auto text = [&rs](const char* column) { return VariantToString(rs.Field(column)); };
  auto* live = dynamic_cast<CIDevice*>(device);
  {
    TMutexGuard lock(&m_listLock);
    device->SetDeviceName(text("ServerName"));
    device->SetHTTPPort(number("HttpPort"));
    device->SetDefence(number("IsDefence"));
    device->SetDefenceScheduleID(UINT(number("ScheduleID")));
    device->SetVtduID(UINT(number("VtduID")));
    device->SetProcDeviceOffline(number("ProcOffline"));
    _tagDEV_DATA& record = device->GetDeviceData();
    record.SoundFile = text("SoundFile");
    record.RingTime = number("RingTime");
    // The login thread reads the address and the login while it logs in: they change between
    // its passes.
    auto login = [this, device, host = text("DevIP"), port = number("DevPort"),
                  user = text("LoginName"), password = text("LoginPsw")] {
      TMutexGuard lock(&m_listLock);
      device->SetHostName(host);
      device->SetRTSPPort(port);
      device->SetUserName(user);
      device->SetPassword(password);
    };
    // An object that is no CIDevice has no login thread, so its values are applied now, taking the
    // already held list lock again. For the others the lambda owns copies of the row's values and
    // may run after the recordset is gone.
    if (!live)
      return login();
    m_logins.Queue(live, std::move(login));
  }
  // Outside the block, so that the list lock taken above is released before the queued change is
  // settled.
  m_logins.Settle(live);
}

// A removed object keeps its ids until it is reused, so a live match is preferred to it: a removed
// device still in a login pass is not reused, and its successor must be the one found.
template <class Match> CDeviceBase* TDeviceCache::FindFirst(Match match) {
  // Walks from the newest node back. If a removed device and its live successor both have DevID 5,
  // the successor is returned; if only removed ones match, the newest of them is. An object that
  // is no CIDevice counts as live.
  TMutexGuard lock(&m_listLock);
  CDeviceBase* removed = nullptr;
  for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
    if (!match(*it))
      continue;
    if (!it->device || !it->device->IsRemoved())
      return it->object;
    if (!removed)
      removed = it->object;
  }
  return removed;
}

// Replaces the contents of out with the live matches, newest first, and answers whether there were
// any. The match runs under the list lock.
template <class Match> bool TDeviceCache::Collect(DeviceList& out, Match match) {
  out.clear();
  TMutexGuard lock(&m_listLock);
  // A removed object waits in the list to be reused; it is in none of the lists it served.
  for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
    if (!(it->device && it->device->IsRemoved()) && match(it->object))
      out.push_back(it->object);
  return !out.empty();
}

CDeviceBase* TDeviceCache::FindByGlobalID(unsigned long globalId) {
  // Compares the id stored in the node at AddDevice, whereas FindByGlobalIDOrArea asks the object
  // for its current one.
  return FindFirst([globalId](const Node& n) { return n.globalId == globalId; });
}

CDeviceBase* TDeviceCache::FindByMapPinID(int pinId) {
  return FindFirst([pinId](const Node& n) { return n.object->GetMapPinID() == pinId; });
}

CDeviceBase* TDeviceCache::FindChannelByID(UINT channelId) {
  return FindFirst([channelId](const Node& n) {
    return n.object->IsCamera() && n.object->GetDevID() == channelId;
  });
}

namespace {

// Leaves out channels and areas, whose DevID is a ChannelID or AreaID and may equal a device's.
bool IsDeviceRowObject(const CDeviceBase* o) {
  return o->IsDvs() || o->IsIPCAM() || o->IsVornDev();
}

} // namespace

CDeviceBase* TDeviceCache::FindDeviceByID(UINT devId) {
  return FindFirst([devId](const Node& n) {
    return IsDeviceRowObject(n.object) && n.object->GetDevID() == devId;
  });
}

CDeviceBase* TDeviceCache::FindByHostAndPort(const QString& host, long port) {
  return FindFirst([&host, port](const Node& n) {
    const CDeviceBase* o = n.object;
    // A TUTK P2P device is matched by host name alone; the port counts only for the other types.
    return o->GetHostName() == host &&
           (o->GetDevType() == DEVTYPE_TUTKP2P || o->GetRTSPPort() == port);
  });
}

CDeviceBase* TDeviceCache::FindCameraByParentDevID(UINT devId) {
  return FindFirst([devId](const Node& n) {
    const CIDevice* parent = ParentOf(n.object);
    return n.object->IsCamera() && parent && parent->GetDevID() == devId;
  });
}

CDeviceBase* TDeviceCache::FindByGlobalIDOrArea(unsigned long globalId) {
  if (CDeviceBase* object =
          FindFirst([globalId](const Node& n) { return n.object->GetGlobalID() == globalId; }))
    return object;
  TMutexGuard lock(&m_areaLock);
  const auto found = m_areas.find(globalId);
  return found != m_areas.end() ? found->second : nullptr;
}

// Unlike FindFirst it never falls back to a removed object. The GUID check matters because Reuse
// keeps the GlobalID: a caller still holding id 12 from the earlier device gets null once the
// object carries another GUID.
CDeviceBase* TDeviceCache::FindLive(unsigned long globalId, const QString& guid) {
  {
    TMutexGuard lock(&m_listLock);
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
      if (it->globalId == globalId && (!it->device || !it->device->IsRemoved()) &&
          it->object->GetDeviceGuid() == guid)
        return it->object;
  }
  TMutexGuard lock(&m_areaLock);
  const auto found = m_areas.find(globalId);
  return found != m_areas.end() && found->second->GetDeviceGuid() == guid ? found->second : nullptr;
}

CDevArea* TDeviceCache::FindAreaByID(UINT areaId) {
  // The map is keyed by GlobalID, so finding an area by its AreaID takes a scan.
  TMutexGuard lock(&m_areaLock);
  for (const auto& [id, area] : m_areas)
    if (area->GetDevID() == areaId)
      return area;
  return nullptr;
}

bool TDeviceCache::GetScheduledDevices(DeviceList& out) {
  return Collect(out, [](const CDeviceBase* o) { return o->GetRecScheduleID() != 0; });
}

bool TDeviceCache::GetRecordingChannels(DeviceList& out) {
  return Collect(out, [](const CDeviceBase* o) {
    CIDevice* parent = ParentOf(o);
    // The parent device keeps the recording state by channel number, so a channel without a parent
    // is never listed.
    return o->IsCamera() && parent && parent->GetRecordState(ChannelOf(o)) != RECORD_STOPPED;
  });
}

bool TDeviceCache::GetAlarmRecordingChannels(DeviceList& out) {
  return Collect(out, [](const CDeviceBase* o) {
    CIDevice* parent = ParentOf(o);
    return o->IsCamera() && parent && parent->GetRecordConnectState(ChannelOf(o)) &&
           parent->GetAlarmRecordState(ChannelOf(o));
  });
}

bool TDeviceCache::GetPlayingChannels(DeviceList& out) {
  return Collect(out, [](const CDeviceBase* o) {
    CIDevice* parent = ParentOf(o);
    return o->IsCamera() && parent && parent->IsPlaying(ChannelOf(o));
  });
}

bool TDeviceCache::GetDevicesOfVtdu(UINT vtduId, DeviceList& out) {
  return Collect(out, [vtduId](const CDeviceBase* o) { return o->GetVtduID() == vtduId; });
}

bool TDeviceCache::GetDefenceDevices(UINT scheduleId, DeviceList& out) {
  return Collect(out, [scheduleId](const CDeviceBase* o) {
    // Both must hold: a device that is not armed is left out even when it has this schedule.
    return o->IsDefence() && o->GetDefenceScheduleID() == scheduleId;
  });
}

bool TDeviceCache::GetCameras(DeviceList& out) {
  return Collect(out, [](const CDeviceBase* o) { return o->IsIPCAM() || o->IsCamera(); });
}

bool TDeviceCache::GetDevices(DeviceList& out) { return Collect(out, IsDeviceRowObject); }

bool TDeviceCache::RQueryDevice(const QByteArray& text, DeviceList& out) {
  const auto matches = [&text](const CDeviceBase* o) {
    // Compares ANSI bytes, so the text must be in the same encoding; the match is case-sensitive
    // and may lie anywhere in the name.
    if (!WideToAnsi(o->GetDeviceName()).contains(text))
      return false;
    DebugTrace(u"RQueryDevice %d\n", o->GetGlobalID());
    return true;
  };
  // The answer is ignored because areas may still match. Collect also clears the list, so it has
  // to run before the areas are appended.
  Collect(out, matches);
  TMutexGuard lock(&m_areaLock);
  for (const auto& [id, area] : m_areas)
    if (matches(area))
      out.push_back(area);
  return !out.empty();
}

int TDeviceCache::ShareLiveHandleWithTwin(CIDevice* device, long channel) {
  if (!device)
    return 1;
  // Held across the lookup and the hand-over, so the twin cannot be reused in between. The lookup
  // takes the same lock again.
  TMutexGuard lock(&m_listLock);
  auto* twin =
      dynamic_cast<CIDevice*>(FindByHostAndPort(device->GetHostName(), device->GetRTSPPort()));
  if (twin)
    twin->SetPlayHandle(device->GetPlayHandle(channel), channel);
  return 1;
}

unsigned long TDeviceCache::ChannelGlobalIDOf(const CIDevice* device, long channel) {
  const CDeviceBase* found = FindFirst([device, channel](const Node& n) {
    // Removed channels are refused here, since FindFirst would otherwise fall back to one and its
    // old id would be returned instead of 0.
    return n.device && n.object->IsCamera() && !n.device->IsRemoved() &&
           n.device->GetParentDevice() == device && ChannelOf(n.object) == channel;
  });
  return found ? found->GetGlobalID() : 0;
}

int TDeviceCache::PingHost(std::uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr in{};
  // s_addr is in network byte order, so the address must be passed in that order.
  in.s_addr = address;
  inet_ntop(AF_INET, &in, text, sizeof text);
  if (IcmpPing(text, 3000))
    return 1;
  const DWORD error = GetLastError();
  return error == EPERM || error == EACCES ? 0 : 1;
}

void TDeviceCache::StartLoginThread(CIDevice* device) {
  TMutexGuard lock(&m_listLock); // the type is read where the factory writes it
  m_logins.Start(device);
}

int TDeviceCache::StartAutoLogin() {
  DebugTrace(u"TDeviceCache启动自动登录线程...\n");
  m_logins.StartSupervisor([this](const WorkerThread& supervisor) { ScanForLogins(supervisor); });
  return 1;
}

void TDeviceCache::StopAutoLogin() { m_logins.Stop(); }

void TDeviceCache::ScanForLogins(const WorkerThread& supervisor) {
  // Held for the whole scan and taken again in StartLoginThread. A stop request is checked at each
  // node, so a long list does not delay shutdown.
  TMutexGuard lock(&m_listLock);
  for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
    if (supervisor.StopRequested())
      return;
    CIDevice* device = it->device;
    // Skips retired devices, which wait for reuse, and those already logged in, so repeated scans
    // only start logins that are still needed.
    if (device && IsAutoLoginType(device) && !device->IsRemoved() && !device->IsLogined())
      StartLoginThread(device);
  }
}
