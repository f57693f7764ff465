// The disk server over real folders: free space from a figure the test sets (or the file system),
// time from a fake clock, messages to a recording main window.
#include "events/DiskServer.h"
#include "events/DeviceEventMessages.h"
#include "events/DiskRules.h"
#include "foundation/RecordingFolders.h"
#include "platform/WindowMessages.h"
#include "support/FakeClock.h"
#include "support/MessageRecorder.h"
#include "support/ScopedMount.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

struct MainWindow : MessageTarget {
  std::vector<UINT> received;
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    received.push_back(message);
    return 0;
  }
  std::vector<UINT> Take() {
    QCoreApplication::processEvents();
    std::vector<UINT> r;
    r.swap(received);
    return r;
  }
};

RECORD_CONFIG block(std::initializer_list<QString> disks, int reserve = 2048) {
  RECORD_CONFIG b;
  size_t i = 0;
  for (const QString& d : disks)
    b.Disk[i++] = d;
  b.ResSize = reserve;
  return b;
}

// Free space as the test says, MB by folder; a folder it does not name has none. A folder named
// in `freedBy` gives its disk that much more once it is gone.
struct FakeFreeSpace : FreeSpaceSource {
  std::map<QString, std::int64_t> mb;
  std::map<QString, std::pair<QString, std::int64_t>> freedBy; // folder: disk, MB
  int reads = 0;
  std::function<void()> onRead; // once, at the next read
  std::int64_t FreeMB(const QString& folder) override {
    ++reads;
    if (const std::function<void()> hook = std::exchange(onRead, nullptr))
      hook();
    const auto at = mb.find(folder);
    std::int64_t free = at == mb.end() ? 0 : at->second;
    for (const auto& [gone, room] : freedBy)
      if (room.first == folder && !QFileInfo::exists(gone))
        free += room.second;
    return free;
  }
};

// Writes a recording file of the given size; returns its content's hash.
QByteArray WriteRecording(const QString& path, int bytes = 4096) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return {};
  QByteArray data(bytes, '\0');
  for (int i = 0; i < bytes; ++i)
    data[i] = char(i * 31 + bytes);
  f.write(data);
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray HashOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Two disks in a temporary program folder, a server over fake figures, a clock at 2024-04-01 10:00.
class DiskServerFixture : public ::testing::Test {
protected:
  TempHome home;
  FakeClock clock{QDateTime(QDate(2024, 4, 1), QTime(10, 0))};
  FakeFreeSpace space;
  MainWindow window;
  TDiskServer server{&space};
  QString d = home.path("d/"), e = home.path("e/");

  void SetUp() override {
    QDir().mkpath(d);
    QDir().mkpath(e);
    server.SetMainWindow(window.GetSafeHwnd());
  }
  void Configure(std::int64_t freeD, std::int64_t freeE, int policy = 0) {
    space.mb[d] = freeD;
    space.mb[e] = freeE;
    RECORD_CONFIG b = block({d, e});
    b.ProcDiskFull = policy;
    server.OnRecordOptionsChanged(b, 0);
  }
  QString Day(const QString& disk, const QString& device, const QString& day, int kind = 1) {
    return disk + TDiskServer::RecordRoot(kind) + device + "/" + day;
  }
};

const std::vector<UINT> none;
const std::vector<UINT> restart = {WM_DISK_RESTART_RECORD};
const std::vector<UINT> full = {WM_DISK_FULL};

} // namespace

TEST(DiskServer, OptionChangesKeepOrMoveTheRecordingDisk) {
  TempHome home;
  const QString a = home.path("a/"), b = home.path("b/");
  QDir().mkpath(a);
  QDir().mkpath(b);
  MainWindow window;
  TDiskServer& server = TDiskServer::Instance();
  server.SetMainWindow(window.GetSafeHwnd());

  server.OnRecordOptionsChanged(block({a, b}), 0);
  EXPECT_EQ(server.GetRecordOptions(), block({a, b}));
  EXPECT_EQ(server.GetCurrentDisk(), a) << "equal free space: the first";
  EXPECT_EQ(window.Take(), none) << "a load posts nothing";

  server.OnRecordOptionsChanged(block({b, a}), 1);
  EXPECT_EQ(server.GetCurrentDisk(), a) << "still listed, same reserve: kept";
  EXPECT_EQ(window.Take(), none);

  server.OnRecordOptionsChanged(block({b, a}, 1024), 1);
  EXPECT_EQ(server.GetCurrentDisk(), b) << "another reserve: chosen again";
  EXPECT_EQ(window.Take(), restart);

  server.OnRecordOptionsChanged(block({{}, b}, 1024), 1);
  EXPECT_EQ(server.GetCurrentDisk(), b);
  EXPECT_EQ(window.Take(), none);

  server.OnRecordOptionsChanged(block({a}, 1024), 1);
  EXPECT_EQ(server.GetCurrentDisk(), a) << "no longer listed: chosen again";
  EXPECT_EQ(window.Take(), restart);

  server.OnRecordOptionsChanged(block({}), 0);
  EXPECT_EQ(server.GetCurrentDisk(), DefaultRecordingFolder()) << "no disk: the default folder";
  server.SetMainWindow({});
}

TEST_F(DiskServerFixture, TheDiskWithMostFreeSpaceRecordsAndFoldersAreByKindAndDevice) {
  Configure(3000, 5000);
  EXPECT_EQ(server.GetCurrentDisk(), e);
  EXPECT_EQ(server.AllocRecordPath("Gate", "10.0.0.5", 554, kRecordKindNormal),
            e + "TavmoFile/REAL/Normal/Gate");
  EXPECT_EQ(server.AllocRecordPath("Gate", "10.0.0.5", 554, kRecordKindAlarm),
            e + "TavmoFile/REAL/Alarm/Gate");
  EXPECT_EQ(server.AllocRecordPath("../../x", "", 0, kRecordKindNormal),
            e + "TavmoFile/REAL/Normal/.._.._x")
      << "a device name stays one folder below the root";
  EXPECT_EQ(window.Take(), none);
}

TEST_F(DiskServerFixture, AFileStartRelocatesOrDeletesTheOldestDayOrGivesUpByPolicy) {
  struct Case {
    const char* what;
    std::int64_t freeD, freeE;
    int policy;
    std::int64_t freedByOldDay; // on d, once the old day is gone
    QString disk;               // the folder's disk, "" for none
    std::vector<UINT> posted;   // to the main window
    bool oldDayGone;
  };
  const std::vector<Case> cases = {
      {"room on the current disk", 2049, 9000, 0, 0, "d", none, false},
      {"another disk takes over", 1000, 6000, 0, 0, "e", restart, false},
      {"another disk short of the takeover room has room for a file", 1000, 4748, 0, 0, "e",
       restart, false},
      {"no disk has room for a file", 1000, 2048, 0, 0, "", full, false},
      {"policy 1: the oldest day goes and the file starts", 1000, 1000, 1, 8000, "d", none, true},
      {"policy 1: every day but today goes, still no room", 1000, 1000, 1, 0, "", none, true},
      {"unknown policy: as 0", 1000, 1000, 9, 0, "", full, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString old = Day(d, "Gate", "2024_03_20");
    const QString older = Day(e, "Yard", "2024_03_19");
    const QString today = Day(d, "Gate", "2024_04_01");
    for (const QString& day : {old, older, today})
      WriteRecording(day + "/P_01/10_00_00.264");
    space.freedBy.clear();
    space.freedBy[old] = {d, c.freedByOldDay};
    // Chosen while d has the most space, then the figures change.
    Configure(10000, 1, c.policy);
    ASSERT_EQ(server.GetCurrentDisk(), d);
    space.mb[d] = c.freeD;
    space.mb[e] = c.freeE;
    const QString folder = server.AllocRecordPath("Gate", "h", 1, kRecordKindNormal);
    const QString expected = c.disk == "d"   ? d + "TavmoFile/REAL/Normal/Gate"
                             : c.disk == "e" ? e + "TavmoFile/REAL/Normal/Gate"
                                             : QString();
    EXPECT_EQ(folder, expected);
    EXPECT_EQ(window.Take(), c.posted);
    EXPECT_EQ(!QFileInfo::exists(old), c.oldDayGone);
    EXPECT_EQ(!QFileInfo::exists(older), c.oldDayGone) << "the oldest day goes first";
    EXPECT_TRUE(QFileInfo::exists(today + "/P_01/10_00_00.264")) << "today stays";
    if (c.disk == "e") {
      EXPECT_EQ(server.GetCurrentDisk(), e) << "the next file starts there directly";
    }
    for (const QString& day : {old, older, today})
      QDir(day).removeRecursively();
  }
}

// With every disk full at start the first disk stays current, never the program folder; a start
// uses any disk once it has room for a file, under either policy, and delete-oldest deletes day
// after day until one can take it.
TEST_F(DiskServerFixture, WithEveryDiskFullAtStartAnyDiskWithRoomForAFileTakesTheNextStart) {
  for (const int policy : {0, 1}) {
    SCOPED_TRACE(policy);
    Configure(0, 0, policy);
    EXPECT_EQ(server.GetCurrentDisk(), d) << "the program folder is no recording disk";
    EXPECT_FALSE(server.CanTakeFile());
    EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, kRecordKindNormal), QString());
    EXPECT_EQ(window.Take(), policy == 0 ? full : none);
    space.mb[e] = 2049; // room for a file, far less than a move's
    EXPECT_TRUE(server.CanTakeFile());
    EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, kRecordKindAlarm),
              e + "TavmoFile/REAL/Alarm/Gate");
    EXPECT_EQ(window.Take(), restart);
  }
  const QStringList days = {Day(d, "Gate", "2024_03_01"), Day(d, "Gate", "2024_03_02"),
                            Day(d, "Gate", "2024_03_03")};
  for (const QString& day : days)
    WriteRecording(day + "/P_01/10_00_00.264");
  Configure(0, 0, 1);
  space.freedBy.clear();
  space.freedBy[days[0]] = {d, 1000}; // the first day frees too little
  space.freedBy[days[1]] = {d, 2049};
  server.CheckDisk();
  EXPECT_FALSE(QFileInfo::exists(days[0]));
  EXPECT_FALSE(QFileInfo::exists(days[1]));
  EXPECT_TRUE(QFileInfo::exists(days[2])) << "no day more than the room needs";
  EXPECT_TRUE(server.CanTakeFile());
}

// Before a switch the server asks whether a device records: only then is there a recording to
// move, and WM_DISK_RESTART_RECORD goes out; the switch itself happens either way.
TEST_F(DiskServerFixture, ASwitchMovesRecordingsOnlyWhenTheQuerySaysADeviceRecords) {
  int recording = 0, asked = 0;
  server.SetRecordingQuery([&] {
    ++asked;
    return recording;
  });
  for (const int records : {0, 1}) {
    SCOPED_TRACE(records);
    recording = records;
    asked = 0;
    Configure(10000, 1);
    ASSERT_EQ(server.GetCurrentDisk(), d);
    space.mb[d] = 1000; // a file start relocates
    space.mb[e] = 6000;
    EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, kRecordKindNormal),
              e + "TavmoFile/REAL/Normal/Gate");
    EXPECT_EQ(server.GetCurrentDisk(), e);
    EXPECT_EQ(window.Take(), records ? restart : none);
    server.OnRecordOptionsChanged(block({d}), 1); // e is no longer listed
    EXPECT_EQ(server.GetCurrentDisk(), d);
    EXPECT_EQ(window.Take(), records ? restart : none);
    server.OnRecordOptionsChanged(block({d}), 1); // nothing changed: no switch, no question
    EXPECT_EQ(window.Take(), none);
    EXPECT_EQ(asked, 2);
  }
  server.SetRecordingQuery(nullptr);
}

TEST_F(DiskServerFixture, CheckDeletesTheOldestDayWhenEveryDiskIsShort) {
  const QString oldest = Day(d, "Gate", "2024_03_10");
  const QString sameDayOtherDevice = Day(e, "Door(10.0.0.2)", "2024_03_10");
  const QString sameDayUnbracketed = Day(e, "Yard", "2024_03_10");
  const QString next = Day(d, "Gate", "2024_03_11");
  for (const QString& f : {oldest, sameDayOtherDevice, sameDayUnbracketed, next})
    WriteRecording(f + "/P_01/08_00_00.264");

  Configure(2600, 2000); // d current: above R + 512
  server.CheckDisk();
  EXPECT_TRUE(QFileInfo::exists(oldest)) << "2600 MB free: nothing happens";

  space.mb[e] = 2560; // e has room: the next file moves, nothing is deleted
  space.mb[d] = 2300;
  server.CheckDisk();
  EXPECT_TRUE(QFileInfo::exists(oldest));

  space.mb[e] = 2559;
  server.CheckDisk();
  EXPECT_FALSE(QFileInfo::exists(oldest)) << "2300 free, every disk short: the oldest day goes";
  EXPECT_FALSE(QFileInfo::exists(sameDayOtherDevice)) << "that day of a bracketed device folder";
  EXPECT_TRUE(QFileInfo::exists(sameDayUnbracketed + "/P_01/08_00_00.264"))
      << "no more than the oldest folder and the bracketed ones";
  EXPECT_TRUE(QFileInfo::exists(next + "/P_01/08_00_00.264")) << "one day a check";
  EXPECT_TRUE(QFileInfo::exists(Day(d, "Gate", ""))) << "the device folder stays";
  EXPECT_EQ(window.Take(), none);
}

// The check moves the recording off a disk whose free space reached the reserve, to a disk that
// can take over, before a write finds the disk full; above the reserve, or with no disk to take
// over, it does what it did.
TEST_F(DiskServerFixture, TheCheckMovesTheRecordingOffADiskAtItsReserve) {
  const struct {
    const char* what;
    std::int64_t freeD, freeE;
    QString disk; // current after the check
    std::vector<UINT> posted;
  } cases[] = {
      {"above the reserve", 2049, 9000, "d", none},
      {"at the reserve", 2048, 9000, "e", restart},
      {"below it", 10, 9000, "e", restart},
      {"no disk can take over nor has room: policy 0 stops", 10, 2000, "d", full},
      {"another disk has room for a file: it takes over", 2048, 4748, "e", restart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Configure(10000, 1);
    ASSERT_EQ(server.GetCurrentDisk(), d);
    space.mb[d] = c.freeD;
    space.mb[e] = c.freeE;
    server.CheckDisk();
    EXPECT_EQ(server.GetCurrentDisk(), c.disk == "d" ? d : e);
    EXPECT_EQ(window.Take(), c.posted);
  }
}

// A file start that moves off the full disk while the check looks at the same disk: the disk is
// switched once and the move told once, by the one that made it.
TEST_F(DiskServerFixture, AMoveIsToldOnceWhenAFileStartAndTheCheckBothFindTheDiskFull) {
  Configure(10000, 1);
  space.mb[d] = 10;
  space.mb[e] = 9000;
  QString started;
  space.onRead = [&] { started = server.AllocRecordPath("Gate", "h", 554, kRecordKindNormal); };
  server.CheckDisk();
  EXPECT_TRUE(started.startsWith(e)) << started.toStdString();
  EXPECT_EQ(server.GetCurrentDisk(), e);
  EXPECT_EQ(window.Take(), restart);
}

TEST_F(DiskServerFixture, PolicyZeroReportsAFullDiskAtEveryCheckAndDeletesNothing) {
  const QString old = Day(d, "Gate", "2024_03_10") + "/P_01/08_00_00.264";
  const QByteArray hash = WriteRecording(old);
  Configure(100, 100, 0);
  for (int i = 0; i < 3; ++i)
    server.CheckDisk();
  EXPECT_EQ(window.Take(), std::vector<UINT>(3, WM_DISK_FULL));
  EXPECT_EQ(HashOf(old), hash);
  EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, 1), QString());
}

TEST_F(DiskServerFixture, TodayIsNeverDeletedSoTheFileStartFails) {
  const QString today = Day(d, "Gate", "2024_04_01") + "/P_01/09_00_00.264";
  const QString later = Day(d, "Gate", "2024_04_02") + "/P_01/09_00_00.264"; // clock set back
  const QByteArray a = WriteRecording(today), b = WriteRecording(later);
  Configure(100, 100, 1);
  EXPECT_EQ(server.DeleteOldestDay(), 0);
  server.CheckDisk();
  EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, 1), QString());
  server.CheckDisk();
  EXPECT_EQ(HashOf(today), a);
  EXPECT_EQ(HashOf(later), b);
  EXPECT_EQ(window.Take(), none);
}

TEST_F(DiskServerFixture, ExpiryDeletesDaysOlderThanTheKeptDaysOfEachKind) {
  Configure(90000, 90000);
  RECORD_CONFIG b = server.GetRecordOptions();
  b.NormalRecSaved = 30;
  b.AlarmRecSaved = 60;
  server.OnRecordOptionsChanged(b, 1);

  struct Case {
    QString day;
    int kind;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"2024_03_02", 1, true}, {"2024_03_01", 1, false}, // now 2024-04-01: ages 30 and 31
      {"2024_02_01", 2, true}, {"2024_01_31", 2, false}, // ages 60 and 61
      {"2024_13_05", 1, true}, {"20240105", 1, true},    {"1999_01_01", 1, true},
  };
  for (const Case& c : cases)
    for (const QString& disk : {d, e})
      WriteRecording(Day(disk, "Gate", c.day, c.kind) + "/P_02/00_00_00.264");
  const QString emptyDevice = d + TDiskServer::RecordRoot(1) + "Gone";
  QDir().mkpath(emptyDevice);

  server.CheckDisk();
  for (const Case& c : cases)
    for (const QString& disk : {d, e})
      EXPECT_EQ(QFileInfo::exists(Day(disk, "Gate", c.day, c.kind)), c.kept)
          << c.day.toStdString() << " kind " << c.kind << " on " << disk.toStdString();
  EXPECT_FALSE(QFileInfo::exists(emptyDevice)) << "an empty device folder goes";

  clock.Advance(24LL * 3600 * 1000);
  server.CheckDisk();
  EXPECT_FALSE(QFileInfo::exists(Day(d, "Gate", "2024_03_02"))) << "a day later it is 31 days old";
}

TEST_F(DiskServerFixture, AFolderThatWillNotGoIsKeptPendingAndRetriedAfterARestart) {
  Configure(90000, 90000, 1);
  const QString stuck = Day(d, "Gate", "2024_03_20"); // within the kept days
  WriteRecording(stuck + "/P_01/08_00_00.264");
  const QString outside = home.path("keep/2024_01_01");
  WriteRecording(outside + "/note");
  {
    ScopedMount readOnly(ScopedMount::ReadOnly, stuck);
    if (!readOnly.ok())
      GTEST_SKIP() << "needs root to make a folder that cannot be deleted";
    EXPECT_EQ(server.DeleteOldestDay(), 0) << "a day that stays made no room";
    EXPECT_EQ(server.PendingDeletions(), QStringList{stuck});
    server.CheckDisk(); // still mounted: still pending
    EXPECT_EQ(server.PendingDeletions(), QStringList{stuck});
  }
  QFile xml(TDiskServer::DeleteInfoPath());
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  const QByteArray text = xml.readAll();
  EXPECT_TRUE(text.contains("<DeleteInfo>")) << text.constData();
  EXPECT_TRUE(text.contains("<Dir>" + stuck.toUtf8() + "</Dir>")) << text.constData();
  xml.close();

  // A path that is no day folder of a recording disk is never deleted from the file, nor one
  // that a link leads elsewhere.
  const QString link = d + TDiskServer::RecordRoot(1) + "Link";
  ASSERT_TRUE(QFile::link(home.path("keep"), link));
  QFile edit(TDiskServer::DeleteInfoPath());
  ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
  edit.write("<?xml version=\"1.0\" ?>\r\n<DeleteInfo><Dir>" + stuck.toUtf8() + "</Dir><Dir>" +
             outside.toUtf8() + "</Dir><Dir>" + link.toUtf8() + "/2024_01_01</Dir><Dir>" +
             d.toUtf8() +
             "TavmoFile/REAL/Normal/Gate/../../../../keep/2024_01_01</Dir></DeleteInfo>");
  edit.close();

  TDiskServer restarted(&space);
  restarted.OnRecordOptionsChanged(server.GetRecordOptions(), 0);
  restarted.LoadDeleteInfo();
  EXPECT_EQ(restarted.PendingDeletions(), QStringList{stuck});
  restarted.CheckDisk();
  EXPECT_FALSE(QFileInfo::exists(stuck));
  EXPECT_TRUE(restarted.PendingDeletions().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(outside + "/note"));
}

// Pending deletions read back from the file follow the scans' rule: an edited file or a clock set
// back never deletes today's recordings or a later day's; they stay pending for their time.
TEST_F(DiskServerFixture, PendingDeletionsNeverTakeTodayOrALaterDay) {
  Configure(90000, 90000, 1);
  const QString old = Day(d, "Gate", "2024_03_31"), today = Day(d, "Gate", "2024_04_01"),
                later = Day(e, "Gate", "2024_04_02");
  const QByteArray todayHash = WriteRecording(today + "/P_01/09_00_00.264");
  const QByteArray laterHash = WriteRecording(later + "/P_01/09_00_00.264");
  WriteRecording(old + "/P_01/09_00_00.264");
  QFile edit(TDiskServer::DeleteInfoPath());
  ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
  edit.write("<?xml version=\"1.0\" ?>\r\n<DeleteInfo><Dir>" + old.toUtf8() + "</Dir><Dir>" +
             today.toUtf8() + "</Dir><Dir>" + later.toUtf8() + "</Dir></DeleteInfo>");
  edit.close();

  server.LoadDeleteInfo();
  server.CheckDisk();
  EXPECT_FALSE(QFileInfo::exists(old));
  EXPECT_EQ(HashOf(today + "/P_01/09_00_00.264"), todayHash);
  EXPECT_EQ(HashOf(later + "/P_01/09_00_00.264"), laterHash);
  EXPECT_EQ(server.PendingDeletions(), QStringList({today, later}));
  clock.Advance(2LL * 24 * 3600 * 1000); // 2024-04-03: both are past days now
  server.CheckDisk();
  EXPECT_FALSE(QFileInfo::exists(today));
  EXPECT_FALSE(QFileInfo::exists(later));
  EXPECT_TRUE(server.PendingDeletions().isEmpty());
}

// A record file that never received a frame (a crash between its creation and the first frame,
// from before this version too) is removed by the scan, in either name form; a file being created
// this minute, one with content and other files stay.
TEST_F(DiskServerFixture, TheScanRemovesRecordFilesThatNeverGotAFrame) {
  Configure(90000, 90000);
  const QString folder = Day(d, "Gate", "2024_03_20") + "/P_01/";
  const QString alarmFolder = Day(e, "Gate", "2024_04_01", 2) + "/P_02/";
  QDir().mkpath(folder);
  QDir().mkpath(alarmFolder);
  const QDateTime old = clock.now().addSecs(-kEmptyRecordAgeSeconds);
  const auto touch = [](const QString& path, const QDateTime& when, int bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return false;
    f.write(QByteArray(bytes, 'x'));
    return f.setFileTime(when, QFileDevice::FileModificationTime);
  };
  const struct {
    QString path;
    QDateTime written;
    int bytes;
    bool kept;
  } files[] = {
      {folder + "08_00_00.264", old, 0, false},
      {folder + "08_00_00_01.264", old, 0, false},
      {alarmFolder + "10_00_00.asf", old, 0, false},
      {folder + "09_00_00.264", clock.now().addSecs(-10), 0, true},
      {folder + "10_00_00.264", old, 200, true},
      {folder + "notes.txt", old, 0, true},
  };
  for (const auto& f : files)
    ASSERT_TRUE(touch(f.path, f.written, f.bytes)) << f.path.toStdString();
  // Links are never followed, to a file or to a channel folder elsewhere.
  const QString outside = d + "outside/";
  QDir().mkpath(outside);
  ASSERT_TRUE(touch(outside + "07_00_00.264", old, 0));
  ASSERT_TRUE(QFile::link(outside + "07_00_00.264", folder + "07_00_00.264"));
  ASSERT_TRUE(QFile::link(outside, Day(d, "Gate", "2024_03_20") + "/P_03"));
  server.CheckDisk();
  for (const auto& f : files)
    EXPECT_EQ(QFileInfo::exists(f.path), f.kept) << f.path.toStdString();
  EXPECT_TRUE(QFileInfo(folder + "07_00_00.264").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outside + "07_00_00.264"));
}

// After the first pass the scan looks only at the days being recorded: today's and yesterday's
// of the device folders handed out since the start; no other day folder is read.
TEST_F(DiskServerFixture, LaterScansLookOnlyAtTheDaysBeingRecorded) {
  Configure(90000, 90000);
  server.CheckDisk(); // the first pass, over every day
  ASSERT_EQ(server.AllocRecordPath("Gate", "h", 1, 1), d + TDiskServer::RecordRoot(1) + "Gate");
  const QDateTime old = clock.now().addSecs(-kEmptyRecordAgeSeconds);
  const struct {
    QString folder;
    bool kept;
  } leftovers[] = {
      {Day(d, "Gate", "2024_04_01"), false}, {Day(d, "Gate", "2024_03_31"), false},
      {Day(d, "Gate", "2024_03_30"), true}, // no longer recorded
      {Day(d, "Gate", "2024_04_02"), true}, // a future day is recorded by nobody
      {Day(d, "Yard", "2024_04_01"), true}, // not recorded since the start
      {Day(e, "Gate", "2024_04_01"), true}, // the disk it was not handed out on
  };
  for (const auto& l : leftovers) {
    QDir().mkpath(l.folder + "/P_01");
    QFile f(l.folder + "/P_01/08_00_00.264");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  server.CheckDisk();
  for (const auto& l : leftovers)
    EXPECT_EQ(QFileInfo::exists(l.folder + "/P_01/08_00_00.264"), l.kept) << l.folder.toStdString();
}

TEST_F(DiskServerFixture, TheLogGoesToTheProgramFolder) {
  Configure(3000, 100);
  server.GetLog().Open(TDiskServer::LogFolder());
  server.AllocRecordPath("Gate", "h", 1, 1);
  QFile log(server.GetLog().FilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.fileName().startsWith(home.path("DiskServerLog/")))
      << log.fileName().toStdString();
  EXPECT_TRUE(QString::fromUtf8(log.readAll())
                  .contains("录像路径为【" + d + "TavmoFile/REAL/Normal/Gate】"));
}

// The full road on a file system that really fills up: every finished file stays whole. A disk
// with no space left is full with a reserve of 0 too.
TEST(DiskServerFullDisk, AReallyFullDiskStopsOrDeletesTheOldestDayAndKeepsFinishedFiles) {
  for (const auto& [policy, reserve] : {std::pair{0, 2}, std::pair{1, 2}, std::pair{0, 0}}) {
    SCOPED_TRACE(policy);
    SCOPED_TRACE(reserve);
    TempHome home;
    FakeClock clock{QDateTime(QDate(2024, 4, 1), QTime(10, 0))};
    const QString disk = home.path("disk/");
    ScopedMount tmpfs(ScopedMount::Tmpfs, disk, 16 << 20);
    if (!tmpfs.ok())
      GTEST_SKIP() << "a size-limited tmpfs needs root; the injected figures cover the road";
    MainWindow window;
    TDiskServer server; // free space from the file system itself
    server.SetMainWindow(window.GetSafeHwnd());
    RECORD_CONFIG b = block({disk}, reserve); // MB, on a 16 MB disk
    b.ProcDiskFull = policy;
    server.OnRecordOptionsChanged(b, 0);
    const QString root = disk + TDiskServer::RecordRoot(1) + "Gate/";
    const QString old = root + "2024_03_31/P_01/10_00_00.264";
    const QString today = root + "2024_04_01/P_01/09_00_00.264";
    const QByteArray oldHash = WriteRecording(old, 3 << 20);
    const QByteArray todayHash = WriteRecording(today, 3 << 20);
    EXPECT_FALSE(server.AllocRecordPath("Gate", "h", 1, 1).isEmpty());

    FillDisk(disk);
    ASSERT_EQ(GetDiskFreeMB(disk), 0);
    if (policy == 0) {
      EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, 1), QString()) << "no room: no file starts";
      window.Take();
      server.CheckDisk();
      EXPECT_EQ(window.Take(), full);
      EXPECT_EQ(HashOf(old), oldHash) << "policy 0 deletes nothing";
    } else {
      EXPECT_EQ(server.AllocRecordPath("Gate", "h", 1, 1), root.chopped(1))
          << "the start deletes the oldest day and takes the room";
      EXPECT_EQ(window.Take(), none);
      EXPECT_FALSE(QFileInfo::exists(old));
      EXPECT_GE(GetDiskFreeMB(disk), 2) << "the oldest day made room";
    }
    EXPECT_EQ(HashOf(today), todayHash) << "today's finished file is whole";
    server.SetMainWindow({});
  }
}
