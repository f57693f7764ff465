#pragma once
// The two folders that stand where the original kept everything beside its executable.
//
// The resource folder is read-only: skin, text tables, SQL scripts, default files. It is
// VORNZUD_RESOURCES, else "resources/" beside the executable, else "../share/vornzud" from it.
// The program folder is writable: configuration, database, logs, recordings. It is the command
// line's "--home DIR", else VORNZUD_HOME, else "$XDG_DATA_HOME/VornZUD". It is created with mode
// 0700 (an existing one keeps its mode) and, the first time, seeded with the resource folder's
// "home/" files. Paths end with '/'.

#include <QString>
#include <QStringList>

namespace Folders {

// Makes the program folder, mode 0700, unless it is there; an existing folder keeps its mode but
// must be writable. Returns "" or what failed, with the system's reason.
QString PrepareProgramDir(const QString& dir);

// Resolves both folders from the command line and the environment and prepares the program
// folder. Returns false with a reason when the program folder cannot be made.
bool Init(const QStringList& arguments, QString* error = nullptr);

QString ProgramDir();
QString ResourceDir();
void SetProgramDir(const QString& dir);
void SetResourceDir(const QString& dir);

// A file or folder name below a folder, whether or not the folder ends with '/': the one way a
// folder handed around (the program folder above all) meets a name.
QString Join(const QString& folder, const QString& name);

QString ProgramPath(const QString& relative);
QString ResourcePath(const QString& relative);
// A file the system reads "from the program folder": there first, then in the resource folder.
// Returns the program-folder path when neither has it, so that a caller may create it.
QString FindFile(const QString& relative);
// A fixed Windows folder ("c:\DiskServerLog") becomes a folder of that name below the program
// folder; a relative one is taken below the program folder as it stands.
QString LegacyFolder(const QString& windowsPath);

// Copies each file of the resource folder's "home/" into the program folder unless it is there.
void SeedProgramDir();

} // namespace Folders
