/*
 * Turns one device alarm message into one event per affected channel. BuildAlarmEvents looks up
 * the message in kForms, lets AlarmHasChannels decide whether sub-channels are walked, and fills
 * each event from the table row and the channel. A new message kind therefore needs a row here and
 * perhaps a case in AlarmHasChannels. DiskFullEvent stands apart, as it has no channel.
 */
#include "events/AlarmEvent.h"

#include "device/IDevice.h"
#include "events/ChannelLoop.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"

namespace {

struct FormEntry {
  UINT message;
  AlarmMessageForm form;
};

const FormEntry kForms[] = {
    {WM_DEVICE_EVENT_600, {ALARM_DEVICE_600, 6, 10704, true, u"%s_%d_ch%03d"}},
    {WM_DEVICE_EVENT_602, {ALARM_DEVICE_602, 10, 10702, true, u"%s_%d_ch%03d"}},
    {WM_DEVICE_EVENT_604, {ALARM_DEVICE_604, 8, 10703, true, u"%s_%d_ch%03d"}},
    {WM_DEVICE_MOTION_ALARM,
     {ALARM_MOTION_DETECT, 0, 10705, false, u"%s_%d_ch%02d", u"MSG_MOTION_DETECT\n"}},
    {WM_DEVICE_MOTION_ALARM_EX,
     {ALARM_MOTION_DETECT, 0, 10705, false, u"%s_%d_ch%02d %s", u"MSG_MOTION_DETECT\n", true}},
    {WM_DEVICE_VIDEO_LOST,
     {ALARM_VIDEO_LOST, 2, 10707, false, u"%s_%d_ch%03d", u"MSG_VIDEO_LOST\n"}},
    {WM_DEVICE_ALARM_515, {ALARM_INPUT, 1, 10706, true, u"%s_%d_ch%03d"}},
};

struct SourceParts {
  QString host;
  long port = 0;
  UINT number = 0;
};

// A channel object names its parent's host and port with its own number.
SourceParts PartsOfPosted(CDeviceBase* object) {
  auto* device = dynamic_cast<CIDevice*>(object);
  // A camera without a CIDevice parent falls back to its own host and port.
  const CIDevice* parent = device && object->IsCamera() ? device->GetParentDevice() : nullptr;
  const CDeviceBase* host = parent ? static_cast<const CDeviceBase*>(parent) : object;
  return {host->GetHostName(), host->GetRTSPPort(), object->GetChannelNumber()};
}

} // namespace

const AlarmMessageForm* AlarmFormOf(UINT message) {
  for (const FormEntry& entry : kForms)
    if (entry.message == message)
      return &entry.form;
  return nullptr;
}

bool AlarmHasChannels(UINT message, int deviceType) {
  // This range goes first: its messages walk sub-channels on DEVTYPE_VORN alone, even though the
  // switch below admits four more types.
  if (message >= WM_DEVICE_EVENT_600 && message <= WM_DEVICE_EVENT_605)
    return deviceType == DEVTYPE_VORN;
  switch (deviceType) {
  case DEVTYPE_VORN:
  case DEVTYPE_TUTKP2P:
  case DEVTYPE_DVR:
  case DEVTYPE_TOPSEE:
  case DEVTYPE_ONVIF: return true;
  default: return false;
  }
}

bool BuildAlarmEvents(UINT message, CDeviceBase* object, const QString& userName,
                      std::int64_t now, std::vector<ALARM_EVENT>* out) {
  const AlarmMessageForm* form = AlarmFormOf(message);
  auto* device = dynamic_cast<CIDevice*>(object);
  if (!form || !device)
    return false;
  std::vector<CIDevice*> channels;
  // An incomplete walk does not stop the loop below: channels gathered before the break still give
  // events, and only the result tells.
  const bool complete =
      ChannelsOf(device, AlarmHasChannels(message, object->GetDevType()), &channels);
  const SourceParts posted = PartsOfPosted(object);
  const QString typeText = GetLanText(form->typeTextId);
  for (CIDevice* channel : channels) {
    if (form->trace)
      DebugTrace(form->trace);
    ALARM_EVENT event;
    event.time = now;
    event.GlobalID = channel->GetGlobalID();
    event.AlarmType = form->alarmType;
    event.TriggerID = int(channel->GetAlarmTriggerID(form->triggerKind));
    event.SetTypeText(typeText);
    // With sourceFromPosted, a device with four channels gives four events that share one source
    // text. Otherwise each channel names itself: host1, port 554 and channel 3 read
    // host1_554_ch003 in a %03d form and host1_554_ch03 in a %02d form.
    SourceParts parts = form->sourceFromPosted
                            ? posted
                            : SourceParts{channel->GetHostName(), channel->GetRTSPPort(),
                                          channel->GetChannelNumber()};
    // Only the number comes from the posted object here; host and port stay as chosen above.
    if (form->sourceNote)
      parts.number = posted.number;
    event.SetSource(form->sourceNote ? FormatText(form->sourceFormat, parts.host, parts.port,
                                                  parts.number, GetLanText(11104))
                                     : FormatText(form->sourceFormat, parts.host, parts.port,
                                                  parts.number));
    event.SetUserName(userName);
    // Appended, so events already in out stay.
    out->push_back(std::move(event));
  }
  return complete;
}

ALARM_EVENT DiskFullEvent(const QString& userName, std::int64_t now) {
  ALARM_EVENT event;
  event.time = now;
  event.GlobalID = 0;
  event.AlarmType = ALARM_DISK_FULL;
  event.TriggerID = -1;
  event.SetTypeText(GetLanText(10710));
  event.SetSource(FormatText(u"%s", GetLanText(10710)));
  event.SetUserName(userName);
  return event;
}
