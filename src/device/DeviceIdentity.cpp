/*
 * Hands out the process-wide GlobalIDs, and writes and strictly reads GUID texts. The reader
 * rebuilds the text with the functions that write it, so both keep to one form.
 */
#include "device/DeviceIdentity.h"

#include "device/DeviceTypes.h"

#include <QStringList>

#include <atomic>

unsigned long NextGlobalID() {
  static std::atomic<unsigned long> counter{1};
  // fetch_add returns the value before the addition: the first call gets 1 and returns 2.
  return counter.fetch_add(1) + 1;
}

QString DeviceGuidText(int type, UINT devId) {
  return QString::number(type) + u'_' + QString::number(devId);
}

QString AreaGuidText(UINT areaId) { return DeviceGuidText(DEVTYPE_AREA, areaId); }

QString ChannelGuidText(UINT parentDevId, UINT channelId) {
  return DeviceGuidText(DEVTYPE_CHANNEL, parentDevId) + u'_' + QString::number(channelId);
}

std::optional<ObjectGuid> ParseObjectGuid(const QString& text) {
  const QStringList parts = text.split(u'_');
  if (parts.size() != 2 && parts.size() != 3)
    return std::nullopt;
  bool typeOk = false, devOk = false, channelOk = true;
  ObjectGuid guid;
  guid.Type = parts[0].toInt(&typeOk);
  guid.DevID = parts[1].toUInt(&devOk);
  if (parts.size() == 3)
    guid.ChannelID = parts[2].toUInt(&channelOk);
  if (!typeOk || !devOk || !channelOk)
    return std::nullopt;
  // Channels have three parts and other types two, so "2_12" and "64_12_57" are both refused.
  if ((guid.Type == DEVTYPE_CHANNEL) != (parts.size() == 3))
    return std::nullopt;
  // Only the canonical spelling names an object: no signs, spaces or leading zeros.
  const QString canonical = parts.size() == 3 ? ChannelGuidText(guid.DevID, guid.ChannelID)
                                              : DeviceGuidText(guid.Type, guid.DevID);
  // toInt reads "064" as 64; the rebuilt "64_12" then differs from "064_12", which is refused.
  if (canonical != text)
    return std::nullopt;
  return guid;
}
