#pragma once
// The two identities of a device, channel or area object: its GUID text, which names it by its
// database keys, and its GlobalID, a number unique within the process.

#include "platform/WinTypes.h"

#include <QString>

#include <optional>

// The next GlobalID: 2 on the first call of the process, then one more each call; never reused.
// Loaders store it in the record before they build the object.
unsigned long NextGlobalID();

QString DeviceGuidText(int type, UINT devId);              // "64_12"
QString AreaGuidText(UINT areaId);                         // "32_7"
QString ChannelGuidText(UINT parentDevId, UINT channelId); // "2_12_57"

struct ObjectGuid {
  int Type = 0;
  UINT DevID = 0;     // the parent device's DevID for a channel
  UINT ChannelID = 0; // channels only
};

// The strict reading of a GUID text: exactly the form one of the functions above writes, or
// nothing.
std::optional<ObjectGuid> ParseObjectGuid(const QString& text);
