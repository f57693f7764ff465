#pragma once
// The folders named after a device: below each recording disk its normal and its alarm record
// folder, below the picture folder its snapshots and alarm pictures. A renamed device takes them
// along, so that its recordings and pictures are found under the name it has now. A folder of the
// new name that exists already (a deleted device's of that name) is merged: each file moves beside
// the ones there, a name that is taken gets a sequence that sorts after it, nothing is replaced.
// What cannot move (a read-only disk, every sequence taken) stays where it was and is named.

#include "events/RecordConfig.h"

#include <QString>
#include <QStringList>

#include <map>

// The parents of the device folders: "<disk>/TavmoFile/REAL/Normal" of every recording disk (the
// default recording folder when none is set), then ".../Alarm", then the picture folder.
QStringList DeviceFolderParents(const RECORD_CONFIG& options, const QString& pictureFolder);

// The recording disks of the options that are not there now (unplugged, unmounted): a rename
// cannot take the device's folders on them along.
QStringList AbsentRecordDisks(const RECORD_CONFIG& options);

// Moves the folder from into to, merging with what to holds; the files and folders that stayed
// in from are appended to kept, and a file that took another name beside a file of its own is
// noted in renamed (its old path: its path now), when given. True when nothing stayed (from is
// then gone).
bool MergeFolder(const QString& from, const QString& to, QStringList* kept,
                 std::map<QString, QString>* renamed = nullptr);

// Moves each parent's folder of the old name into the folder of the new name; the paths that
// stayed.
QStringList MoveDeviceFolders(const QStringList& parents, const QString& oldName,
                              const QString& newName,
                              std::map<QString, QString>* renamed = nullptr);
