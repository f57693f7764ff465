#pragma once
// Local recording as the main frame drives it from its timers and messages: when a channel's file
// starts and ends, its name, and the reports of every step (operation log, pop-up, the channel's
// preview window and tree icon). The device adapters write the files and keep the record state,
// the begin times and the paths; what this keeps is the length and alarm duration asked of each
// channel, and the name of its alarm file, which the adapters do not hold.
//
// The recording ledger is kept here and nowhere else: where a record file opens, its start row;
// where one closes, whatever asked for it, its stop row naming the file and the cause. Rows are
// one a file; a cause that stops many files at once (a disk, a device) is told once by notice.
//
// Everything here runs on the user-interface thread.

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class CDeviceBase;

// Why a record file closed: what its stop row names after the file. The first three are
// operation codes of their texts, the others language texts.
enum class RecordStop {
  LinkLost = 60112,
  DiskFull = 40005,
  WriteError = 60118,
  Schedule = 13640,
  Operator = 13641,
  WindowClosed = 13642,
  AlarmEnd = 13643,
  Cut = 13644,
  DiskMove = 13645,
  Rename = 13646,
  Delete = 13647,
  Remote = 13648,
  Exit = 13649,
  EndedUnexpectedly = 13650,
};
// The text of a cause.
QString RecordStopText(RecordStop why);

// Starts (1) or stops (0) the normal local recording of a channel: the one entry for the
// schedule, the preview window, the shortcut bar and the restarts; why names a stop's cause.
void SetLocalRecording(CDeviceBase* channel, int start, RecordStop why = RecordStop::Operator);
// Timer 110: the record schedule of every scheduled channel.
void CheckRecordSchedules();
// Starts or stops a channel shown in a preview window by its record schedule at this moment.
void ApplyRecordSchedule(CDeviceBase* channel);
// Restarts the file of every running recording (day change, disk move, record stream change).
// A disk move cuts only the files that are not on the recording disk yet, and takes the
// recordings that wait for a disk along at once.
void RestartAllRecordings(RecordStop why = RecordStop::Cut);
// Timer 108: restarts the file of every recording that reached its length.
void CheckRecordFileLength();
// The alarm recording of a channel (GlobalID) for seconds.
void StartAlarmRecording(unsigned long id, int seconds);
// Timer 114: ends the alarm recordings whose duration has passed.
void StopExpiredAlarmRecords();

// The record events of the devices (GlobalID of the channel): a normal record file began; one
// finished, or is to be cut (its name), which starts the next; an alarm record file began or
// ended.
void OnRecordBegin(unsigned long id, const QString& file);
// The device's answer for the stream of a start that did not wait for it (WM_RECORD_OPENED,
// WM_RECORD_START_FAILED).
void OnRecordStartAnswered(const QString& file, bool opened);
void RestartRecordFile(unsigned long id, const QByteArray& finishedFile,
                       RecordStop why = RecordStop::Cut);
// A renamed device (its new name set) takes its folders along (DeviceFolders.h). Its running
// recordings are cut first, as at a file's length, so that no file is written while its folder
// moves, and go on in the folder of the new name; the stop rows name the files where they lie
// after the move. The paths that stayed where they were.
QStringList MoveRenamedDeviceFolders(CDeviceBase* device, const QString& oldName);
// The folder of the name below the present recording disks and picture folder that holds files of
// a device no longer named so; empty when none does. A device given that name would take them
// for its own. A folder whose files the operation log tells were all recorded by the device at
// host and port (the same camera, deleted and added again) is its own.
QString OccupiedDeviceFolder(const QString& name, const QString& host = {}, int port = 0);
// begun: the file the device began, when it says (a begin of a file that ended since is late).
void OnAlarmRecordBegin(unsigned long id, const QString& begun = {});
void OnAlarmRecordFinished(unsigned long id);
// The channel's recordings lost frames because the client fell behind past the stream's bound:
// a row naming the files that lack them, and a notice, once for the device until it changes.
void OnRecordFramesLost(unsigned long id);
// A remote start (1) or stop (0) of recording on the channel has run: the file it closed (the
// schedule's, the operator's, an earlier remote one) is told stopped, the file it began started,
// a start that failed as any start does. The schedule goes on as it does after any stop.
void OnRemoteRecording(unsigned long id, int start, const QString& closed, const QString& file,
                       int result);

// A recording that cannot go on for a while (its file could not be written, its device's link
// was lost) stops: the window's mark goes off, and the operator is told once per cause (the
// disk, the device) in the log and the pop-up. The channel then starts again by itself, in a new
// file, as soon as its device plays it and its recording disk has room and can be written.
// An alarm recording cut so goes on as an alarm recording for the rest of its duration, and
// ends when that has passed.
void OnRecordWriteError(unsigned long id, const QString& file);
void OnAlarmRecordWriteError(unsigned long id, const QString& file);
// cause: the disk, or empty for the channel's device; file: the file that stopped, when the
// adapter has dropped it already; why: what the stop's row names after the file.
void SuspendRecording(CDeviceBase* channel, const QString& cause, RecordStop why,
                      const QString& file = {});
// Timer 110: the suspended recordings that may start again do; at most one try a channel in
// kResumeRetryMs.
void ResumeSuspendedRecordings();
inline constexpr std::int64_t kResumeRetryMs = 10000;
// Whether the channel waits to record again; whether any does.
bool IsRecordingSuspended(unsigned long id);
bool AnyRecordingWaits();
// A main frame that starts has told no cause yet.
void ForgetToldRecordingCauses();
// Whether a recording disk can take a file now: one that can be written and has room.
bool DiskCanRecord();

// Everything the channel records (its normal and its alarm file) closes, each file with its row:
// a device being deleted (why Delete), the program ending (Exit). Nothing starts again.
void CloseChannelRecordings(CDeviceBase* channel, RecordStop why);
// The same for every channel that records.
void CloseAllRecordings(RecordStop why);
// At start: the files a run that is gone left open (killed, crashed) get their stop rows, at the
// time each got its last frame, naming the cause EndedUnexpectedly.
void CloseRecordFilesOfEndedRun();

// Posted to the main window to silence the alarm sound.
inline constexpr UINT WM_STOP_ALARM_SOUND = 2059;
