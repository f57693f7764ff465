#pragma once
// ALARM_EVENT, one alarm of one channel, and the ALARM_TYPE codes (also the AlarmType column of
// table Alarm). An alarm message of a device becomes one event per camera channel; events are
// values, copied whole into the action server's queue, its throttle and the posted message.

#include "events/DeviceEventMessages.h"

#include <QString>

#include <cstdint>
#include <vector>

class CDeviceBase;

enum ALARM_TYPE : int {
  ALARM_MOTION_DETECT = 40001,
  ALARM_INPUT = 40002,
  ALARM_VIDEO_LOST = 40003,
  ALARM_DISK_FULL = 40005,
  ALARM_ANY = 40006, // carried by no event: a filter value of the alarm list
  ALARM_DEVICE_600 = 40007,
  ALARM_DEVICE_602 = 40008,
  ALARM_DEVICE_604 = 40009,
};

// Longest texts an event keeps; longer ones are cut.
inline constexpr int kAlarmUserNameChars = 63;
inline constexpr int kAlarmSourceChars = 254;
inline constexpr int kAlarmTypeTextChars = 31;

struct ALARM_EVENT {
  std::int64_t time = 0;  // seconds since 1970-01-01 00:00 UTC, when the event was built
  unsigned long GlobalID = 0; // of the channel; 0 for the disk-full event
  int AlarmType = 0;
  QString UserName; // logged in when the event was built
  QString Source;
  QString TypeText;
  int TriggerID = 0; // the channel's linkage plan for this kind of alarm; -1 for disk full

  void SetUserName(const QString& text) { UserName = text.left(kAlarmUserNameChars); }
  void SetSource(const QString& text) { Source = text.left(kAlarmSourceChars); }
  void SetTypeText(const QString& text) { TypeText = text.left(kAlarmTypeTextChars); }
  friend bool operator==(const ALARM_EVENT&, const ALARM_EVENT&) = default;
};

// How a device's alarm message becomes events.
struct AlarmMessageForm {
  int alarmType = 0;
  int triggerKind = 0;   // the argument of the channel's GetAlarmTriggerID
  int typeTextId = 0;    // language text of the type's name
  bool sourceFromPosted = false; // host, port and number of the posted object, not the channel
  const char16_t* sourceFormat = u"";
  const char16_t* trace = nullptr; // debug trace per channel
  bool sourceNote = false; // language text 11104 after the source
};

// The form of an alarm message (600, 602, 604, 2089 to 2092), or null for any other message.
const AlarmMessageForm* AlarmFormOf(UINT message);
// Whether the alarm message walks the sub-channels of a device of this type.
bool AlarmHasChannels(UINT message, int deviceType);

// Builds the events of one alarm message of object (the object of its wParam) into out, in
// channel order. False when the channel walk ended early (count outside 1 to 32, a missing or
// non-channel sub-channel, or an object that is no channel and has none); out keeps the events
// built before.
bool BuildAlarmEvents(UINT message, CDeviceBase* object, const QString& userName,
                      std::int64_t now, std::vector<ALARM_EVENT>* out);

// The disk-full event: GlobalID 0, trigger -1, source and type text of language text 10710.
ALARM_EVENT DiskFullEvent(const QString& userName, std::int64_t now);
