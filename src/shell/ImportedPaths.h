#pragma once
// The paths a configuration stores, and how they follow it into another program folder.
//
// Paths inside the program folder are stored absolute in the database (the alarm sounds of the
// linkage plans and of the devices, the HTTP service's home folder, the map pictures) and in
// "Systemcfg.xml" (the snapshot, download and clip folders, the recording disks, the text tables).
// An export names its program folder on the settings' root; the import re-points every stored
// path inside that folder at its own, so that two program folders share nothing. Map pictures
// travel with the archive and are put into "Map/" of the importing folder.

#include <QByteArray>
#include <QString>

// The stored path as it reads in the new program folder: a path inside the old folder (the
// folder itself included) gets the new folder in its place, with a final '/' kept as written;
// any other path, a relative one or one whose name only begins like the folder's, stays as it is.
QString RepointedPath(const QString& oldFolder, const QString& newFolder, const QString& stored);

// Re-points the stored paths of the configuration unpacked in folder at programDir (the settings
// file and the database there, each when present). When that failed, the file and the system's
// words for why ("SoftData.ini: disk I/O error"); empty when it is done.
QString RepointImportedConfiguration(const QString& folder, const QString& programDir,
                                     const QByteArray& databaseKey);
