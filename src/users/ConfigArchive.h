#pragma once
// The configuration archive: the export packs the folder "SystempConfig" into a zip file; the
// import unpacks such a file into a fresh staging folder of the program folder, takes only the
// files an export writes, checks them, and only then puts them where the next start finds them.
//
// An archive is outside input: entry names are normalised ('\' becomes '/') and an entry is
// refused when its name is absolute, has a drive letter, a "..", "." or empty part or a NUL, is a
// link or another special file, or is not one of the expected files. Entry count and sizes are
// capped to what an export holds, sizes also while reading. Every check that needs no unpacking
// runs over the whole archive before its first byte is unpacked. A refused archive leaves the
// program folder as it was.

#include <QString>
#include <QtGlobal>

#include <functional>

inline constexpr char kConfigFolderName[] = "SystempConfig";
// The attribute of an exported settings file's root that names the program folder it came from:
// the import re-points the paths stored inside that folder at its own.
inline constexpr char kExportedFolderAttribute[] = "ProgramFolder";

// A working folder of an import ("staging") or an export ("export") in the program folder, as a
// template for QTemporaryDir: "SystempConfig.<kind>-XXXXXX".
QString ConfigWorkFolderTemplate(const QString& programDir, const char* kind);
// Removes the working folders that a killed import or export left behind; the number removed.
// Only while no other program uses the folder.
int RemoveUnfinishedConfigWork(const QString& programDir);

// What an export holds: a settings file of a few KB, the database (a year of log rows stays well
// below the cap) and the map pictures.
struct ArchiveLimits {
  int maxEntries = 256;
  qint64 maxFileBytes = qint64(32) << 20;    // the database, one map picture
  qint64 maxTotalBytes = qint64(64) << 20;   // all entries together
  qint64 maxSettingsBytes = qint64(1) << 20; // "Systemcfg.xml"
};

// Why an entry may not be unpacked; empty when it may, and *normalised then holds its name
// below the program folder ("SystempConfig/..."; a folder entry ends with '/').
QString ImportEntryProblem(const QString& name, bool special, QString* normalised);

// Packs the folder and everything in it into the archive (entries named from the folder's own
// name down), replacing the archive only once the new one is whole; the archive has mode 0600.
// Nonzero on success; otherwise *reason says why and an archive that was there stays.
int zipDir(const QString& folder, const QString& archive, QString* reason = nullptr);

// Why the files unpacked into a folder may not replace the program's own at the next start;
// empty when they may. The application registers its checks; without any, nothing is accepted.
using ImportChecker = std::function<QString(const QString& folder)>;
ImportChecker SetImportChecker(ImportChecker checker);

// Unpacks the archive into "SystempConfig" of the program folder as above. Nonzero on success;
// otherwise *reason says why and nothing in the program folder changed.
int UnzipDir(const QString& archive, const QString& programDir, QString* reason = nullptr,
             const ArchiveLimits& limits = {});
