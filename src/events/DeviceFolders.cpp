#include "events/DeviceFolders.h"

#include "events/DiskRules.h"
#include "events/DiskServer.h"
#include "events/RecordNames.h"
#include "foundation/DebugTrace.h"
#include "foundation/RecordingFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

MovedFilesSink& MovedFiles() {
  static MovedFilesSink sink;
  return sink;
}

// Renames from to to, never over something that is there: false when to is taken.
bool RenameFree(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system that cannot refuse in the rename: a second name, then the first goes.
  return QFileInfo(from).isFile() && ::link(source.constData(), target.constData()) == 0 &&
         ::unlink(source.constData()) == 0;
}

// A record file keeps the form of its name: its sequence is the one chosen anew.
QString UnsequencedName(const QString& path) {
  const QFileInfo info(path);
  QTime start;
  int sequence = 0;
  if (!ReadRecordFileName(info.fileName(), &start, &sequence) || sequence == 0)
    return path;
  return info.path() + u'/' + start.toString(QStringLiteral("HH_mm_ss")) + u'.' + info.suffix();
}

// Moves the file to its name in to, or to the first free sequenced name beside it; the name it
// has now, or empty when it stayed.
QString MoveFileFree(const QString& from, const QString& wanted) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const QString free =
        QFileInfo::exists(wanted)
            ? FreeRecordFileName(UnsequencedName(wanted),
                                 [](const QString& name) { return QFileInfo::exists(name); })
            : wanted;
    if (free.isEmpty())
      return {};
    if (RenameFree(from, free))
      return free;
    if (errno != EEXIST && errno != ENOTEMPTY)
      return {};
  }
  return {};
}

bool HoldsFiles(const QString& folder) {
  return QDirIterator(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext();
}

// Takes a folder that holds files out of the way: renamed to the first free "<folder>.kept-N"; that
// name, or empty when it could not move.
QString MoveAside(const QString& folder) {
  for (int n = 1; n < 1000; ++n) {
    const QString aside = folder + QStringLiteral(".kept-") + QString::number(n);
    if (QFileInfo::exists(aside))
      continue;
    if (RenameFree(folder, aside))
      return aside;
    if (errno != EEXIST && errno != ENOTEMPTY)
      return {};
  }
  return {};
}

// The files below a folder.
QStringList FilesBelow(const QString& folder) {
  QStringList files;
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       it.hasNext();)
    files << it.next();
  return files;
}

} // namespace

QString DeviceFolderWithFiles(
    const QStringList& parents, const QString& name,
    const std::function<bool(const QString& folder, const QStringList& files)>& own) {
  const QString folder = DeviceFolderName(name);
  if (folder.isEmpty())
    return {};
  for (const QString& parent : parents) {
    if (const QString path = parent + u'/' + folder;
        HoldsFiles(path) && !(own && own(path, FilesBelow(path))))
      return path;
  }
  return {};
}

bool RecordedOnlyBy(const QString& place, const QString& folder, const QStringList& files,
                    const QStringList& rows) {
  // "Operation Name (host_port): /folder/file": the place is in the brackets before the file.
  const QString before = QStringLiteral("): ") + folder + u'/';
  const QString ownPlace = u'(' + place + before;
  QStringList named;
  for (const QString& row : rows) {
    const qsizetype at = row.indexOf(before);
    const qsizetype open = at < 0 ? -1 : row.lastIndexOf(u'(', at);
    if (open < 0)
      continue;
    if (QStringView(row).mid(open, ownPlace.size()) != ownPlace)
      return false;
    named << row.mid(at + 3);
  }
  // A stop row names its cause behind the file.
  const auto namedFile = [&named](const QString& file) {
    return std::any_of(named.begin(), named.end(), [&file](const QString& text) {
      return text == file || text.startsWith(file + u' ');
    });
  };
  return !files.isEmpty() && std::all_of(files.begin(), files.end(), namedFile);
}

QStringList DeviceFolderParents(const RECORD_CONFIG& options, const QString& pictureFolder) {
  RECORD_CONFIG disks = options;
  if (std::all_of(disks.Disk.begin(), disks.Disk.end(),
                  [](const QString& d) { return d.isEmpty(); }))
    disks.Disk[0] = DefaultRecordingFolder(); // where the recordings go then
  QStringList parents;
  for (int kind : {1, 2})
    for (const QString& root : TDiskServer::RecordRoots(disks, kind))
      parents << QDir::cleanPath(root);
  if (!pictureFolder.isEmpty())
    parents << QDir::cleanPath(pictureFolder);
  parents.removeDuplicates();
  return parents;
}

QStringList AbsentRecordDisks(const RECORD_CONFIG& options) {
  QStringList absent;
  for (const QString& disk : options.Disk)
    if (!disk.isEmpty() && !QFileInfo(disk).isDir())
      absent << disk;
  return absent;
}

bool MergeFolder(const QString& from, const QString& to, QStringList* kept,
                 std::map<QString, QString>* renamed) {
  if (!QFileInfo::exists(to) && RenameFree(from, to))
    return true; // one step, on one file system
  if (!QFileInfo(to).isDir() && !QDir().mkpath(to)) {
    kept->append(from);
    return false;
  }
  bool whole = true;
  const QFileInfoList entries =
      QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    const QString target = to + u'/' + entry.fileName();
    const bool folder = entry.isDir() && !entry.isSymLink();
    if (folder && (QFileInfo(target).isDir() || !QFileInfo::exists(target))) {
      whole = MergeFolder(entry.filePath(), target, kept, renamed) && whole;
      continue;
    }
    const QString now = MoveFileFree(entry.filePath(), target);
    if (now.isEmpty()) {
      kept->append(entry.filePath());
      whole = false;
    } else if (renamed && now != target) {
      (*renamed)[entry.filePath()] = now;
    }
  }
  return QDir().rmdir(from) && whole;
}

void SetMovedFilesSink(MovedFilesSink sink) { MovedFiles() = std::move(sink); }

QStringList MoveDeviceFolders(const QStringList& parents, const QString& oldName,
                              const QString& newName, std::map<QString, QString>* renamed,
                              std::map<QString, QString>* apart) {
  QStringList kept;
  const QString from = DeviceFolderName(oldName), to = DeviceFolderName(newName);
  if (from.isEmpty() || to.isEmpty() || from == to)
    return kept;
  // Told in the order they happened: a path the other device's file left is taken by this one's.
  std::map<QString, QString> sequenced, movedAside, moved;
  for (const QString& parent : parents) {
    const QString source = parent + u'/' + from, target = parent + u'/' + to;
    if (!QFileInfo(source).isDir())
      continue;
    if (HoldsFiles(target)) {
      const QStringList others = FilesBelow(target);
      const QString aside = MoveAside(target);
      if (aside.isEmpty()) { // never merged: the device's own stay under the old name
        kept << source;
        continue;
      }
      for (const QString& file : others)
        movedAside[file] = aside + file.mid(target.size());
      DebugTrace(u"%s held files of another device: moved to %s\n", target, aside);
      if (apart)
        (*apart)[target] = aside;
    }
    const QStringList files = FilesBelow(source);
    MergeFolder(source, target, &kept, &sequenced);
    for (const QString& file : files)
      if (!QFileInfo::exists(file)) {
        const auto other = sequenced.find(file);
        moved[file] = other != sequenced.end() ? other->second : target + file.mid(source.size());
      }
  }
  if (renamed)
    renamed->insert(sequenced.begin(), sequenced.end());
  for (const auto* told : {&movedAside, &moved})
    if (!told->empty() && MovedFiles())
      MovedFiles()(*told);
  return kept;
}
