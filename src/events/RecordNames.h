#pragma once
// The names of local recordings and the moments their files are cut: pure decisions, so that they
// are tested without devices or clocks.
//
// A record file is <record folder>/YYYY_MM_DD/P_NN/HH_MM_SS<extension>, the date and time those
// of its start (local time) and NN the channel number. The record folder ends with the device
// name, which is outside text: SafePathComponent makes it one plain folder name.
//
// A record file is never overwritten: when that name is taken (a second start within the same
// second, or the clock set back an hour in autumn), the file is HH_MM_SS_01<extension>, then
// _02 ... _99, which sort after the first and before the next second.

#include "foundation/FileSystem.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// The extension of a record file by the parent device's type. An alarm recording takes the same
// extension as a normal one, so that every alarm recording has a file to play.
QString RecordExtension(int parentType);

QString RecordFileName(const QString& folder, const QDateTime& start, int channel, int parentType);

inline constexpr int kMaxRecordFileSequence = 99;
// The name a new record file takes: wanted when it is not taken, else the first free sequenced
// name beside it; empty when every one is taken.
QString FreeRecordFileName(const QString& wanted, const std::function<bool(const QString&)>& taken);
// Reads the file name (no folder) of a record file in either form: its start time and its
// sequence (0 for the first file of that second). False for any other name.
bool ReadRecordFileName(const QString& name, QTime* start, int* sequence);

// Whether a file begun at beganMs (the clock's ticks) has reached its length at nowMs; a length
// of 0 or less never cuts.
bool IsRecordFileDue(std::int64_t nowMs, std::int64_t beganMs, int lengthSeconds);

// The pop-up text of the recording entry: the operation, the record folder up to its last
// separator and the part after it, one a line.
QString RecordPopupText(const QString& operation, const QString& folder);
