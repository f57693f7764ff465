#pragma once
// The recording and alarm-sound services the main frame starts and drives from its timers. So
// far they hold no recordings: each call traces at most.

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

// Restarts the file of every running recording (day change or disk move).
void RestartAllRecordings();
// Restarts the file of every recording older than the configured file length.
void CheckRecordFileLength();
// Starts or stops local recording by the record schedules of the current moment.
void CheckRecordSchedules();
// Stops the alarm recordings whose duration has run out.
void StopExpiredAlarmRecords();

// The record events of the devices (GlobalID of the channel): a normal record file began, one
// was finished (its name, at most 127 bytes), an alarm record file began or ended.
void OnRecordBegin(unsigned long id, const QString& file);
void RestartRecordFile(unsigned long id, const QByteArray& finishedFile);
void OnAlarmRecordBegin(unsigned long id);
void OnAlarmRecordFinished(unsigned long id);

// Posted to the main window to silence the alarm sound.
inline constexpr UINT WM_STOP_ALARM_SOUND = 2059;

// Starts the alarm-sound service for the main frame once; returns 1.
int StartAlarmSoundThread(void* frame);
