#pragma once
// The disk server's decisions, apart from the disks themselves: which disk records, when a disk
// has room, what the check and a file start do when space runs short, and which day folders go.
//
// Free space is in MB; a figure of 0 also stands for a disk whose space cannot be read. Disks are
// given in the order of the recording options, empty positions left out.

#include "foundation/FileSystem.h" // DeviceFolderName

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

inline constexpr int kDiskRoomMB = 512;       // above the reserve: a disk has room
inline constexpr int kRelocateExtraMB = 2700; // above the reserve: a disk may take over

// The disk-full policies of the options; an unknown value counts as the first.
inline constexpr int kPolicyStopAll = 0;
inline constexpr int kPolicyDeleteOldest = 1;
int EffectiveDiskFullPolicy(int procDiskFull);

// A file may start on a disk with more free space than the reserve.
bool CanRecordOn(std::int64_t freeMB, int reserveMB);
// The room a disk needs to count as not short (free - reserve >= 512).
bool DiskHasRoom(std::int64_t freeMB, int reserveMB);
// The room another disk needs to take over the recording.
bool CanRelocateTo(std::int64_t freeMB, int reserveMB);
// Whether no disk has room (none listed counts as short).
bool AllDisksShort(const std::vector<std::int64_t>& freeMB, int reserveMB);

// The disk with the most free space, the first of equal ones; -1 when none has any.
int MostFreeDisk(const std::vector<std::int64_t>& freeMB);

enum class DiskCheckAction { None, DeleteOldestDay, StopAllRecordings };
// What the periodic check does, from the current disk's free space and whether any disk has room.
// A disk with no space at all is full whatever the reserve (a reserve of 0 too).
DiskCheckAction DecideDiskCheck(std::int64_t currentFreeMB, int reserveMB, bool anyDiskHasRoom,
                                int policy);

// What a file start does when asked for a record folder. current is the current disk's position
// among the disks (-1 when it is not one of them). A short current disk gives way to the first
// with room to spare, else to the one with the most room for a file; delete-oldest only when no
// disk can take a file.
struct AllocDecision {
  enum Kind {
    UseCurrent,      // the current disk takes the file
    Relocate,        // the disk at `disk` becomes current and takes the file
    StopAll,         // no disk: every recording stops, the file does not start
    DeleteOldestDay, // no disk: the oldest day is deleted and the disks looked at again
  } kind = StopAll;
  int disk = -1;
  friend bool operator==(const AllocDecision&, const AllocDecision&) = default;
};
AllocDecision DecideAlloc(int current, const std::vector<std::int64_t>& freeMB, int reserveMB,
                          int policy);

// The day of a day folder name for the expiry: ten characters, year (at least 2000), month and day
// at the places of "2012_12_24", digits only, a real date. Invalid otherwise.
QDate ExpiryFolderDate(const QString& name);
// True when the folder's day lies more than keepDays whole days before now (never today).
bool IsExpiredDayFolder(const QString& name, const QDateTime& now, int keepDays);

// The day of a day folder name for the oldest-day scan: ten characters, the name without its 5th
// and 8th characters the digits YYYYMMDD of a real date from 1900. Invalid otherwise.
QDate OldestScanFolderDate(const QString& name);
// Whether the oldest day found may be deleted: never today, nor a day after it (a clock set back
// writes its recordings there).
bool MayDeleteOldestDay(const QDate& day, const QDate& today);

// Whether a pending deletion (a day folder's name) may go now: a day before today, by either
// form of day folder name; never today, a later day, or a name that is no day.
bool MayDeletePendingDay(const QString& name, const QDate& today);

// Whether a device folder takes part in the deletion of the same day on other devices: its name
// holds a "(" and, after the last one, a ")".
bool HasBracketedPart(const QString& deviceFolder);
// Whether the bracketed part of a device folder name (between the last "(" and the last ")") is
// an IPv4 address, as older folders named "<name>(<address>)" carry.
bool IsAddressFolderName(const QString& deviceFolder);

// Whether the disk scan removes a file of a record folder: a record file (either name form) of 0
// bytes, last written at least kEmptyRecordAgeSeconds ago (a start that is creating it now is
// left alone).
inline constexpr int kEmptyRecordAgeSeconds = 60;
bool IsLeftoverEmptyRecordFile(const QString& name, qint64 size, const QDateTime& lastWritten,
                               const QDateTime& now);

// Whether new options move the recording off the current disk: unless the current disk is still
// one of the disks and the reserve is unchanged.
bool OptionsNeedDiskSwitch(const QString& currentDisk, const std::vector<QString>& newDisks,
                           int oldReserveMB, int newReserveMB);
