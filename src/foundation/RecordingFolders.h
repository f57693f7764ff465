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
// Every folder ever chosen or named as a disk, offered again while it is not chosen.
inline constexpr char kKnownRecordingFoldersKey[] = "Recording/KnownFolders";

// The configured folders, each ending with '/', in the operator's order.
QStringList RecordingFolders();
// Sets the chosen folders; each of them also becomes one the operator named.
void SetRecordingFolders(const QStringList& folders);
// The folders the operator ever named as disks, each ending with '/'; adding one keeps the order
// and names each folder once.
QStringList KnownRecordingFolders();
void AddKnownRecordingFolder(const QString& folder);
// The folder used when none is configured.
QString DefaultRecordingFolder();
