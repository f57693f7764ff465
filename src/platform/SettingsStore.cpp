/*
 * Keeps settings in one INI file, opened anew for each access. Public calls build a key,
 * "Registry/..." or "Profile/...", and go through value or setValue to withSettings, which takes
 * the lock, finds the path, makes the folder and the private file, and runs the operation on a
 * short-lived QSettings. AdoptEarlierFile bypasses QSettings and copies bytes, so it has to come
 * before the first access, which would already create the file.
 */
#include "platform/SettingsStore.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards storeFile and each access to the file. It is not recursive: code that holds it must call
// currentFile(), as file() would lock again.
std::mutex storeMutex;
QString storeFile;

// Unless a file was named, the store follows the program folder, so two programs with two homes
// never share a setting. Before there is a program folder there is no store.
QString currentFile() {
  if (!storeFile.isEmpty())
    return storeFile;
  const QString home = Folders::ProgramDir();
  return home.isEmpty() ? QString() : Folders::Join(home, "settings.ini");
}

QString profileKey(const QString& section, const QString& entry) {
  return "Profile/" + section + "/" + entry;
}

// The store holds the remembered-login token: only its owner may read it. QSettings replaces the
// file keeping the mode of the one it replaces, so the file is made (or mended) 0600 first.
void keepPrivate(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // O_NOFOLLOW refuses a symbolic link as the file itself. A failed open is passed over here, and
  // QSettings then meets the path as it is.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    // The mode given to open counts only for a new file. An existing one with group or other bits
    // is mended: 0644 & 077 is 044, so it becomes 0600.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
      ::fchmod(fd, 0600);
    ::close(fd);
  }
}

// Runs f on the store's QSettings under the store's lock; without a store, answers fallback.
template <class F, class R> R withSettings(F&& f, R fallback) {
  std::lock_guard lock(storeMutex);
  const QString path = currentFile();
  if (path.isEmpty())
    return fallback;
  const QString folder = QFileInfo(path).absolutePath();
  // mkdir makes just the last folder, with mode 0700; mkpath steps in when parents are missing
  // too.
  if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
    QDir().mkpath(folder);
  keepPrivate(path);
  // Must stay after keepPrivate, so that the file already has its mode when settings are written.
  // It is destroyed before the lock is released, so pending changes are written under the lock.
  QSettings settings(path, QSettings::IniFormat);
  return f(settings);
}

} // namespace

QString SettingsStore::file() {
  std::lock_guard lock(storeMutex);
  return currentFile();
}

void SettingsStore::setFile(const QString& path) {
  std::lock_guard lock(storeMutex);
  storeFile = path;
}

bool SettingsStore::AdoptEarlierFile(const QString& earlier) {
  std::lock_guard lock(storeMutex);
  const QString path = currentFile();
  QFile from(earlier);
  // A store that already exists wins over the earlier file, which is only read and stays where it
  // is.
  if (path.isEmpty() || QFileInfo::exists(path) || !QFileInfo(earlier).isFile() ||
      !from.open(QIODevice::ReadOnly))
    return false;
  const QByteArray data = from.readAll();
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL settles a race with another process: if the file has appeared since the check, this
  // fails and leaves that file alone.
  const int fd =
      ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  QFile to;
  // AutoCloseHandle gives the descriptor to the QFile. The flush belongs to the test because write
  // may only have filled a buffer, and a full disk would show up there.
  const bool written = to.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                       to.write(data) == data.size() && to.flush();
  to.close();
  if (!written)
    ::unlink(name.constData()); // a half copy would pass for the store
  return written;
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) {
  return withSettings([&](QSettings& s) { return s.value(key, defaultValue); }, defaultValue);
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
  withSettings(
      [&](QSettings& s) {
        s.setValue(key, value);
        // Writes the change out at once. The 0 returned below only gives withSettings a result
        // type.
        s.sync();
        return 0;
      },
      0);
}

bool SettingsStore::contains(const QString& key) {
  return withSettings([&](QSettings& s) { return s.contains(key); }, false);
}

void SettingsStore::remove(const QString& key) {
  withSettings(
      [&](QSettings& s) {
        s.remove(key);
        s.sync();
        return 0;
      },
      0);
}

QString SettingsStore::registryKey(const QString& keyPath, const QString& valueName) {
  // Backslashes become the group separator of QSettings and trailing ones are dropped:
  // "Software\App\" with "LANG" gives "Registry/Software/App/LANG".
  QString path = keyPath;
  path.replace('\\', '/');
  while (path.endsWith('/'))
    path.chop(1);
  return "Registry/" + path + "/" + valueName;
}

bool SettingsStore::RegQueryString(const QString& keyPath, const QString& valueName, QString* out) {
  // Without a default a missing key reads as an invalid QVariant, which tells it apart from a
  // stored empty text. In that case out is left unchanged.
  const QVariant v = value(registryKey(keyPath, valueName));
  if (!v.isValid())
    return false;
  if (out)
    *out = v.toString();
  return true;
}

void SettingsStore::RegSetString(const QString& keyPath, const QString& valueName,
                                 const QString& text) {
  setValue(registryKey(keyPath, valueName), text);
}

int SettingsStore::GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
  bool ok = false;
  // A missing entry and a text that is no number both fail the conversion and give the default.
  const int v = value(profileKey(section, entry)).toInt(&ok);
  return ok ? v : defaultValue;
}

QString SettingsStore::GetProfileString(const QString& section, const QString& entry,
                                        const QString& defaultValue) {
  return value(profileKey(section, entry), defaultValue).toString();
}

bool SettingsStore::GetProfileBinary(const QString& section, const QString& entry,
                                     QByteArray* out) {
  // As in RegQueryString, false means that there is no entry; a stored empty array answers true.
  const QVariant v = value(profileKey(section, entry));
  if (!v.isValid())
    return false;
  if (out)
    *out = v.toByteArray();
  return true;
}

void SettingsStore::WriteProfileInt(const QString& section, const QString& entry, int v) {
  setValue(profileKey(section, entry), v);
}

void SettingsStore::WriteProfileString(const QString& section, const QString& entry,
                                       const QString& v) {
  setValue(profileKey(section, entry), v);
}

void SettingsStore::WriteProfileBinary(const QString& section, const QString& entry,
                                       const QByteArray& v) {
  setValue(profileKey(section, entry), v);
}
