#include "users/ConfigArchive.h"

#include "foundation/AtomicWrite.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr uLong kMadeByUnix = 3u << 8;
constexpr uLong kTypeMask = 0170000;
constexpr uLong kRegular = 0100000;
constexpr uLong kDirectory = 0040000;

// The reasons of a refusal, in the operator's language: a damaged or cut archive reads alike
// whichever of its parts gave way.
QString Damaged() { return LAN_TEXT(13851).Text(); }
QString NotAnArchive() { return LAN_TEXT(13850).Text(); }
QString TooLarge() { return LAN_TEXT(13853).Text(); }
QString LeavesItsFolder(const QString& entry) { return LAN_TEXT(13854, {entry}).Text(); }
QString CannotCreate(const QString& path) {
  return LAN_TEXT(13860, {path}, WriteProblem(path)).Text();
}

ImportChecker& Checker() {
  static ImportChecker checker;
  return checker;
}

// The files an export writes, below the configuration folder.
bool IsExpectedFile(const QStringList& parts) {
  if (parts.size() == 2)
    return parts[1].compare(QLatin1String("Systemcfg.xml"), Qt::CaseInsensitive) == 0 ||
           parts[1].compare(QLatin1String("SoftData.ini"), Qt::CaseInsensitive) == 0;
  static const QRegularExpression picture(QStringLiteral(R"(^[^/]+\.(bmp|jpg|jpeg|png)$)"),
                                          QRegularExpression::CaseInsensitiveOption);
  return parts.size() == 3 && parts[1].compare(QLatin1String("Map"), Qt::CaseInsensitive) == 0 &&
         picture.match(parts[2]).hasMatch();
}

// The names the program looks for, whatever the letter case in the archive.
QString CanonicalName(const QStringList& parts, bool folder) {
  QStringList out{QString::fromLatin1(kConfigFolderName)};
  if (parts.size() >= 2) {
    if (parts.size() == 3 || (folder && parts.size() == 2))
      out << QStringLiteral("Map");
    else if (parts[1].compare(QLatin1String("Systemcfg.xml"), Qt::CaseInsensitive) == 0)
      out << QStringLiteral("Systemcfg.xml");
    else
      out << QStringLiteral("SoftData.ini");
  }
  if (parts.size() == 3)
    out << parts[2];
  return out.join(u'/') + (folder ? QStringLiteral("/") : QString());
}

struct UnzCloser {
  void operator()(void* f) const { unzClose(f); }
};
using UnzipHandle = std::unique_ptr<void, UnzCloser>;

// Copies the current entry into the file, refusing more bytes than allowed.
QString ExtractEntry(unzFile zip, const QString& path, qint64 allowed, qint64* written) {
  if (unzOpenCurrentFile(zip) != UNZ_OK)
    return Damaged();
  QFile out(path);
  const auto cannotWrite = [&] {
    return LAN_TEXT(13708, {path, WriteProblem(path, out.errorString())}).Text();
  };
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    unzCloseCurrentFile(zip);
    return cannotWrite();
  }
  char buffer[1 << 16];
  QString problem;
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
    if (n < 0) {
      problem = Damaged();
      break;
    }
    if (n == 0)
      break;
    *written += n;
    if (*written > allowed) {
      problem = TooLarge();
      break;
    }
    if (out.write(buffer, n) != n) {
      problem = cannotWrite();
      break;
    }
  }
  if (problem.isEmpty() && !out.flush()) // what waited in the buffer meets a full disk here
    problem = cannotWrite();
  // The CRC is checked at the close of an entry that was read to its end.
  if (unzCloseCurrentFile(zip) != UNZ_OK && problem.isEmpty())
    problem = Damaged();
  return problem;
}

// One entry of the archive as its central directory lists it, checked.
struct ListedEntry {
  QString name; // normalised; a folder ends with '/'
  qint64 size = 0;
};

// Every check that needs no unpacking: the entry count, each name and kind, doubles, the sizes
// the archive declares against the limits, and that a configuration is there at all. The entries
// in archive order, or *problem.
std::vector<ListedEntry> ListEntries(unzFile zip, const ArchiveLimits& limits, QString* problem) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    *problem = NotAnArchive();
    return {};
  }
  if (global.number_entry > ZPOS64_T(limits.maxEntries)) {
    *problem = LAN_TEXT(13852, {QString::number(limits.maxEntries)}).Text();
    return {};
  }
  std::vector<ListedEntry> entries;
  QSet<QString> seen;
  qint64 total = 0;
  bool configuration = false;
  int status = unzGoToFirstFile(zip);
  for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name) {
      *problem = Damaged();
      return {};
    }
    const QByteArray rawName(name, int(info.size_filename));
    const uLong type = (info.external_fa >> 16) & kTypeMask;
    const bool unixEntry = (info.version >> 8) == 3;
    const bool special = unixEntry && type != 0 && type != kRegular && type != kDirectory;
    if (rawName.contains('\0')) {
      *problem = Damaged();
      return {};
    }
    ListedEntry entry;
    *problem = ImportEntryProblem(QString::fromUtf8(rawName), special, &entry.name);
    if (!problem->isEmpty())
      return {};
    if (seen.contains(entry.name.toLower())) {
      *problem = LAN_TEXT(13857, {entry.name}).Text();
      return {};
    }
    seen.insert(entry.name.toLower());
    entry.size = qint64(info.uncompressed_size);
    const bool settings = entry.name.endsWith(QLatin1String("/Systemcfg.xml"));
    configuration =
        configuration || settings || entry.name.endsWith(QLatin1String("/SoftData.ini"));
    total += entry.size;
    if (entry.size < 0 || entry.size > (settings ? limits.maxSettingsBytes : limits.maxFileBytes) ||
        total > limits.maxTotalBytes) {
      *problem = TooLarge();
      return {};
    }
    entries.push_back(entry);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE)
    *problem = Damaged();
  else if (!configuration)
    *problem = NotAnArchive();
  return problem->isEmpty() ? entries : std::vector<ListedEntry>();
}

// The disk must hold what the archive declares with room to spare, so that staging it never
// fills the program disk under the program's other writes.
QString RoomProblem(const std::vector<ListedEntry>& entries, const QString& staging) {
  constexpr qint64 kPerEntry = 4096;            // a block an entry may take beyond its bytes
  constexpr qint64 kKeepFree = qint64(1) << 20; // for the settings, the logs, the database
  qint64 needed = kKeepFree;
  for (const ListedEntry& entry : entries)
    needed += entry.size + kPerEntry;
  const qint64 free = QStorageInfo(staging).bytesAvailable();
  if (free < 0 || free >= needed)
    return {};
  return LAN_TEXT(13859, {QString::number((needed - kKeepFree + 1023) / 1024),
                          QString::number(free / 1024)})
      .Text();
}

QString ExtractAll(const QString& archive, const QString& staging, const ArchiveLimits& limits) {
  UnzipHandle zip(unzOpen64(QFile::encodeName(archive).constData()));
  if (!zip)
    return NotAnArchive();
  QString problem;
  const std::vector<ListedEntry> entries = ListEntries(zip.get(), limits, &problem);
  if (!problem.isEmpty())
    return problem;
  if (const QString room = RoomProblem(entries, staging); !room.isEmpty())
    return room;
  int status = unzGoToFirstFile(zip.get());
  for (const ListedEntry& entry : entries) {
    if (status != UNZ_OK)
      return Damaged();
    const QString target = staging + u'/' + entry.name;
    if (entry.name.endsWith(u'/')) {
      if (!QDir().mkpath(target))
        return CannotCreate(target);
    } else {
      if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return CannotCreate(QFileInfo(target).absolutePath());
      // An entry holds no more than it declares, which the limits allowed.
      qint64 written = 0;
      if (const QString e = ExtractEntry(zip.get(), target, entry.size, &written); !e.isEmpty())
        return e;
    }
    status = unzGoToNextFile(zip.get());
  }
  return {};
}

// minizip's file functions over the device the replace writes: every byte of the archive goes
// where the replace counts it. The archive is made new, never read back.
voidpf ZCALLBACK OpenDevice(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadDevice(voidpf, voidpf, void*, uLong) { return 0; }
uLong ZCALLBACK WriteDevice(voidpf, voidpf stream, const void* data, uLong size) {
  const qint64 written =
      static_cast<QIODevice*>(stream)->write(static_cast<const char*>(data), qint64(size));
  return written < 0 ? 0 : uLong(written);
}
ZPOS64_T ZCALLBACK TellDevice(voidpf, voidpf stream) {
  return ZPOS64_T(static_cast<QIODevice*>(stream)->pos());
}
long ZCALLBACK SeekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* device = static_cast<QIODevice*>(stream);
  const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? device->pos()
                      : origin == ZLIB_FILEFUNC_SEEK_END ? device->size()
                                                         : 0;
  return device->seek(base + qint64(offset)) ? 0 : -1;
}
int ZCALLBACK CloseDevice(voidpf, voidpf) { return 0; }
int ZCALLBACK DeviceError(voidpf, voidpf) { return 0; } // a failed write answers short

zlib_filefunc64_def DeviceFileFunctions(QIODevice* device) {
  return {OpenDevice, ReadDevice,  WriteDevice, TellDevice,
          SeekDevice, CloseDevice, DeviceError, device};
}

bool AddFile(zipFile zip, const QString& path, const QString& entryName) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    return false;
  zip_fileinfo info{};
  const QDateTime modified = QFileInfo(path).lastModified();
  info.tmz_date = {uInt(modified.time().second()),    uInt(modified.time().minute()),
                   uInt(modified.time().hour()),      uInt(modified.date().day()),
                   uInt(modified.date().month() - 1), uInt(modified.date().year())};
  // Unpacked on this system the files are again readable by their owner only.
  info.external_fa = (kRegular | 0600) << 16;
  const QByteArray name = entryName.toUtf8();
  if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 1 << 11, 1) != ZIP_OK)
    return false;
  bool ok = true;
  while (ok && !in.atEnd()) {
    const QByteArray chunk = in.read(1 << 16);
    ok = !chunk.isEmpty() &&
         zipWriteInFileInZip(zip, chunk.constData(), uInt(chunk.size())) == ZIP_OK;
  }
  return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

} // namespace

QString ImportEntryProblem(const QString& name, bool special, QString* normalised) {
  const QString shown = name.left(80);
  if (special)
    return LAN_TEXT(13855, {shown}).Text();
  QString path = name;
  path.replace(u'\\', u'/');
  if (path.isEmpty() || path.contains(QChar(0)))
    return Damaged();
  // An absolute name and a drive letter leave the folder as ".." does.
  if (path.startsWith(u'/') || (path.size() >= 2 && path[1] == u':'))
    return LeavesItsFolder(shown);
  const bool folder = path.endsWith(u'/');
  if (folder)
    path.chop(1);
  const QStringList parts = path.split(u'/');
  for (const QString& part : parts)
    if (part.isEmpty() || part == u'.' || part == QLatin1String(".."))
      return LeavesItsFolder(shown);
  const bool expected =
      parts[0] == QLatin1String(kConfigFolderName) &&
      (folder
           ? parts.size() == 1 || (parts.size() == 2 &&
                                   parts[1].compare(QLatin1String("Map"), Qt::CaseInsensitive) == 0)
           : IsExpectedFile(parts));
  if (!expected)
    return LAN_TEXT(13856, {shown}).Text();
  if (normalised)
    *normalised = CanonicalName(parts, folder);
  return {};
}

int zipDir(const QString& folder, const QString& archive, QString* reason) {
  const QString base = QFileInfo(folder).fileName();
  QString error;
  // Owner-only from the first byte: the archive holds every password.
  const bool ok = ReplaceFileWhole(
      archive,
      [&](QIODevice& out, QString* why) {
        zlib_filefunc64_def device = DeviceFileFunctions(&out);
        zipFile zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &device);
        if (!zip) {
          *why = WriteProblem(archive, GetLanText(13720));
          return false;
        }
        bool added = true;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (added && it.hasNext()) {
          const QString file = it.next();
          if (it.fileInfo().isSymLink())
            continue;
          added = AddFile(zip, file, base + u'/' + QDir(folder).relativeFilePath(file));
        }
        // Buffered bytes meet a full disk at the close: the reason is taken while they are there.
        const bool closed = zipClose(zip, nullptr) == ZIP_OK;
        if (!added || !closed)
          *why = WriteProblem(archive, GetLanText(13720));
        return added && closed;
      },
      &error, 0600);
  if (!ok) {
    DebugTrace(u"Export to %s failed: %s\n", archive, error);
    if (reason)
      *reason = error;
  }
  return ok ? 1 : 0;
}

QString ConfigWorkFolderTemplate(const QString& programDir, const char* kind) {
  return QDir(programDir)
      .filePath(QString::fromLatin1(kConfigFolderName) + u'.' + QLatin1String(kind) +
                QStringLiteral("-XXXXXX"));
}

int RemoveUnfinishedConfigWork(const QString& programDir) {
  int removed = 0;
  const QDir dir(programDir);
  for (const char* kind : {"staging", "export"}) {
    const QString pattern = QString::fromLatin1(kConfigFolderName) + u'.' + QLatin1String(kind) +
                            QStringLiteral("-??????");
    for (const QFileInfo& left : dir.entryInfoList(
             {pattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
      if (QDir(left.filePath()).removeRecursively()) {
        DebugTrace(u"Removed the unfinished %s\n", left.filePath());
        ++removed;
      }
    }
  }
  return removed;
}

ImportChecker SetImportChecker(ImportChecker checker) {
  return std::exchange(Checker(), std::move(checker));
}

int UnzipDir(const QString& archive, const QString& programDir, QString* reason,
             const ArchiveLimits& limits) {
  const QString program = QDir(programDir).absolutePath();
  const QString name = QString::fromLatin1(kConfigFolderName);
  QTemporaryDir staging(ConfigWorkFolderTemplate(program, "staging"));
  QString problem;
  if (!staging.isValid())
    problem = LAN_TEXT(13860, {ConfigWorkFolderTemplate(program, "staging")},
                       WriteProblem(program, staging.errorString()))
                  .Text();
  if (problem.isEmpty())
    problem = ExtractAll(archive, staging.path(), limits);
  const QString unpacked = staging.path() + u'/' + name;
  if (problem.isEmpty())
    problem = Checker() ? Checker()(unpacked)
                        : LAN_TEXT(13861, {}, QStringLiteral("no import checks")).Text();
  const QString target = program + u'/' + name;
  if (problem.isEmpty()) {
    // An earlier import that no start has taken yet gives way to this one.
    const QFileInfo waiting(target);
    if (waiting.isSymLink() || waiting.isFile())
      QFile::remove(target);
    else if (waiting.isDir())
      QDir(target).removeRecursively();
    if (!QDir().rename(unpacked, target))
      problem = CannotCreate(target);
  }
  if (!problem.isEmpty()) {
    DebugTrace(u"Import of %s refused: %s\n", archive, problem);
    if (reason)
      *reason = problem;
    return 0;
  }
  return 1;
}
