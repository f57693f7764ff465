#pragma once
// The single registry of every device, channel and area object of the process. It builds device
// objects by type code, keeps them for the life of the process, retires and reuses them, answers
// the look-ups every part of the system needs, owns the login threads (LoginThreads.h) and the
// channel-state table (DeviceIndex.h).
//
// Devices and channels are listed, newest first; areas are kept in a map by GlobalID. The cache
// owns them all: a removed device or channel stays listed, marked removed, and every look-up
// still finds it; the next creation of the same type reuses a removed device with the new record
// (only its GlobalID and events stay). A removed device is disconnected (its channels stop, its
// session is dropped and it raises no more events) at once, or when the login attempt that runs
// on it ends; it is not reused before. Removed areas are deleted. No function here waits for a
// login attempt.
//
// Locks, in this order: a device's login claim (LoginThreads.h), the device-list lock, the
// login-thread-list lock. The area lock is taken alone, except in the destructor (area lock, then
// device-list lock). The device-list lock guards the list, every walk over it, the factory and
// the writes of the refreshes; it is recursive. None of the functions below may be called while
// the caller holds the device-list lock, except the look-ups.

#include "device/DevArea.h"
#include "device/LoginThreads.h"
#include "foundation/Mutex.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

class TDeviceIndex;

class TDeviceCache {
public:
  // Builds the object of a device family's type code; the adapter layer installs one that builds
  // devices that speak to their devices. Null (or no maker) builds the family's own class.
  using DeviceMaker = std::function<CIDevice*(int type, const _tagDEV_DATA* data)>;
  // Drops a device's connection when the cache retires it: no session, no more events.
  using DeviceDisconnector = std::function<void(CIDevice* device)>;
  // Closes what a channel records, each file with its row, before the cache retires the channel
  // or its device: the recorder keeps that ledger, not the cache. Called on the caller's thread.
  using RecordingCloser = std::function<void(CIDevice* channel)>;
  static void SetDeviceMaker(DeviceMaker maker);
  static void SetDeviceDisconnector(DeviceDisconnector disconnector);
  static void SetRecordingCloser(RecordingCloser closer);
  // Closes what the channel records now, as its removal does; the roads that remove a device
  // call it before they stop its video, so that its files end as deleted, not as closed windows.
  static void CloseRecordings(CIDevice* channel);

  TDeviceCache();
  // Stops the login threads, deletes every area and every listed object and frees the
  // channel-state table; unregisters the cache and the table when they are the registered ones.
  ~TDeviceCache();
  TDeviceCache(const TDeviceCache&) = delete;
  TDeviceCache& operator=(const TDeviceCache&) = delete;

  // Takes ownership; 0 for null, else 1.
  int AddArea(CDevArea* area);
  // Lists the object (a listed one only gets its GlobalID refreshed), gives its GlobalID a record
  // in the channel-state table and starts the login thread of an auto-login device. 0 for null.
  int AddDevice(CDeviceBase* object);
  // The factory: reuses the newest removed device of the type, else builds 1 CDVS, -1 CIDevice
  // or a device family (16, 18, 20, 22, 64, 128, 256, 288). Null for every other type. The object
  // is not listed; the caller hands it to AddDevice.
  CIDevice* CreateDevice(int type, const _tagDEV_DATA* data);
  // A channel stops its recordings and its parent's live view and is marked removed; a device is
  // marked removed and disconnected; an area is deleted. The object's channel-state record goes.
  void RemoveDevice(CDeviceBase* object);
  // 0 for null, else 1.
  int RenameDevice(CDeviceBase* object, const QString& name);
  // Re-read the object's row of ChannelMng or DevMng into its record; a row that is missing
  // changes nothing, a database error goes to the database helpers' error sink. A device's
  // address and login change when no login attempt runs on it: at once, or when it ends.
  void RefreshChannelFromDatabase(CDeviceBase* channel);
  void RefreshDeviceFromDatabase(CDeviceBase* device);

  // Single look-ups: the newest listed object that matches, removed ones included, or null.
  CDeviceBase* FindByGlobalID(unsigned long globalId);
  CDeviceBase* FindByMapPinID(int pinId);
  CDeviceBase* FindChannelByID(UINT channelId);
  CDeviceBase* FindDeviceByID(UINT devId);
  // Host compared exactly; a TUTK P2P device (type 128) matches any port. A channel answers its
  // parent's host and port.
  CDeviceBase* FindByHostAndPort(const QString& host, long port);
  // A channel whose parent device's DevID is devId.
  CDeviceBase* FindCameraByParentDevID(UINT devId);
  // A listed object first, else the area of that GlobalID.
  CDeviceBase* FindByGlobalIDOrArea(unsigned long globalId);
  // The first area, in GlobalID order, whose AreaID is areaId.
  CDevArea* FindAreaByID(UINT areaId);
  // The listed object not removed, else the area, of that GlobalID and GUID; null once it is
  // removed, deleted or reused for another row. Views that keep objects keep these two and ask.
  CDeviceBase* FindLive(unsigned long globalId, const QString& guid);

  // Collecting look-ups: the vector gets every match in list order; true when it is not empty.
  using DeviceList = std::vector<CDeviceBase*>;
  bool GetScheduledDevices(DeviceList& out);
  bool GetRecordingChannels(DeviceList& out);
  bool GetAlarmRecordingChannels(DeviceList& out);
  bool GetPlayingChannels(DeviceList& out);
  bool GetDevicesOfVtdu(UINT vtduId, DeviceList& out);
  bool GetDefenceDevices(UINT scheduleId, DeviceList& out);
  bool GetCameras(DeviceList& out);
  // The objects of DevMng rows: those FindDeviceByID finds.
  bool GetDevices(DeviceList& out);
  // Listed objects, then areas, whose UTF-8 name contains text (case-sensitive).
  bool RQueryDevice(const QByteArray& text, DeviceList& out);

  // After the login thread opened a channel of device: the device's play handle of that channel
  // goes to the newest listed object with the device's host and data port. 1.
  int ShareLiveHandleWithTwin(CIDevice* device, long channel);
  // The GlobalID of the newest listed channel object, not removed, of the device's channel
  // number; 0 when there is none. The adapters report a channel's events with it.
  unsigned long ChannelGlobalIDOf(const CIDevice* device, long channel);

  // One ICMP echo to the IPv4 address (network order), waiting up to 3 s for the answer; 1 when
  // it was sent, 0 when no echo can be sent from here.
  int PingHost(std::uint32_t address);

  // Auto-login: the supervisor scans every ScanMs for devices of the auto-login types that are
  // neither removed nor logged in and starts their login threads. StopAutoLogin stops the
  // supervisor and every login thread, each after its current pass.
  void SetAutoLoginPeriods(const AUTO_LOGIN_PERIODS& periods) { m_logins.SetPeriods(periods); }
  int StartAutoLogin();
  void StopAutoLogin();
  // The login threads asked for from now on wait until the supervisor runs and they are released
  // (TLoginThreads::Hold).
  void HoldLoginThreads() { m_logins.Hold(); }
  void ReleaseLoginThreads() { m_logins.Release(); }
  void StartLoginThread(CIDevice* device);
  int LoginThreadCount() const { return m_logins.Count(); }
  bool HasLoginThread(const CIDevice* device) const { return m_logins.HasThread(device); }

private:
  struct Node {
    CDeviceBase* object;
    CIDevice* device; // the same object, when it is a CIDevice
    unsigned long globalId;
  };
  // What a caller without the device-list lock may know of an object that can be reused.
  struct Kind {
    unsigned long globalId;
    UINT devId;
    bool area, channel;
  };
  Kind KindOf(const CDeviceBase* object);
  template <class Match> CDeviceBase* FindFirst(Match match);
  template <class Match> bool Collect(DeviceList& out, Match match);
  CIDevice* Reuse(CIDevice* device, int type, const _tagDEV_DATA* data);
  static CIDevice* Build(int type, const _tagDEV_DATA* data);
  void StopChannel(CIDevice* channel);
  void Disconnect(CIDevice* device);
  void ScanForLogins(const WorkerThread& supervisor);

  std::map<unsigned long, CDevArea*> m_areas;
  TMutex m_areaLock;
  TMutex m_listLock;                                       // the device-list lock
  std::vector<Node> m_nodes;                               // oldest first: walks run backwards
  std::unordered_map<const CDeviceBase*, size_t> m_listed; // object -> its index in m_nodes
  std::vector<CIDevice*> m_removed; // retired devices, in the order retired, for the factory
  TDeviceIndex* m_index = nullptr;
  TLoginThreads m_logins{*this};
};
