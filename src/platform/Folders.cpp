/*
 * Settles which folder the program writes to and which holds its shipped files, and turns relative
 * names into paths in either. Init() chooses and prepares the program folder, publishes both, and
 * only then seeds, because seeding builds its paths from the published values. One mutex guards
 * the two strings, and the getters return copies. Both are stored with forward slashes and a
 * closing one. FindFile() lets a file in the program folder override the shipped one.
 */
#include "platform/Folders.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex foldersMutex;
QString programDir;
QString resourceDir;

QString withSlash(QString dir) {
  dir.replace('\\', '/');
  // An empty folder stays empty; a slash would turn "not set" into the root directory.
  if (!dir.isEmpty() && !dir.endsWith('/'))
    dir += '/';
  return dir;
}

QString envPath(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The environment comes first, then "resources" beside the executable, then the shared folder: for
// /opt/x/bin that is /opt/x/share/vornzud. Without an application object the current directory
// stands in for the executable's.
QString defaultResourceDir() {
  const QString env = envPath("VORNZUD_RESOURCES");
  if (!env.isEmpty())
    return env;
  const QString exeDir =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  const QString beside = exeDir + "/resources";
  if (QFileInfo(beside).isDir())
    return beside;
  return QDir::cleanPath(exeDir + "/../share/vornzud");
}

// The program folder the command line or the environment names; "" when neither does. A
// "--home" given empty is named, so that it is refused rather than taken for the default.
QString chosenProgramDir(const QStringList& arguments, bool* named) {
  *named = true;
  // This form wins over "--home=" wherever the two stand. As the last argument it yields an empty
  // name, which Init() refuses.
  const qsizetype at = arguments.indexOf("--home");
  if (at >= 0)
    return at + 1 < arguments.size() ? arguments[at + 1] : QString();
  for (const QString& a : arguments)
    if (a.startsWith("--home="))
      return a.mid(7);
  *named = false;
  // named stays false here, so an unset or empty variable leads to the default folder instead of
  // an error.
  return envPath("VORNZUD_HOME");
}

QString defaultProgramDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/VornZUD";
}

// Where earlier versions kept every setting, whatever the program folder.
QString earlierSettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/VornZUD/VornZUD.ini";
}

} // namespace

namespace Folders {

bool Init(const QStringList& arguments, QString* error) {
  bool named = false;
  const QString chosen = chosenProgramDir(arguments, &named);
  if (named && chosen.isEmpty()) {
    if (error)
      *error = QStringLiteral("\"--home\" needs a folder");
    return false;
  }
  // Made absolute, so that a later change of the current directory does not move the folder.
  const QString home = QDir(chosen.isEmpty() ? defaultProgramDir() : chosen).absolutePath();
  SetResourceDir(QDir(defaultResourceDir()).absolutePath());
  const QString problem = PrepareProgramDir(home);
  if (!problem.isEmpty()) {
    if (error)
      *error = problem;
    return false;
  }
  // Published only after preparation succeeded; on failure the earlier value stays.
  SetProgramDir(home);
  SeedProgramDir();
  if (chosen.isEmpty()) // the folder earlier versions ran with takes over their settings
    SettingsStore::AdoptEarlierFile(earlierSettingsFile());
  return true;
}

// Returns an empty string on success, otherwise a sentence for the user.
QString PrepareProgramDir(const QString& dir) {
  const QByteArray path = QFile::encodeName(dir);
  // Reads errno, so it must be called before anything else can overwrite the failing call's value.
  const auto reason = [&](const char* what) {
    return QString("The program folder \"%1\" %2: %3")
        .arg(dir, QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
  };
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) {
    // Something other than a folder already has this name.
    if (!S_ISDIR(st.st_mode)) {
      // stat succeeded and left no error of its own, so the cause is set by hand for the message.
      errno = ENOTDIR;
      return reason("cannot be used");
    }
    // An existing folder keeps the mode its owner gave it.
    return ::access(path.constData(), R_OK | W_OK | X_OK) == 0 ? QString()
                                                               : reason("cannot be written");
  }
  const QString parent = QFileInfo(dir).absolutePath();
  // Missing parents get the ordinary mode; only the last folder is made private, by the mkdir
  // below.
  if (!QDir().mkpath(parent) && !QFileInfo(parent).isDir())
    return reason("cannot be created");
  // EEXIST means that the name appeared after the stat above, as when two instances start
  // together; it counts as success.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    return reason("cannot be created");
  return {};
}

QString ProgramDir() {
  std::lock_guard lock(foldersMutex);
  return programDir;
}

QString ResourceDir() {
  std::lock_guard lock(foldersMutex);
  return resourceDir;
}

void SetProgramDir(const QString& dir) {
  std::lock_guard lock(foldersMutex);
  programDir = withSlash(dir);
  // The toolkit's own settings (the file dialogs' history) belong to the program folder, not to
  // one file that every folder of the user shares.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, programDir);
  // QSettings objects that already exist keep their old path, so the folder must be set before
  // they are made.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, programDir);
}

void SetResourceDir(const QString& dir) {
  std::lock_guard lock(foldersMutex);
  resourceDir = withSlash(dir);
}

// Puts exactly one separator between the parts: "/a/" and "\b" give "/a/b". With an empty folder
// the name comes back unchanged, leading slashes included.
QString Join(const QString& folder, const QString& name) {
  if (folder.isEmpty())
    return name;
  qsizetype skip = 0;
  while (skip < name.size() && (name[skip] == '/' || name[skip] == '\\'))
    ++skip;
  const bool slash = folder.endsWith('/') || folder.endsWith('\\');
  return slash ? folder + name.mid(skip) : folder + '/' + name.mid(skip);
}

QString ProgramPath(const QString& relative) {
  return Join(ProgramDir(), QString(relative).replace('\\', '/'));
}

QString ResourcePath(const QString& relative) {
  return Join(ResourceDir(), QString(relative).replace('\\', '/'));
}

QString FindFile(const QString& relative) {
  const QString own = ProgramPath(relative);
  if (QFileInfo::exists(own))
    return own;
  const QString shipped = ResourcePath(relative);
  // When neither file exists the result is the path in the program folder, so callers must still
  // expect a missing file.
  return QFileInfo::exists(shipped) ? shipped : own;
}

// Maps an old absolute path into the program folder: "C:\Data\..\Plans" loses its drive and
// leading slash, then its "..", and ends as "Data/Plans/" below that folder. The ".." is dropped,
// not resolved, so "Data" remains.
QString LegacyFolder(const QString& windowsPath) {
  QString p = windowsPath;
  p.replace('\\', '/');
  if (p.size() >= 2 && p[1] == ':')
    p = p.mid(2);
  while (p.startsWith('/'))
    p.remove(0, 1);
  // No ".." may lead out of the program folder.
  QStringList parts;
  for (const QString& part : p.split('/', Qt::SkipEmptyParts))
    if (part != "." && part != "..")
      parts << part;
  return withSlash(Join(ProgramDir(), parts.join('/')));
}

void SeedProgramDir() {
  const QString seed = ResourcePath("home");
  // If there is no seed folder the iterator finds nothing and the function does nothing.
  QDirIterator it(seed, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString to = ProgramPath(QDir(seed).relativeFilePath(from));
    // A file that is already there is kept, so seeding at each start does not undo the user's
    // changes.
    if (QFileInfo::exists(to))
      continue;
    QDir().mkpath(QFileInfo(to).absolutePath());
    // The copy takes over the source's permissions, and shipped files may be read-only; this makes
    // it writable, for its owner alone.
    if (QFile::copy(from, to))
      QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  }
}

} // namespace Folders
