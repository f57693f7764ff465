#pragma once
// The properties of a device, channel or area object over its record, in the order of the
// interface every family shares. Getters answer the record's field of the same name; channel
// classes answer the connection properties from their parent device instead.
//
// The record is written on the user-interface thread, before the object is listed or under the
// device cache's list lock; the address and login fields also under the object's own lock.

#include "device/DeviceData.h"

#include <atomic>
#include <mutex>

class TTreeNode;

class CDeviceBase {
public:
  CDeviceBase() = default;
  // A copy takes the record, not the lock.
  CDeviceBase(const CDeviceBase& other) : m_data(other.Data()) {}
  CDeviceBase& operator=(const CDeviceBase& other) {
    if (this != &other) {
      const _tagDEV_DATA data = other.Data();
      std::lock_guard lock(m_connectionLock);
      m_data = data;
    }
    return *this;
  }
  // Virtual, so that deleting an object through this class runs the whole destructor. The node
  // the object keeps forgets it.
  virtual ~CDeviceBase();

  virtual int GetDevType() const { return m_data.DevType; }
  virtual void SetDevType(int type) { m_data.DevType = type; }
  virtual UINT GetDevID() const { return m_data.DevID; }
  virtual void SetDevID(UINT id) { m_data.DevID = id; }
  virtual unsigned long GetGlobalID() const { return m_data.GlobalID; }
  virtual UINT GetParentDevID() const { return m_data.ParentID; }
  virtual QString GetDeviceName() const { return m_data.DeviceName; }
  virtual void SetDeviceName(const QString& name) { m_data.DeviceName = name; }
  virtual QString GetMac() const { return m_data.Mac; }
  virtual void SetMac(const QString& mac) { m_data.Mac = mac; }
  // The host's class is settled by the login thread once a look-up that timed out answers, and
  // read by the user-interface thread: both go under the object's lock.
  virtual int GetHostNameType() const {
    std::lock_guard lock(m_connectionLock);
    return m_data.HostNameType;
  }
  virtual void SetHostNameType(int type) {
    std::lock_guard lock(m_connectionLock);
    m_data.HostNameType = type;
  }
  bool IsHostPending() const {
    std::lock_guard lock(m_connectionLock);
    return m_data.HostPending;
  }
  void SetHostPending(bool pending) {
    std::lock_guard lock(m_connectionLock);
    m_data.HostPending = pending;
  }
  virtual UINT GetParentRegionID() const { return m_data.ParentRegionID; }
  virtual void SetParentRegionID(UINT id) { m_data.ParentRegionID = id; }
  // The address and login are written by the user-interface thread or, between its passes, by
  // the device's login thread, and read by both: each goes under the object's own lock.
  virtual QString GetHostName() const {
    std::lock_guard lock(m_connectionLock);
    return m_data.HostName;
  }
  virtual void SetHostName(const QString& host) {
    std::lock_guard lock(m_connectionLock);
    m_data.HostName = host;
  }
  virtual QString GetP2PID() const { return m_data.P2PID; }
  virtual void SetP2PID(const QString& id) { m_data.P2PID = id; }
  virtual long GetRTSPPort() const {
    std::lock_guard lock(m_connectionLock);
    return m_data.RTSPPort;
  }
  virtual void SetRTSPPort(int port) {
    std::lock_guard lock(m_connectionLock);
    m_data.RTSPPort = port;
  }
  virtual long GetHTTPPort() const { return m_data.HTTPPort; }
  virtual void SetHTTPPort(int port) { m_data.HTTPPort = port; }
  virtual STREAM_MODE GetPlayStreamMode() const { return STREAM_MODE(m_data.StreamType); }
  virtual void SetPlayStreamMode(int mode) { m_data.StreamType = mode; }
  virtual int GetProtocolType() const { return m_data.ProtocolType; }
  virtual void SetProtocolType(int type) { m_data.ProtocolType = type; }
  virtual QString GetDeviceDesc() const { return m_data.DeviceDesc; }
  virtual void SetDeviceDesc(const QString& text) { m_data.DeviceDesc = text; }
  virtual QString GetUserNameW() const {
    std::lock_guard lock(m_connectionLock);
    return m_data.UserName;
  }
  virtual void SetUserName(const QString& name) {
    std::lock_guard lock(m_connectionLock);
    m_data.UserName = name;
  }
  virtual QString GetPassword() const {
    std::lock_guard lock(m_connectionLock);
    return m_data.Password;
  }
  virtual void SetPassword(const QString& password) {
    std::lock_guard lock(m_connectionLock);
    m_data.Password = password;
  }
  virtual int GetP2PTimeOut() const { return m_data.P2PTimeOut; }
  virtual void SetP2PTimeOut(int timeout) { m_data.P2PTimeOut = timeout; }
  virtual long GetChannelCount() const { return m_data.ChannelCount; }
  virtual void SetChannelCount(long count) { m_data.ChannelCount = int(count); }
  virtual int GetDevModel() const { return m_data.DevModel; }
  virtual void SetDevModel(int model) { m_data.DevModel = model; }
  virtual UINT GetChannelNumber() const { return m_data.ChannelNumber; }
  virtual void SetChannelNumber(UINT number) { m_data.ChannelNumber = number; }
  // Alarm kinds 0 motion detection, 1 alarm input, 2 video loss, 3 cover; any other kind has no
  // plan (0) and cannot be set (0).
  virtual UINT GetAlarmTriggerID(int kind) const;
  virtual int SetAlarmTriggerID(int kind, UINT id);
  virtual UINT GetRecScheduleID() const { return m_data.RecScheduleID; }
  virtual void SetRecScheduleID(UINT id) { m_data.RecScheduleID = id; }
  virtual void SetDefence(int armed) { m_data.IsDefence = armed; }
  virtual int IsDefence() const { return m_data.IsDefence; }
  virtual UINT GetDefenceScheduleID() const { return m_data.DefenceScheduleID; }
  virtual void SetDefenceScheduleID(UINT id) { m_data.DefenceScheduleID = id; }
  virtual UINT GetVtduID() const { return m_data.VtduID; }
  virtual void SetVtduID(UINT id) { m_data.VtduID = id; }
  virtual UINT GetGroupID() const { return m_data.GroupID; }
  virtual void SetGroupID(UINT id) { m_data.GroupID = id; }
  virtual long GetGroupSeq() const { return m_data.GroupSeq; }
  virtual void SetGroupSeq(long seq) { m_data.GroupSeq = seq; }
  virtual QString GetDescribe() const { return m_data.Describe; }
  virtual void SetDescribe(const QString& text) { m_data.Describe = text; }
  virtual void SetBackgroundRecord(long on) { m_data.BackgroundRecord = on; }
  virtual long GetBackgroundRecord() const { return m_data.BackgroundRecord; }
  virtual _tagDEV_DATA& GetDeviceData() { return m_data; }
  virtual void GetDeviceData(_tagDEV_DATA& out) const { out = m_data; }
  virtual QString GetDeviceGuid() const { return m_data.DeviceGuid; }
  virtual void SetDeviceGuid(const QString& guid) { m_data.DeviceGuid = guid; }
  // The node of the main device tree that shows the object (a TTreeNode), or null. The link is
  // the object's own, never copied with it, and cleared when the node goes (TreeNode.h).
  void SetTreeItem(HTREEITEM item);
  HTREEITEM GetTreeItem() const;
  // A decoder's draw callback asks which window shows the channel while the user-interface
  // thread moves it.
  virtual void SetWndIndex(int index) {
    std::atomic_ref(m_data.WndIndex).store(index, std::memory_order_relaxed);
  }
  virtual int GetWndIndex() const {
    return std::atomic_ref(const_cast<int&>(m_data.WndIndex)).load(std::memory_order_relaxed);
  }
  virtual void SetMapPlay(int on) { m_data.MapPlay = on; }
  virtual int GetMapPlay() const { return m_data.MapPlay; }
  virtual void SetMapVieoWndIndex(int index) { m_data.MapVideoWndIndex = index; }
  virtual int GetMapVieoWndIndex() const { return m_data.MapVideoWndIndex; }
  virtual void SetMapPinID(int id) { m_data.MapPinID = id; }
  virtual int GetMapPinID() const { return m_data.MapPinID; }
  virtual unsigned long GetLastPingTick() const { return m_data.LastPingTick; }
  virtual void SetLastPingTick(unsigned long tick) { m_data.LastPingTick = tick; }
  virtual int IsDevOnLine() const { return m_data.OnLine; }
  virtual void SetOnLine(int on) { m_data.OnLine = on; }
  virtual void SetProcDeviceOffline(int on) { m_data.ProcOffline = on; }
  virtual int ProcDeviceOffline() const { return m_data.ProcOffline; }

  // Kinds by type code. Every device object is exactly one of a video server (IsDvs), one of the
  // system's own devices (IsVornDev) or an IP camera device (IsIPCAM: every other device type,
  // the DVR among them), so that each is found by its DevID.
  int IsDvs() const { return GetDevType() == DEVTYPE_DVS; }
  int IsVornDev() const { return GetDevType() == DEVTYPE_VORN; }
  int IsDVRDev() const { return GetDevType() == DEVTYPE_DVR; }
  int IsCamera() const { return GetDevType() == DEVTYPE_CHANNEL; }
  int IsRegion() const { return GetDevType() == DEVTYPE_AREA; }
  int IsIPCAM() const { return !IsDvs() && !IsVornDev() && !IsCamera() && !IsRegion(); }
  QString GetSoundFile() const { return m_data.SoundFile; }
  int GetSoundDuration() const { return m_data.RingTime; }

protected:
  explicit CDeviceBase(const _tagDEV_DATA& data) : m_data(data) {}

  _tagDEV_DATA m_data;
  mutable std::mutex m_connectionLock;

private:
  TTreeNode* m_treeNode = nullptr;

  _tagDEV_DATA Data() const {
    std::lock_guard lock(m_connectionLock);
    return m_data;
  }
};
