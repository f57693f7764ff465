#pragma once
// The folders named after a device: below each recording disk its normal and its alarm record
// folder, below the picture folder its snapshots and alarm pictures. A renamed device takes them
// along, so that its recordings and pictures are found under the name it has now. A folder of the
// new name that holds files already (a deleted device's of that name) is never merged with its
// own: it moves aside first, to a free name beside it ("<name>.kept-N"), so that neither device's
// files count as the other's, and where it went is told. What cannot move (a read-only disk)
// stays where it was and is named.

#include "events/RecordConfig.h"

#include <QString>
#include <QStringList>

#include <functional>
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

// The first parent's folder of the name that holds a file (another device's recordings or
// pictures, left under a name no device has now); empty when none does. A folder that own judges
// the caller's own by its files is passed over.
QString DeviceFolderWithFiles(
    const QStringList& parents, const QString& name,
    const std::function<bool(const QString& folder, const QStringList& files)>& own = {});

// Whether the log rows (device event texts) tell that the device reached at place ("host_port")
// recorded every one of the files below folder and no other device recorded any file there: a
// file no row names has an unknown owner.
bool RecordedOnlyBy(const QString& place, const QString& folder, const QStringList& files,
                    const QStringList& rows);

// Moves each parent's folder of the old name into the folder of the new name; the paths that
// stayed. A folder of the new name that held files went aside first: in apart (its path: where
// its files are now), when given. The sink hears of every file that moved.
QStringList MoveDeviceFolders(const QStringList& parents, const QString& oldName,
                              const QString& newName, std::map<QString, QString>* renamed = nullptr,
                              std::map<QString, QString>* apart = nullptr);

// Told of the files a move of device folders took elsewhere (their old path: their path now), so
// that what names a file by its path (the log) follows it; the program sets it.
using MovedFilesSink = std::function<void(const std::map<QString, QString>& moved)>;
void SetMovedFilesSink(MovedFilesSink sink);
