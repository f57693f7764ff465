#include "support/Invariants.h"

#include "device/DeviceTypes.h"
#include "foundation/DbHelpers.h"
#include "foundation/FileSystem.h"
#include "foundation/RecordingFolders.h"
#include "foundation/TypedName.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/Folders.h"
#include "support/LedgerRows.h"
#include "support/TestPaths.h"

#include "ServingDevices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// The program's own defaults for the database file and its key (the key's setting may change it).
constexpr char kDatabaseFile[] = "SoftData.ini";
constexpr char kDatabaseKeySetting[] = "Database/Password";
constexpr char kDatabaseKeyDefault[] = "qvpe7415";
constexpr char kTreeFixtureKey[] = "test";
// The problems printed of one kind; a folder of many files may give thousands.
constexpr qsizetype kShownProblems = 30;

QString Lines(const QStringList& problems) {
  QStringList shown = problems.mid(0, kShownProblems);
  if (problems.size() > kShownProblems)
    shown << QString("... and %1 more").arg(problems.size() - kShownProblems);
  return shown.join("\n  ");
}

QString Slashed(QString dir) { return dir.endsWith('/') ? dir : dir + '/'; }

// The connection a whole check shares, so that the key is derived once for all its invariants.
thread_local std::shared_ptr<db::Connection> sharedConnection;

std::shared_ptr<db::Connection> OpenDatabase(const QString& home) {
  const QString path = Slashed(home) + kDatabaseFile;
  if (!QFileInfo::exists(path))
    return nullptr;
  if (sharedConnection && QDir::cleanPath(sharedConnection->Path()) == QDir::cleanPath(path))
    return sharedConnection;
  // The program's own connection while it runs; else the key of the folder's settings, or the key
  // the tree fixtures build their databases with.
  if (const auto app = AppConnection();
      app && QDir::cleanPath(app->Path()) == QDir::cleanPath(path))
    return app;
  const QSettings settings(Slashed(home) + "settings.ini", QSettings::IniFormat);
  const QByteArray key =
      settings.value(kDatabaseKeySetting, QString(kDatabaseKeyDefault)).toString().toUtf8();
  for (const QByteArray& candidate : {key, QByteArray(kTreeFixtureKey)})
    if (auto db = db::Connection::Open(path, candidate, db::OpenMode::Existing))
      return db;
  return nullptr;
}

using Row = QMap<QString, QVariant>;
QList<Row> Rows(db::Connection& db, const QString& sql, const QVariantList& params = {}) {
  QList<Row> rows;
  for (db::Recordset rs = db.Query(sql, params); !rs.IsEOF(); rs.MoveNext()) {
    Row row;
    for (const QString& name : rs.FieldNames())
      row[name] = rs.Field(name);
    rows << row;
  }
  return rows;
}
QString RowText(const Row& row) {
  QStringList fields;
  for (auto it = row.begin(); it != row.end(); ++it)
    fields << it.key() + "=" + it.value().toString();
  return fields.join(',');
}
QSet<int> Ids(db::Connection& db, const QString& sql) {
  QSet<int> ids;
  for (const Row& row : Rows(db, sql))
    ids.insert(row.first().toInt());
  return ids;
}

template <size_t N> bool StartsWithOperation(const QString& detail, const int (&codes)[N]) {
  for (int code : codes)
    for (const QString& text : OperationTextsOf(code))
      if (!text.isEmpty() && detail.startsWith(text))
        return true;
  return false;
}

// A record file: <record folder>/YYYY_MM_DD/P_NN/HH_MM_SS[_NN].<extension>.
const QRegularExpression& RecordFileTail() {
  static const QRegularExpression tail(
      R"(\d{4}_\d{2}_\d{2}/P_\d+/\d{2}_\d{2}_\d{2}(?:_\d{2})?\.[A-Za-z0-9]+)");
  return tail;
}

// The folders records are written to: the program folder's own, the settings' and the disks of
// the recording configuration.
QStringList RecordRoots(const QString& home) {
  QStringList roots{Slashed(home)};
  const QSettings settings(Slashed(home) + "settings.ini", QSettings::IniFormat);
  roots << settings.value(kRecordingFoldersKey).toStringList();
  QFile config(Slashed(home) + "Systemcfg.xml");
  if (config.open(QIODevice::ReadOnly)) {
    static const QRegularExpression disk(R"(<Disk>([^<]*)</Disk>)");
    for (auto it = disk.globalMatch(QString::fromUtf8(config.readAll())); it.hasNext();)
      roots << it.next().captured(1).split(QRegularExpression("[;|,]"));
  }
  QStringList kept;
  for (const QString& root : roots)
    if (!root.trimmed().isEmpty() && QFileInfo(root.trimmed()).isDir())
      kept << QDir(root.trimmed()).canonicalPath();
  kept.removeDuplicates();
  return kept;
}

QStringList RecordFiles(const QStringList& roots) {
  static const QRegularExpression whole("/" + RecordFileTail().pattern() + "$");
  QStringList files;
  for (const QString& root : roots)
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString file = it.next();
      // An empty file is a start that never wrote; the disk server takes such files away.
      if (whole.match(file).hasMatch() && QFileInfo(file).size() > 0)
        files << file;
    }
  files.removeDuplicates();
  return files;
}

// The host a device's address reaches and the port: an address may be a bare address, a host
// name or a service address (a URL with its own port).
QString CameraKey(int type, const QString& address, int port) {
  QString host = address.trimmed();
  int reached = port;
  if (host.contains("://")) {
    const QUrl url(host);
    host = url.host();
    reached = url.port(port);
  }
  host = host.toLower();
  if (host == "localhost")
    host = "127.0.0.1";
  return QString("%1|%2|%3").arg(type).arg(host).arg(reached);
}

// Whether the text names the device: its name stands alone, not inside a longer word.
bool Mentions(const QString& text, const QString& name) {
  if (name.trimmed().isEmpty())
    return false;
  for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
    const qsizetype end = at + name.size();
    const bool before = at == 0 || !text[at - 1].isLetterOrNumber();
    const bool after = end >= text.size() || !text[end].isLetterOrNumber();
    if (before && after)
      return true;
  }
  return false;
}
// The text with the names of what the user is given taken out, longest first, so that a hidden
// "Gate" is not found inside a given "Gate 2".
QString WithoutNames(QString text, QStringList names) {
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& name : names)
    if (!name.trimmed().isEmpty())
      text.replace(name, QString(name.size(), QChar(0x2022)));
  return text;
}

struct GIVEN {
  QSet<int> devices, areas, channels;
  QStringList givenNames, hiddenNames;
};
GIVEN GivenTo(db::Connection& db, int userId) {
  GIVEN given;
  for (const Row& row :
       Rows(db, "SELECT DevType, DevID FROM DeviceAssignInfo where UserID = ?", {userId})) {
    const int type = row.value("DevType").toInt(), id = row.value("DevID").toInt();
    if (type == DEVTYPE_AREA)
      given.areas.insert(id);
    else if (type == DEVTYPE_CHANNEL)
      given.channels.insert(id);
    else
      given.devices.insert(id);
  }
  for (const Row& row : Rows(db, "SELECT DevID, ServerName FROM DevMng"))
    (given.devices.contains(row.value("DevID").toInt()) ? given.givenNames : given.hiddenNames)
        << row.value("ServerName").toString();
  return given;
}

// The rows of the log and alarm views the user reads (his own id) that name a device hidden
// from him.
QStringList ViewRowsNamingHidden(db::Connection& db, int userId, const GIVEN& given,
                                 const QString& userName) {
  QStringList problems;
  for (const char* table : {"Log", "Alarm"})
    for (const Row& row :
         Rows(db, QString("SELECT ID, DETAIL FROM [%1] where UserID = ?").arg(table), {userId})) {
      const QString detail = WithoutNames(row.value("DETAIL").toString(), given.givenNames);
      for (const QString& hidden : given.hiddenNames)
        if (Mentions(detail, hidden))
          problems << QString("%1 row %2 under %3 names \"%4\", not given to him: %5")
                          .arg(table)
                          .arg(row.value("ID").toInt())
                          .arg(userName, hidden, row.value("DETAIL").toString());
    }
  return problems;
}

std::mutex& NoticeMutex() {
  static std::mutex mutex;
  return mutex;
}
QList<ShownNotice>& Notices() {
  static QList<ShownNotice> notices;
  return notices;
}

struct TEST_MARKS {
  QList<KnownFault> known;
  QSet<QString> planted; // record files the test wrote itself
};
// What the running test ran, and whether a folder of it was checked.
struct TEST_RUNS {
  bool program = false;
  std::uint64_t devicesBefore = 0; // the devsim devices started before the test
  bool checked = false;
};
std::mutex& MarksMutex() {
  static std::mutex mutex;
  return mutex;
}
TEST_MARKS& Marks() {
  static TEST_MARKS marks;
  return marks;
}
TEST_RUNS& Runs() {
  static TEST_RUNS runs;
  return runs;
}
bool RunsProgramOrDevice() {
  return Runs().program || devsim::DevicesServing() > 0 ||
         devsim::DevicesStarted() > Runs().devicesBefore;
}

} // namespace

SharedDatabase::SharedDatabase(const QString& home) {
  if (!sharedConnection)
    sharedConnection = OpenDatabase(home);
  else
    nested_ = true;
}
SharedDatabase::~SharedDatabase() {
  if (!nested_)
    sharedConnection.reset();
}

QString InvariantName(Invariant invariant) {
  switch (invariant) {
  case Invariant::RecordingLedger: return "recording ledger";
  case Invariant::DeviceIdentity: return "device identity";
  case Invariant::UserScope: return "user scope";
  case Invariant::DatabaseIntegrity: return "database integrity";
  case Invariant::NoticeOncePerCause: return "one notice per cause";
  case Invariant::LogRowsTrue: return "log rows true of their user";
  }
  return {};
}

QStringList CheckRecordingLedger(const QString& home, bool programRunning,
                                 const QSet<QString>& planted,
                                 const std::function<bool(const QString&)>& writing) {
  const auto db = OpenDatabase(home);
  if (!db)
    return {};
  struct ENTRY {
    int id;
    LedgerRow row;
  };
  std::vector<ENTRY> ledger;
  for (const Row& row : Rows(*db, "SELECT ID, DETAIL FROM [Log] order by ID"))
    if (const auto parsed = ParseLedgerRow(row.value("DETAIL").toString());
        parsed && !parsed->file.isEmpty())
      ledger.push_back({row.value("ID").toInt(), *parsed});

  // The rows naming one file: a start and its stop for each time the name was used (a name is
  // used again once the disk thread took its empty file away), the last start without a stop
  // while the program runs and writes the file.
  const auto sound = [&](const std::vector<const ENTRY*>& rows, bool mayRun) {
    if (rows.empty())
      return false;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->row.start != (i % 2 == 0))
        return false;
    return rows.back()->row.start ? mayRun : true;
  };
  const auto listed = [](const std::vector<const ENTRY*>& rows) {
    QStringList ids;
    for (const ENTRY* entry : rows)
      ids << (entry->row.start ? "start " : "stop ") + QString::number(entry->id);
    return ids.isEmpty() ? QString("none") : ids.join(", ");
  };
  QStringList problems;
  QStringList files = RecordFiles(RecordRoots(home));
  files.removeIf([&](const QString& file) {
    return std::any_of(planted.begin(), planted.end(), [&](const QString& path) {
      return file == path || file.startsWith(path + '/');
    });
  });
  for (const QString& file : files) {
    std::vector<const ENTRY*> rows;
    for (const ENTRY& entry : ledger)
      if (LedgerRowNames(entry.row, file))
        rows.push_back(&entry);
    for (const ENTRY* entry : rows)
      if (!entry->row.start && entry->row.cause.isEmpty())
        problems << QString("the stop row %1 of %2 gives no cause").arg(entry->id).arg(file);
    if (!sound(rows, programRunning && (!writing || writing(file))))
      problems << QString("%1 has the rows %2").arg(file, listed(rows));
  }
  // The rows of each file that is not there, in their order.
  QMap<QString, std::vector<const ENTRY*>> gone;
  for (const ENTRY& entry : ledger)
    if (std::none_of(files.begin(), files.end(),
                     [&](const QString& file) { return LedgerRowNames(entry.row, file); }) &&
        !QFileInfo::exists(entry.row.file))
      gone[entry.row.file].push_back(&entry);
  for (auto it = gone.begin(); it != gone.end(); ++it) {
    const std::vector<const ENTRY*>& rows = it.value();
    // The disk thread deletes a record file closed before its first frame, and the oldest day
    // when the disk fills; a disk taken away takes its files along: what is left of such a file
    // is a start and a stop with its cause. A row of a file that never was, written as such a
    // pair, is not told from it. A running recording's file comes with its first frame, a little
    // after its start row.
    const bool mayBeRemoved = RecordFileTail().match(it.key()).hasMatch() ||
                              it.key().contains(QChar(0x2026)) ||
                              !QFileInfo::exists(QFileInfo(it.key()).path());
    const bool causes = std::all_of(rows.begin(), rows.end(), [](const ENTRY* entry) {
      return entry->row.start || !entry->row.cause.isEmpty();
    });
    const bool starting = programRunning && rows.size() == 1;
    if (sound(rows, programRunning) && (starting || (mayBeRemoved && causes)))
      continue;
    problems << QString("the rows %1 name %2, which is not there").arg(listed(rows), it.key());
  }
  return problems;
}

QStringList CheckDeviceIdentity(const QString& home) {
  const auto db = OpenDatabase(home);
  if (!db)
    return {};
  QStringList problems;
  QMap<QString, QString> names, folders, cameras;
  for (const Row& row : Rows(*db, "SELECT * FROM DevMng order by DevID")) {
    const QString device = QString("device %1 \"%2\"")
                               .arg(row.value("DevID").toInt())
                               .arg(row.value("ServerName").toString());
    const QString name = row.value("ServerName").toString();
    const auto check = [&](QMap<QString, QString>& seen, const QString& key, const char* what) {
      if (seen.contains(key))
        problems << QString("%1 and %2 share %3").arg(seen[key], device, what);
      else
        seen[key] = device;
    };
    check(names, NameKey(name), "a name");
    check(folders, SafePathComponent(name.trimmed()), "a folder");
    check(cameras,
          CameraKey(row.value("nType").toInt(), row.value("DevIP").toString(),
                    row.value("DevPort").toInt()),
          "a camera");
  }
  return problems;
}

ScopeSnapshot TakeScope(const QString& home, int userId) {
  ScopeSnapshot snapshot;
  snapshot.userId = userId;
  const auto db = OpenDatabase(home);
  if (!db)
    return snapshot;
  const GIVEN given = GivenTo(*db, userId);
  snapshot.hiddenNames = given.hiddenNames;
  const auto hiddenDevice = [&](const Row& row) {
    return !given.devices.contains(row.value("DevID").toInt());
  };
  // What the channels and devices he is not given use: their saved windows, schedules and plans.
  QSet<int> hiddenChannels, hiddenSchedules, hiddenPlans;
  for (const Row& row : Rows(*db, "SELECT * FROM ChannelMng"))
    if (hiddenDevice(row)) {
      hiddenChannels.insert(row.value("ChannelID").toInt());
      hiddenSchedules.insert(row.value("RecScheduleID").toInt());
      for (const char* alarm :
           {"TriggerID_md", "TriggerID_input", "TriggerID_vlost", "TriggerID_shelter"})
        hiddenPlans.insert(row.value(alarm).toInt());
    }
  for (const Row& row : Rows(*db, "SELECT DevID, ScheduleID FROM DevMng"))
    if (hiddenDevice(row))
      hiddenSchedules.insert(row.value("ScheduleID").toInt());
  const auto usedBy = [](const QSet<int>& ids) {
    return [&ids](const Row& row) { return ids.contains(row.value("ID").toInt()); };
  };
  const struct {
    const char* sql;
    std::function<bool(const Row&)> hidden;
  } tables[] = {
      {"SELECT * FROM DevMng order by DevID", hiddenDevice},
      {"SELECT * FROM ChannelMng order by ChannelID", hiddenDevice},
      {"SELECT * FROM MapPinMng order by PinID", hiddenDevice},
      {"SELECT * FROM GroupCHMng order by ID", hiddenDevice},
      {"SELECT * FROM WndMng order by WndID",
       [&](const Row& row) { return hiddenChannels.contains(row.value("PreID").toInt()); }},
      {"SELECT * FROM TimeSchedule order by ID", usedBy(hiddenSchedules)},
      {"SELECT * FROM [Trigger] order by ID", usedBy(hiddenPlans)},
      {"SELECT * FROM AreaMng order by AreaID",
       [&](const Row& row) { return !given.areas.contains(row.value("AreaID").toInt()); }},
      {"SELECT * FROM DeviceAssignInfo order by ID",
       [&](const Row& row) { return row.value("UserID").toInt() != userId; }},
  };
  for (const auto& table : tables)
    for (const Row& row : Rows(*db, table.sql))
      if (table.hidden(row))
        snapshot.rows << QString(table.sql).section(' ', 3, 3) + ": " + RowText(row);
  return snapshot;
}

QStringList CheckUserScope(const QString& home, const ScopeSnapshot& before,
                           const QStringList& shownTexts) {
  const auto db = OpenDatabase(home);
  if (!db)
    return {};
  QStringList problems;
  const ScopeSnapshot now = TakeScope(home, before.userId);
  for (const QString& row : before.rows)
    if (!now.rows.contains(row))
      problems << "changed or gone: " + row;
  for (const QString& row : now.rows)
    if (!before.rows.contains(row))
      problems << "appeared: " + row;
  const GIVEN given = GivenTo(*db, before.userId);
  for (const QString& text : shownTexts)
    for (const QString& hidden : given.hiddenNames)
      if (Mentions(WithoutNames(text, given.givenNames), hidden))
        problems << QString("shown to him: \"%1\" names \"%2\"").arg(text, hidden);
  problems << ViewRowsNamingHidden(*db, before.userId, given, QString::number(before.userId));
  return problems;
}

QStringList CheckUserScope(const QString& home) {
  const auto db = OpenDatabase(home);
  if (!db)
    return {};
  QStringList problems;
  for (const Row& user : Rows(*db, "SELECT UserID, UserName FROM UserList where UserLevel <> 1"))
    problems << ViewRowsNamingHidden(*db, user.value("UserID").toInt(),
                                     GivenTo(*db, user.value("UserID").toInt()),
                                     user.value("UserName").toString());
  return problems;
}

QStringList CheckDatabaseIntegrity(const QString& home) {
  const auto db = OpenDatabase(home);
  if (!QFileInfo::exists(Slashed(home) + kDatabaseFile))
    return {};
  if (!db)
    return {"the database does not open with its key"};
  QStringList problems;
  db::Error error;
  QStringList verdict;
  for (db::Recordset rs = db->Query("pragma integrity_check", {}, &error); !rs.IsEOF();
       rs.MoveNext())
    verdict << rs.Field(rs.FieldNames().value(0)).toString();
  if (error || verdict != QStringList{"ok"})
    problems << "integrity check: " + (error ? error.message : verdict.join("; "));
  for (db::Recordset rs = db->Query("pragma foreign_key_check"); !rs.IsEOF(); rs.MoveNext())
    problems << QString("foreign key: table %1 row %2")
                    .arg(rs.Field("table").toString(), rs.Field("rowid").toString());
  // The references the schema leaves to the program.
  const QSet<int> devices = Ids(*db, "SELECT DevID FROM DevMng"),
                  channels = Ids(*db, "SELECT ChannelID FROM ChannelMng"),
                  areas = Ids(*db, "SELECT AreaID FROM AreaMng"),
                  maps = Ids(*db, "SELECT MapID FROM MapMng"),
                  groups = Ids(*db, "SELECT ID FROM GroupInfo"),
                  users = Ids(*db, "SELECT UserID FROM UserList");
  const struct {
    const char* sql;
    const QSet<int>* in;
    bool zeroAllowed;
  } references[] = {
      {"SELECT ChannelID as Row, DevID as Ref FROM ChannelMng", &devices, false},
      {"SELECT DevID as Row, AreaID as Ref FROM DevMng", &areas, true},
      {"SELECT AreaID as Row, ParentAreaID as Ref FROM AreaMng", &areas, true},
      {"SELECT PinID as Row, MapID as Ref FROM MapPinMng", &maps, false},
      {"SELECT PinID as Row, DevID as Ref FROM MapPinMng", &devices, false},
      {"SELECT PinID as Row, ChannelID as Ref FROM MapPinMng", &channels, true},
      {"SELECT ID as Row, GroupID as Ref FROM GroupCHMng", &groups, false},
      {"SELECT ID as Row, ChannelID as Ref FROM GroupCHMng", &channels, false},
      {"SELECT ID as Row, UserID as Ref FROM DeviceAssignInfo", &users, false},
      {"SELECT ID as Row, DevID as Ref FROM DeviceAssignInfo where DevType = 32", &areas, false},
      {"SELECT ID as Row, DevID as Ref FROM DeviceAssignInfo where DevType = 2", &channels, false},
      {"SELECT ID as Row, DevID as Ref FROM DeviceAssignInfo where DevType <> 32 and DevType <> 2",
       &devices, false},
  };
  for (const auto& reference : references)
    for (const Row& row : Rows(*db, reference.sql)) {
      const int ref = row.value("Ref").toInt();
      if (!(reference.zeroAllowed && ref <= 0) && !reference.in->contains(ref))
        problems << QString("%1: row %2 refers to %3, which is not there")
                        .arg(reference.sql)
                        .arg(row.value("Row").toInt())
                        .arg(ref);
    }
  return problems;
}

namespace {
const QString kCauseMark = QStringLiteral("\ncause: ");

// The text after the operation's text that leads it, or nothing.
QString AfterOperation(const QString& notice, int code) {
  for (const QString& text : OperationTextsOf(code))
    if (!text.isEmpty() && notice.startsWith(text))
      return notice.mid(text.size());
  return QString();
}
bool IsPressAnswer(const QString& notice) {
  // 11175: a connect pressed with nothing chosen; 10872, 10885: a configuration imported, exported.
  for (int code : {13100, 13260, 11175, 10872, 10885})
    if (LanTextsOf(code).contains(notice))
      return true;
  // 13700 to 13705: what became of each device a batch add was asked to add, by its address.
  for (int code = 13700; code <= 13705; ++code)
    for (const QString& text : LanTextsOf(code))
      if (const qsizetype named = text.indexOf("%s");
          named > 0 && notice.startsWith(text.left(named)))
        return true;
  return false;
}
} // namespace

QStringList CheckNoticeOncePerCause(const QList<ShownNotice>& shown) {
  QList<ShownNotice> sorted = shown;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ShownNotice& a, const ShownNotice& b) { return a.at < b.at; });
  QStringList problems;
  QMap<QString, QDateTime> last;
  for (const ShownNotice& notice : sorted) {
    // A cause that ended (the device linked again, a recording began in its folder) makes the
    // next notice in its scope a cause of its own.
    if (notice.causeOver) {
      last.removeIf([&](const auto& told) { return told.key().contains(notice.text); });
      continue;
    }
    // A file stopped ends its recording: its name may begin another (an empty file is swept),
    // and that one's stop is a stop of its own.
    const auto forget = [&](int operation, int other) {
      if (const QString file = AfterOperation(notice.text, operation); !file.isEmpty())
        for (const QString& told : OperationTextsOf(other))
          last.removeIf([&](const auto& t) { return t.key().startsWith(told + file); });
    };
    forget(60113, 60101);
    forget(60101, 60113);
    // What the operator asks for answers each asking, however often he asks: a picture of each
    // window (taken, saved or failed: the texts name the device only), a press of listen or talk,
    // a save, add, change or delete of his (each press of Save tells what it saved), a serial port
    // he asks to open.
    const int answers[] = {60107, 60108, 60109, 10101, 10102, 10103, 10104, 10105, 10106, 10107,
                           10108, 10109, 10110, 10111, 10112, 10113, 10114, 10115, 60117};
    if (StartsWithOperation(notice.text, answers) || IsPressAnswer(notice.text))
      continue;
    const QString told =
        notice.cause.isEmpty() ? notice.text : notice.text + kCauseMark + notice.cause;
    const auto it = last.find(told);
    if (it != last.end() && it->msecsTo(notice.at) < 10000)
      problems
          << QString("\"%1\" shown again after %2 ms").arg(notice.text).arg(it->msecsTo(notice.at));
    last[told] = notice.at;
  }
  return problems;
}

namespace {
// Reads the trace's lines in order: a cause named binds to the notice after it.
class NoticeReader {
public:
  void Read(const QDateTime& at, const QString& kind, const QString& text) {
    if (kind == u"Notice cause") {
      cause_ = text;
      return;
    }
    notices << ShownNotice{at, text, kind == u"Notice cause over", kind == u"Notice" ? cause_ : ""};
    if (kind == u"Notice")
      cause_.clear();
  }
  QList<ShownNotice> notices;

private:
  QString cause_;
};
} // namespace

QList<ShownNotice> NoticesOfTrace(const QString& trace) {
  static const QRegularExpression line(
      R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}):(\d{4}) (Notice|Notice cause|Notice cause over): (.*)$)",
      QRegularExpression::MultilineOption);
  NoticeReader reader;
  for (auto it = line.globalMatch(trace); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QDateTime at =
        QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss").addMSecs(m.captured(2).toInt());
    reader.Read(at, m.captured(3), m.captured(4));
  }
  return reader.notices;
}

void WatchTraceLine(const QString& line) {
  static std::mutex mutex;
  static NoticeReader reader;
  static const QRegularExpression kinds(R"(^(Notice|Notice cause|Notice cause over): (.*)$)");
  if (line.startsWith(u"Start-up: "))
    NoteProgramRuns(); // the program starts in this process
  const QRegularExpressionMatch m = kinds.match(line.trimmed());
  if (!m.hasMatch())
    return;
  std::lock_guard lock(mutex);
  reader.notices.clear();
  reader.Read(Clock::instance().now(), m.captured(1), m.captured(2).trimmed());
  KeepShownNotices(reader.notices);
}

QList<ShownNotice> NoticesSeen() {
  std::lock_guard lock(NoticeMutex());
  return Notices();
}
void KeepShownNotices(const QList<ShownNotice>& notices) {
  std::lock_guard lock(NoticeMutex());
  Notices() << notices;
}
void ForgetNotices() {
  std::lock_guard lock(NoticeMutex());
  Notices().clear();
}

namespace {
// The program's login row, which begins a user's session: every row of that run under a user is
// his.
constexpr int kLoginSubType = 10001;

// The logins of the log in their order: the row, its time and its user.
struct LOGIN {
  int id;
  QString at;
  int user;
};
QList<LOGIN> Logins(db::Connection& db) {
  QList<LOGIN> logins;
  for (const Row& row : Rows(db,
                             "SELECT ID, OperationTime, UserID FROM [Log] where LogSubType = ? and "
                             "UserID <> 0 order by ID",
                             {kLoginSubType}))
    logins << LOGIN{row.value("ID").toInt(), row.value("OperationTime").toString(),
                    row.value("UserID").toInt()};
  return logins;
}

// The users a row under a user may be of: the one logged in at the last login before it and, as
// the next run starts before its login row is written, the one of the next login (0: none). Rows
// before the first login are history a test planted: any user.
struct SESSION {
  int user;
  int next;
};
std::optional<SESSION> SessionOf(const QList<LOGIN>& logins,
                                 const std::function<bool(const LOGIN&)>& before) {
  const auto next = std::find_if_not(logins.begin(), logins.end(), before);
  if (next == logins.begin())
    return std::nullopt;
  return SESSION{std::prev(next)->user, next != logins.end() ? next->user : 0};
}
} // namespace

QStringList CheckLogRowsTrue(const QString& home) {
  const auto db = OpenDatabase(home);
  if (!db)
    return {};
  QMap<int, QString> users;
  for (const Row& user : Rows(*db, "SELECT UserID, UserName FROM UserList"))
    users[user.value("UserID").toInt()] = user.value("UserName").toString();
  const QList<LOGIN> logins = Logins(*db);
  QStringList problems;
  const struct {
    const char* table;
    const char* time;
  } tables[] = {{"Log", "OperationTime"}, {"Alarm", "AlarmTime"}};
  for (const auto& table : tables)
    for (const Row& row :
         Rows(*db, QString("SELECT ID, UserID, UserName, DETAIL, %1 as At FROM [%2] order by ID")
                       .arg(table.time, table.table))) {
      const int rowId = row.value("ID").toInt();
      const int id = row.value("UserID").toInt();
      const QString name = row.value("UserName").toString();
      const QString where =
          QString("%1 row %2 (%3)").arg(table.table).arg(rowId).arg(row.value("DETAIL").toString());
      if (id == 0 && !name.isEmpty())
        problems << QString("%1 is under no user but names \"%2\"").arg(where, name);
      else if (id != 0 && users.contains(id) && users[id] != name)
        problems << QString("%1 is under user %2 \"%3\" but names \"%4\"")
                        .arg(where)
                        .arg(id)
                        .arg(users[id], name);
      if (id == 0)
        continue;
      // A log row is placed by its number, an alarm row by its time.
      const QString at = row.value("At").toString();
      const bool log = QLatin1String(table.table) == u"Log";
      const auto session = SessionOf(
          logins, [&](const LOGIN& login) { return log ? login.id <= rowId : login.at <= at; });
      if (session && id != session->user && id != session->next)
        problems << QString("%1 is under user %2 \"%3\", written while user %4 was logged in")
                        .arg(where)
                        .arg(id)
                        .arg(name)
                        .arg(session->user);
    }
  return problems;
}

QStringList CheckAllInvariants(const QString& home) {
  const SharedDatabase shared(home);
  QStringList problems;
  const auto add = [&](Invariant invariant, const QStringList& found) {
    for (const QString& problem : found)
      problems << InvariantName(invariant) + ": " + problem;
  };
  add(Invariant::RecordingLedger, CheckRecordingLedger(home));
  add(Invariant::DeviceIdentity, CheckDeviceIdentity(home));
  add(Invariant::UserScope, CheckUserScope(home));
  add(Invariant::DatabaseIntegrity, CheckDatabaseIntegrity(home));
  add(Invariant::NoticeOncePerCause, CheckNoticeOncePerCause(NoticesSeen()));
  add(Invariant::LogRowsTrue, CheckLogRowsTrue(home));
  return problems;
}

void ExpectKnownFault(Invariant invariant, const QString& fault, const QString& problems) {
  std::lock_guard lock(MarksMutex());
  Marks().known << KnownFault{invariant, fault, problems};
}

QStringList UnexplainedProblems(Invariant invariant, const QStringList& problems,
                                const QList<KnownFault>& known,
                                QMap<QString, QStringList>* explained) {
  QStringList unexplained;
  std::vector<std::pair<const KnownFault*, QRegularExpression>> marks;
  for (const KnownFault& k : known)
    if (k.invariant == invariant)
      marks.emplace_back(&k, QRegularExpression(k.problems));
  for (const QString& problem : problems) {
    const auto by = std::find_if(marks.begin(), marks.end(), [&](const auto& mark) {
      return mark.first->problems.isEmpty() || mark.second.match(problem).hasMatch();
    });
    if (by == marks.end())
      unexplained << problem;
    else if (QStringList& list = (*explained)[InvariantName(invariant) + ": " + by->first->fault];
             list.size() < kShownProblems && !list.contains(problem))
      list << problem;
  }
  return unexplained;
}

namespace {
// The snapshots of the scopes watched, taken when the watch began.
std::map<QString, ScopeSnapshot>& Snapshots() {
  static std::map<QString, ScopeSnapshot> snapshots;
  return snapshots;
}
} // namespace

void ForgetKnownFaults() {
  std::lock_guard lock(MarksMutex());
  Marks() = {};
  Runs() = {false, devsim::DevicesStarted(), false};
}

void NoteProgramRuns() {
  std::lock_guard lock(MarksMutex());
  Runs().program = true;
}

namespace {
// The folders whose program a signal ended.
QSet<QString>& EndedBySignal() {
  static QSet<QString> homes;
  return homes;
}
} // namespace

void NotePlantedRecordFile(const QString& path) {
  std::lock_guard lock(MarksMutex());
  const QFileInfo file(path);
  Marks().planted.insert(file.exists() ? file.canonicalFilePath()
                                       : QDir::cleanPath(file.absoluteFilePath()));
}

void NoteProgramEndedBySignal(const QString& home) {
  std::lock_guard lock(MarksMutex());
  EndedBySignal().insert(QDir(home).absolutePath());
}

void WatchScope(const QString& home, int userId) {
  std::lock_guard lock(MarksMutex());
  Snapshots()[QDir(home).absolutePath()] = TakeScope(home, userId);
}

void CheckInvariantsAtTearDown(const QString& home) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (!test)
    return;
  TEST_MARKS marks;
  bool endedBySignal = false;
  {
    std::lock_guard lock(MarksMutex());
    if (!RunsProgramOrDevice())
      return;
    marks = Marks();
    Marks() = {};
    Runs().checked = true;
    endedBySignal = EndedBySignal().remove(QDir(home).absolutePath());
  }
  const SharedDatabase shared(home);
  for (Invariant invariant : kAllInvariants) {
    QStringList problems;
    switch (invariant) {
    case Invariant::RecordingLedger:
      problems = CheckRecordingLedger(home, endedBySignal, marks.planted);
      break;
    case Invariant::DeviceIdentity: problems = CheckDeviceIdentity(home); break;
    case Invariant::UserScope:
      problems = CheckUserScope(home);
      if (const auto it = Snapshots().find(QDir(home).absolutePath()); it != Snapshots().end())
        problems << CheckUserScope(home, it->second);
      break;
    case Invariant::DatabaseIntegrity: problems = CheckDatabaseIntegrity(home); break;
    case Invariant::NoticeOncePerCause: problems = CheckNoticeOncePerCause(NoticesSeen()); break;
    case Invariant::LogRowsTrue: problems = CheckLogRowsTrue(home); break;
    }
    QMap<QString, QStringList> explained;
    problems = UnexplainedProblems(invariant, problems, marks.known, &explained);
    for (auto it = explained.begin(); it != explained.end(); ++it)
      std::cout << "[ KNOWN    ] " << it.key().toStdString() << ":\n  "
                << it.value().join("\n  ").toStdString() << std::endl;
    if (problems.isEmpty())
      continue;
    ADD_FAILURE() << "the " << InvariantName(invariant).toStdString()
                  << " fails at the tear-down of " << home.toStdString() << ":\n  "
                  << Lines(problems).toStdString();
  }
  Snapshots().erase(QDir(home).absolutePath());
}

void CheckInvariantsAtTestEnd() {
  {
    std::lock_guard lock(MarksMutex());
    if (Runs().checked || !RunsProgramOrDevice())
      return;
  }
  CheckInvariantsAtTearDown(Folders::ProgramDir());
}
