#pragma once
// The alarm linkage: what the main frame does with each alarm event that the action server let
// through. The device must be armed; a playing channel's window is marked; inside the arming
// schedule (or without one) the channel's linkage plan runs its steps in a fixed order (map pin,
// video pop-up, alarm recording, sound, preset, snapshot), and the alarm is written to table Alarm
// and handed to the alarm list. The disk-full event skips the checks: its sound, an operation-log
// entry, the row and the list.
//
// DecideAlarmSteps is the decision as a table; RunAlarmLinkage gathers the facts from the device
// objects and the windows and carries the steps out. Everything runs on the user-interface thread.

#include "events/AlarmEvent.h"
#include "events/LinkagePlans.h"

#include <QDateTime>
#include <QString>

#include <functional>

class CDeviceBase;

// What the linkage reads of the channel, its device and the windows.
struct AlarmFacts {
  bool diskFull = false;   // the disk-full event: none of the rest is read
  bool listed = false;     // the GlobalID names a channel of the device cache
  bool armed = false;      // its device's IsDefence
  bool playing = false;    // its device plays the channel
  bool hasWindow = false;  // the channel has a preview window
  bool connected = false;  // its device's GetConnectState is 1
  bool scheduled = false;  // the device has an arming schedule (id not 0)
  bool inSchedule = false; // and the present time lies in it
  bool freeWindow = false; // one of the 36 preview windows shows no channel
  bool shown = false;      // the logged-in user is given the channel (IsShownToUser)
};

struct AlarmSteps {
  bool diskFullSound = false; // alarm3.wav for 30 seconds and the operation-log entry
  bool mark = false;
  bool mapPin = false;
  bool popup = false;
  bool record = false;
  bool sound = false;
  bool preset = false;
  bool snapshot = false;
  bool row = false;  // the Alarm row
  bool list = false; // the alarm list
  friend bool operator==(const AlarmSteps&, const AlarmSteps&) = default;
};

AlarmSteps DecideAlarmSteps(const AlarmFacts& facts, const TRIGGER_INFO& plan);

// The UserID an Alarm row is stored under: the logged-in user's, or, for a channel he is not
// given, no user's (kNoAlarmUser). Administrators list every row, other users only their own, so
// such an alarm is kept for the administrators and never shown to him.
inline constexpr int kNoAlarmUser = 0;
int AlarmRowUserID(const AlarmFacts& facts, int loggedInUserId);
// The UserName of a row stored under that UserID: empty under no user's.
QString AlarmRowUserName(int userId, const QString& loggedInName);

// DETAIL of an Alarm row: "%s(%s_%d)_ch%02d" of the channel; empty without one.
QString AlarmRowDetail(const CDeviceBase* channel);

inline constexpr int kDiskFullSoundSeconds = 30;
inline constexpr int kPtzGotoPreset = 15;

// What the linkage needs of the layers above it, which the main frame fills. The operation log,
// the pop-up and the user's id come from the tree context.
struct AlarmLinkageHost {
  std::function<void(CDeviceBase* channel)> flashMapPin;
  std::function<QString()> pictureFolder; // the "Picture" setting as a local folder
  std::function<QString()> userName;
  int presetSpeed = 4; // nothing in the system chooses one
};

void RunAlarmLinkage(const ALARM_EVENT& event, const AlarmLinkageHost& host);

// The Alarm rows are written by a thread of their own in the order of the alarms, so that a
// slow disk never holds up the user interface; a failed row is reported as every database
// error is. Waits until every row handed over is written; false when the time ran out.
bool FlushAlarmRows(int timeoutMs);
