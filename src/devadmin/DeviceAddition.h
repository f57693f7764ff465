#pragma once
// The one road by which a device enters the system, whoever starts it (the device form, the LAN
// search, back-connect, the setup wizard): its DevMng row, one ChannelMng row per channel and one
// DeviceAssignInfo row per user in one transaction with the key from the insert itself, then the
// device and channel objects in the device cache and their nodes in the main tree and, when
// given, the device-management tree.
//
// The type of the device is decided before (DecideDeviceType). A device whose name or camera
// another device holds is refused here, whichever road brought it (DeviceIdentityCheck.h); that
// judgement may ask the resolver and the ONVIF discovery of its host. The login thread that the
// cache starts for the device runs beside the road.

#include "devadmin/DeviceIdentityCheck.h"
#include "device/DeviceData.h"

#include <QString>

class CIDevice;
class TBaseTree;

inline constexpr int kMaxDeviceChannels = 32;
inline constexpr int kMaxStoredChannels = 200;

struct NEW_DEVICE {
  int areaId = 0;
  QString name;
  QString host; // the address as entered: IP address, domain or P2P id
  int port = 8200;
  int httpPort = 80;
  int type = 64;
  int hostKind = 0;
  int channels = 1;
  int devModel = 0; // 1: found by back-connect
  QString user;
  QString password;
  QString mac;
  QString p2pId; // only when the platform reported P2P support
};

// Where the new nodes go: the area's node in the main tree and, optionally, in the
// device-management tree.
struct ADD_TARGET {
  HTREEITEM mainArea = nullptr;
  TBaseTree* configTree = nullptr;
  HTREEITEM configArea = nullptr;
};

enum class AddResult {
  Added,
  TooManyChannels,
  BadChannelCount,
  DatabaseFailed,
  NoObject,
  IdentityTaken, // another device holds the name or the camera
};

// The identity of a device about to be added.
DEVICE_IDENTITY IdentityOfNewDevice(const NEW_DEVICE& device);

// The record of a new device (id = its DevID) and of a channel row read back.
_tagDEV_DATA NewDeviceRecord(const NEW_DEVICE& device, int devId);
_tagDEV_DATA NewChannelRecord(int devId, int channelId, int number, const QString& name,
                              int streamType, int protocolType, UINT groupId);

// The rows of the device in one transaction; the new DevID in *devId. TooManyChannels (nothing
// written) when the stored channels and the new ones exceed kMaxStoredChannels; IdentityTaken
// (nothing written, the holder in *verdict) when another device holds its name or its camera.
AddResult WriteNewDeviceRows(const NEW_DEVICE& device, int* devId,
                             IDENTITY_VERDICT* verdict = nullptr);

// The whole road: rows, objects, nodes. The device object, or null with the reason in *result.
CIDevice* AddNewDevice(const NEW_DEVICE& device, const ADD_TARGET& target, AddResult* result,
                       IDENTITY_VERDICT* verdict = nullptr);

// Why the road refused a device, as a row's fate names it; empty for Added.
QString AddRefusalText(AddResult result, int channels, const IDENTITY_VERDICT& verdict = {});
// The message of a refusal of the road (none for Added); channels: the device's own count, which
// the channel-limit text names as the channels that do not fit; verdict: the holder of a taken
// identity.
void ShowAddRefusal(AddResult result, int channels, const IDENTITY_VERDICT& verdict = {});
