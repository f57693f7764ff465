#pragma once
// Folder helpers: the program folder, the recording disks, creating and emptying folder trees and
// the recording day folders ("2005_04_28", day number 20050428).
//
// Paths may use '/' or '\' as separator. The deletes work on the tree below the folder they are
// given: a symbolic link found inside is removed as a link and never followed, an empty folder or
// "/" is refused, and an entry whose path would exceed the system's path limit is left alone.

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The program folder, ending with '/'.
QString GetModuleDirectory();

inline constexpr int kMaxLocalDisks = 128;
// The disks a recording may go to, at most kMaxLocalDisks, each named once: the configured
// recording folders that are present (foundation/RecordingFolders.h; the default folder below the
// program folder always is), in their order, then the other folders the operator named, then the
// local mounted file systems (LocalDiskMounts). FALSE, with a count of 0, when there is none.
BOOL GetLocalDiskList(int* count, QStringList* drives);
// Whether a mounted file system is a local disk: not read-only, not a pseudo or network file
// system, not a system folder (/proc, /sys, /dev, /run, /boot).
bool IsLocalDiskMount(const QString& rootPath, const QByteArray& fileSystemType, bool readOnly);
// The mount points of the local disks the program may write to, each ending with '/'.
QStringList LocalDiskMounts();

// The index of the next '\' or '/' at or after from, -1 when there is none.
int FindNextPathSeparator(const QString& text, int from);

// Creates the folder of every separator after the first, up to and including it; failures are
// ignored. A last component without a closing separator (a file name) is not created.
void CreatePathDirectories(const QString& path);
// The same, stopping with FALSE at the first folder that can be neither created nor found; FALSE
// for a path without a separator.
BOOL MakeDirectoryPath(const QString& path);
BOOL DirectoryExists(const QString& folder);

// One folder name from outside text: separators, characters that a folder name cannot hold and
// control characters become '_'; "." and ".." and names that end in a dot or a space get a '_'
// so they name no other folder; an empty name is "_".
QString SafePathComponent(const QString& name);

// A device name as one folder name (SafePathComponent of the trimmed name): the folder of its
// recordings and its snapshots. Separators, control characters and a name of dots cannot lead
// elsewhere.
QString DeviceFolderName(const QString& deviceName);

// A free name beside path for something kept aside: "<path>.<kind>-<yyyyMMdd-HHmmss>" by the
// clock, with "-1", "-2" ... added while that name is taken.
QString AsideName(const QString& path, const QString& kind);
// Removes all but the newest keep of what was kept aside beside path under that kind.
void KeepNewestAside(const QString& path, const QString& kind, int keep);

// Why writing at path (a file, or a folder to write in) fails, in words the operator can act on:
// a full or read-only disk, a folder that does not exist, a file or folder that refuses writing;
// else systemText, or a plain "it cannot be written".
QString WriteProblem(const QString& path, const QString& systemText = {});

// TRUE for a folder no delete may empty: the empty text and the root, however written.
BOOL IsProtectedFolder(const QString& folder);

namespace DiskServer {
// Deletes everything below the folder (which stays), making sub-folders accessible first and
// pausing 1 ms after each entry so that recordings keep their disk time. Traces each deletion.
void CleanupDirectory(const QString& folder);
} // namespace DiskServer

// Deletes everything below the folder, which stays; failures are ignored.
void DeleteDirectoryTree(const QByteArray& folder);
// Deletes the files directly in the folder.
void DeleteFilesInFolder(const QByteArray& folder);

// 0 unless the name has the ten characters of "YYYY_MM_DD".
int DateFolderToNumber(const QString& name);
// The calendar time (seconds) of local midnight of the day YYYYMMDD. Always TRUE.
BOOL NumberToDate(unsigned dayNumber, std::int64_t* time);
