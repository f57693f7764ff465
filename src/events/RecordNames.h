#pragma once
// The names of local recordings and the moments their files are cut: pure decisions, so that they
// are tested without devices or clocks.
//
// A record file is <record folder>/YYYY_MM_DD/P_NN/HH_MM_SS<extension>, the date and time those
// of its start (local time) and NN the channel number. The record folder ends with the device
// name, which is outside text: SafePathComponent makes it one plain folder name.

#include "foundation/FileSystem.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

// The extension of a record file by the parent device's type. An alarm recording takes the same
// extension as a normal one, so that every alarm recording has a file to play.
QString RecordExtension(int parentType);

QString RecordFileName(const QString& folder, const QDateTime& start, int channel, int parentType);

// Whether a file begun at beganMs (the clock's ticks) has reached its length at nowMs; a length
// of 0 or less never cuts.
bool IsRecordFileDue(std::int64_t nowMs, std::int64_t beganMs, int lengthSeconds);

// The pop-up text of the recording entry: the operation, the record folder up to its last
// separator and the part after it, one a line.
QString RecordPopupText(const QString& operation, const QString& folder);
