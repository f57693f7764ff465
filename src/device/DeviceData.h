#pragma once
// The record that describes one device, channel or area. Every object keeps its own copy and
// answers its properties from it; loaders and dialogs fill one on the stack to build an object.
// Copies share the texts (QString counts its references).

#include "device/DeviceTypes.h"

#include <QString>

struct _tagDEV_DATA {
  int DevType = DEVTYPE_CHANNEL;
  UINT DevID = 0;    // DevMng.DevID, ChannelMng.ChannelID or AreaMng.AreaID
  UINT ParentID = 0; // the AreaID of a device, the parent AreaID of an area, 0 for a channel
  UINT ChannelNumber = 0;
  int ChannelCount = 0;
  UINT ParentRegionID = 0;
  int HostNameType = 0;     // 0 address, 1 probed domain, 2 domain known to the service, 3 P2P id
  bool HostPending = false; // the host's class was not known yet at load
  QString HostName;
  int ProtocolType = 1;
  int HTTPPort = 80;
  int RTSPPort = 8200; // the data port
  QString DeviceName;
  QString DeviceDesc;
  QString UserName;
  QString Password;
  int StreamType = STREAM_MAIN; // the stream chosen for live view
  int Reserved1 = 0;
  int Reserved2 = 0;
  UINT RecScheduleID = 0;
  UINT TriggerID[4] = {}; // motion detection, alarm input, video loss, cover
  int Extra[8] = {};
  UINT GroupID = 0;
  long GroupSeq = -1;
  UINT VtduID = 0;
  int DevModel = 0;
  long BackgroundRecord = 0;
  QString Describe;
  int WndIndex = -1;
  int MapPinID = 0;
  int MapPlay = 0;
  int MapVideoWndIndex = -1;
  QString DeviceGuid;
  unsigned long GlobalID = 0;
  int IsDefence = 0;
  UINT DefenceScheduleID = 0;
  unsigned long LastPingTick = 0;
  int OnLine = 0;
  int ProcOffline = 0;
  QString SoundFile;
  int RingTime = 30; // seconds of the alarm sound
  int P2PTimeOut = 3;
  QString P2PID;
  QString Mac;
};
