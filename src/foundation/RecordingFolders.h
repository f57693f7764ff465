#pragma once
// The recording folders: what the original called the machine's fixed disks.
//
// A recording disk is a folder here, a mount point or a folder the operator names. The list is
// kept in the settings store under kRecordingFoldersKey; while it is empty the program folder's
// "Record/" is the only one. This is the one place that decides the list; the system
// configuration fills it through SetRecordingFolders.

#include <QString>
#include <QStringList>

inline constexpr char kRecordingFoldersKey[] = "Recording/Folders";

// The configured folders, each ending with '/', in the operator's order.
QStringList RecordingFolders();
void SetRecordingFolders(const QStringList& folders);
// The folder used when none is configured.
QString DefaultRecordingFolder();
