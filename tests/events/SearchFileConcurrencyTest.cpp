// The record search over real folders: which device folders and files a request takes, the
// results and messages it gives, and how soon a stop ends it.
#include "events/SearchFile.h"
#include "events/SearchFileRules.h"
#include "platform/WindowMessages.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// The mode picks the part of the folder name that the text is held against: 0 the name before the
// last "(", 1 the host between the brackets. Mode 5 with no text asks just whether the folder has
// the form name(address), with or without "_port".
TEST(SearchFileRulesTest, DeviceFolders) {
  struct Case {
    const char* folder;
    int mode;
    const char* text;
    bool exact;
    bool matches;
  };
  const Case cases[] = {
      {"Gate(192.168.1.20_8200)", 5, "", true, true},
      {"Gate(192.168.1.20)", 0, "", true, true}, // mode 0 without text: the folder form
      {"Gate(camera)", 5, "", true, false},
      {"Gate(192.168.1.256)", 5, "", true, false},
      {"Gate", 5, "", true, false},
      {"Gate(192.168.1.20)", 0, "gat", false, true},
      {"Gate(192.168.1.20)", 0, "gat", true, false},
      {"Gate(192.168.1.20)", 0, "GATE", true, true},
      {"Gate", 0, "Gate", true, false}, // no "(": no name part
      {"Front(Gate)(10.0.0.1)", 0, "front(gate)", true, true},
      {"Gate(192.168.1.20_8200)", 1, "192.168.1.20_8200", true, true},
      {"Gate(192.168.1.20)", 1, "192.168.1.20_8200", true, true}, // the text's part before "_"
      {"Gate(192.168.1.20)", 1, "168.1", false, true},
      {"Gate(192.168.1.20)", 1, "168.1", true, false},
      {"Gate(1.2)", 1, "1.2", true, true},
      {"Gate(1)", 1, "1", true, false}, // "(" less than 4 characters before the end
      {"Gate(192.168.1.20", 1, "192.168.1.20", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeviceFolderMatches(c.folder, c.mode, c.text, c.exact), c.matches)
        << c.folder << " mode " << c.mode << " '" << c.text << "' exact " << c.exact;
}

TEST(SearchFileRulesTest, RecordFiles) {
  struct Case {
    const char* name;
    int channel;
    bool matches;
    // What stands before "_CH" in the name; empty when the name begins with "CH".
    const char* prefix;
  };
  // The fixed tail CHnn_hh_mm_ss.avi is 17 characters long, so "H03_10_20_30.avi" with its 16 is
  // too short to match. Channel 0 accepts any channel, and the extension must be in lower case.
  const Case cases[] = {
      {"2013-05-01_CH03_10_20_30.avi", 0, true, "2013-05-01"},
      {"2013-05-01_CH03_10_20_30.avi", 3, true, "2013-05-01"},
      {"2013-05-01_CH03_10_20_30.avi", 4, false, ""},
      {"CH12_23_59_59.avi", 12, true, ""},
      {"2013-05-01_CH03_10_20_30.AVI", 0, false, ""},
      {"2013-05-01_CH03_10_20_30.avi.part", 0, false, ""},
      {"2013-05-01_XX03_10_20_30.avi", 0, false, ""},
      {"2013-05-01_CH03-10_20_30.avi", 0, false, ""},
      {"H03_10_20_30.avi", 0, false, ""},
      {".avi", 0, false, ""},
  };
  for (const Case& c : cases) {
    // Starts as a value no name yields, so a match without a prefix, such as CH12_23_59_59.avi,
    // passes only if the function really writes an empty one.
    std::string_view prefix = "unset";
    EXPECT_EQ(RecordFileMatches(c.name, c.channel, &prefix), c.matches) << c.name;
    if (c.matches) {
      EXPECT_EQ(prefix, c.prefix) << c.name;
    }
  }
  // A disk entry has to be an absolute path; bare letters, the empty entry and relative paths are
  // refused before any folder is looked at.
  for (const char* entry : {"B", "c", "", "disk/rel"})
    EXPECT_FALSE(IsSearchableDisk(entry)) << entry;
  EXPECT_TRUE(IsSearchableDisk("/srv/rec1/"));
  // An empty sub folder is valid. Anything else has to be a single folder name, so both separators
  // and the dot names are refused below.
  for (const char* sub : {"", "rec", "2013_05_01"})
    EXPECT_TRUE(IsPlainSubFolder(sub)) << sub;
  for (const char* sub : {"..", ".", "../Alarm", "a/b", "a\\b"})
    EXPECT_FALSE(IsPlainSubFolder(sub)) << sub;

  QDate date;
  EXPECT_TRUE(ReadFolderDate("2013_05_01", &date));
  EXPECT_EQ(date, QDate(2013, 5, 1));
  EXPECT_FALSE(ReadFolderDate("2013_13_01", &date));
  EXPECT_FALSE(ReadFolderDate("2013-05-01", &date));
  // Both ends of the range count: a range of one day contains that day, and the day after its end
  // is already outside.
  EXPECT_TRUE(IsDateBetween(QDate(2013, 5, 1), QDate(2013, 5, 1), QDate(2013, 5, 1)));
  EXPECT_FALSE(IsDateBetween(QDate(2013, 5, 2), QDate(2013, 4, 1), QDate(2013, 5, 1)));
}

// One file of the given length (sparse: no blocks are written).
void MakeFile(const QString& path, qint64 length) {
  // Opening a file for writing does not create its folders, so they are made first.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // A failed ASSERT leaves this helper alone: the test is marked as failed, but its caller goes
  // on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(length));
}

// Receives the search's callbacks and keeps what they report. The lock covers the results because
// the callback can run while the test's own thread is reading them.
struct Collector {
  std::mutex lock;
  std::vector<SearchFileResult> results;
  TSearchFile* stopAt = nullptr; // asks the search to stop when results reach stopAfter
  size_t stopAfter = 0;
  // Static so that it fits a plain function pointer; the user value given to SetSearchCB brings
  // the Collector back.
  static void Callback(const SearchFileResult* result, void* user) {
    auto* self = static_cast<Collector*>(user);
    std::lock_guard guard(self->lock);
    self->results.push_back(*result);
    // StopSearch is called from within the search's own callback and with the lock held, so it may
    // only ask for the end. If it waited for the search to finish, neither could go on. Results
    // that still came after the stop would be stored too and would show up in the count.
    if (self->stopAt && self->results.size() == self->stopAfter)
      self->stopAt->StopSearch();
  }
  QStringList Names() {
    std::lock_guard guard(lock);
    QStringList names;
    for (const SearchFileResult& r : results)
      names << r.fileName;
    // The order in which folders are read is not fixed, so names are compared sorted.
    names.sort();
    return names;
  }
};

// Stands in for the window that a search reports to: it records each message with its WPARAM,
// which carries the search id, and can stop the search while the begin message is still being
// handled.
struct Owner : MessageTarget {
  std::vector<std::pair<UINT, WPARAM>> messages;
  TSearchFile* stopOnBegin = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    messages.push_back({message, wParam});
    if (message == WM_SEARCH_FILE_BEGIN && stopOnBegin)
      stopOnBegin->StopSearch();
    return 0;
  }
  // Looks at the last message alone, so anything sent after the end message would make Run wait
  // until its time is up.
  bool Ended() const { return !messages.empty() && messages.back().first == WM_SEARCH_FILE_END; }
};

class SearchFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A file of exactly kMinRecordFileBytes is expected to be left out, so the length has to be
    // greater than that limit.
    const qint64 big = 600000, small = kMinRecordFileBytes;
    const QString normal1 = disk1() + "TavmoFile/REAL/Normal/",
                  normal2 = disk2() + "TavmoFile/REAL/Normal/";
    MakeFile(normal1 + "Gate(192.168.1.20_8200)/rec/2013-05-01_CH03_10_20_30.avi", big);
    MakeFile(normal1 + "Gate(192.168.1.20_8200)/rec/2013-05-01_CH04_10_20_30.avi", big);
    MakeFile(normal1 + "Gate(192.168.1.20_8200)/rec/2013-05-01_CH03_11_00_00.avi", small);
    MakeFile(normal1 + "Gate(192.168.1.20_8200)/rec/2013-05-01_CH03_12_00_00.AVI", big);
    MakeFile(normal1 + "Gate(192.168.1.20_8200)/2013-05-01_CH03_13_00_00.avi", big); // not in rec
    // "camera" is not an address, so the folder form rejects this device although its file would
    // match.
    MakeFile(normal1 + "Yard(camera)/rec/2013-05-01_CH01_10_00_00.avi", big);
    MakeFile(normal2 + "Door(10.0.0.7)/rec/CH01_08_00_00.avi", big);
    MakeFile(disk2() + "TavmoFile/REAL/Alarm/Door(10.0.0.7)/rec/A_CH02_09_00_00.avi", big);
  }
  QString disk1() const { return disks.path() + "/one/"; }
  QString disk2() const { return disks.path() + "/two/"; }
  // Entry 2 stays unset and entry 4 names a folder that does not exist. Files of disk2 in entry 3
  // must still be found, so a gap or a bad entry may not end the walk over the drives.
  SearchFileRequest Request() const {
    SearchFileRequest request;
    request.subFolder = "rec";
    request.drives[0] = "B"; // not a folder: skipped
    request.drives[1] = disk1();
    request.drives[3] = disk2();
    request.drives[4] = disks.path() + "/missing/";
    request.searchId = 17;
    return request;
  }
  // Runs a search to its end message.
  void Run(TSearchFile& search, Owner& owner, const SearchFileRequest& request) {
    ASSERT_EQ(search.DoSearch(request), 0);
    // Waits for both signs of the end, since the end message and the change of IsRunning need not
    // come at the same moment. After this the results can be read without the lock.
    ASSERT_TRUE(WaitUntil([&] { return owner.Ended() && !search.IsRunning(); }, 30000));
  }
  // Runs the request to its end with a searcher of its own; what it found.
  std::vector<SearchFileResult> Found(SearchFileRequest request) {
    TSearchFile search;
    Collector collector;
    Owner owner;
    search.SetSearchCB(&Collector::Callback, &collector);
    request.owner = owner.GetSafeHwnd();
    Run(search, owner, request);
    return collector.results;
  }
  TempHome home;
  QTemporaryDir disks;
};

TEST_F(SearchFileTest, FindsTheFilesTheRequestAsksFor) {
  struct Case {
    const char* what;
    int kind, channel, mode;
    const char* text;
    QStringList names;
  };
  const Case cases[] = {
      {"all normal",
       1,
       0,
       0,
       "",
       {"2013-05-01_CH03_10_20_30.avi", "2013-05-01_CH04_10_20_30.avi", "CH01_08_00_00.avi"}},
      {"channel 3", 1, 3, 0, "", {"2013-05-01_CH03_10_20_30.avi"}},
      {"channel 4 by name", 1, 4, 0, "gate", {"2013-05-01_CH04_10_20_30.avi"}},
      {"by host", 1, 0, 1, "10.0.0.7_8200", {"CH01_08_00_00.avi"}},
      {"alarm", 2, 0, 9, "", {"A_CH02_09_00_00.avi"}},
      {"no such kind", 3, 0, 0, "", {}},
  };
  for (const Case& c : cases) {
    TSearchFile search;
    Collector collector;
    Owner owner;
    search.SetSearchCB(&Collector::Callback, &collector);
    SearchFileRequest request = Request();
    request.kind = c.kind;
    request.channel = c.channel;
    request.mode = c.mode;
    request.filterText = c.text;
    request.owner = owner.GetSafeHwnd();
    Run(search, owner, request);
    EXPECT_EQ(collector.Names(), c.names) << c.what;
    // Exactly one begin and one end message, even for a kind that finds nothing; results go
    // through the callback and add no messages.
    ASSERT_EQ(owner.messages.size(), 2u) << c.what;
    EXPECT_EQ(owner.messages[0], std::make_pair(WM_SEARCH_FILE_BEGIN, WPARAM(17)));
    EXPECT_EQ(owner.messages[1], std::make_pair(WM_SEARCH_FILE_END, WPARAM(17)));
  }

  TSearchFile search;
  Collector collector;
  Owner owner;
  search.SetSearchCB(&Collector::Callback, &collector);
  SearchFileRequest request = Request();
  request.channel = 3;
  request.owner = owner.GetSafeHwnd();
  Run(search, owner, request);
  ASSERT_EQ(collector.results.size(), 1u);
  const SearchFileResult& r = collector.results[0];
  EXPECT_EQ(r.prefix, "2013-05-01");
  EXPECT_EQ(r.filePath,
            disk1() + "TavmoFile/REAL/Normal/Gate(192.168.1.20_8200)/rec/" + r.fileName);
  EXPECT_EQ(r.length, 600000u);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.searchId, 17);
  EXPECT_EQ(r.lastWriteTime, QFileInfo(r.filePath).lastModified().toSecsSinceEpoch());
  EXPECT_GT(r.creationTime, 0);
  // This search appends to the same collector, which may move its results, so r must not be used
  // from here on.
  EXPECT_EQ(search.DoSearch(request), 0) << "a searcher serves one search after the other";
  ASSERT_TRUE(WaitUntil([&] { return !search.IsRunning(); }, 30000));

  // Without a callback, or without its user value, nothing is reported, and no owner, no message.
  TSearchFile quiet;
  // The callback would dereference its null user value, so calling it at all would crash the test.
  quiet.SetSearchCB(&Collector::Callback, nullptr);
  request.owner = nullptr;
  ASSERT_EQ(quiet.DoSearch(request), 0);
  ASSERT_TRUE(WaitUntil([&] { return !quiet.IsRunning(); }, 30000));
}

// A stop ends the search after the file at hand: the files reported before it stay the only ones.
TEST_F(SearchFileTest, AStopEndsTheSearchAfterTheFileAtHand) {
  // Two hundred files give a late stop plenty to report beyond the expected count. The names hold
  // minutes and seconds: i = 125 becomes P_CH01_00_02_05.avi.
  const QString many = disk1() + "TavmoFile/REAL/Normal/Many(10.1.1.1)/rec/";
  for (int i = 0; i < 200; ++i)
    MakeFile(many + QString("P_CH01_00_%1_%2.avi")
                        .arg(i / 60, 2, 10, QChar('0'))
                        .arg(i % 60, 2, 10, QChar('0')),
             600000);
  struct Case {
    const char* what;
    size_t stopAfter; // 0: stopped while the begin message is handled
    size_t reported;
  };
  const Case cases[] = {
      {"on the begin message", 0, 0}, {"after one file", 1, 1}, {"after ten", 10, 10}};
  for (const Case& c : cases) {
    TSearchFile search;
    Collector collector;
    Owner owner;
    // Each case has one source of the stop: the collector after a number of files, or the owner
    // during the begin message.
    collector.stopAt = c.stopAfter ? &search : nullptr;
    collector.stopAfter = c.stopAfter;
    owner.stopOnBegin = c.stopAfter ? nullptr : &search;
    search.SetSearchCB(&Collector::Callback, &collector);
    SearchFileRequest request = Request();
    request.channel = 1;
    request.owner = owner.GetSafeHwnd();
    Run(search, owner, request);
    EXPECT_EQ(collector.results.size(), c.reported) << c.what;
    EXPECT_EQ(owner.messages.size(), 2u) << c.what << ": the end message still comes";
  }
  TSearchFile idle;
  idle.StopSearch(); // nothing runs: nothing happens
  EXPECT_FALSE(idle.IsRunning());

  // An owner that drops its searcher at once, on its own thread, does not wait for ever.
  Owner owner;
  auto dropped = std::make_unique<TSearchFile>();
  SearchFileRequest request = Request();
  request.owner = owner.GetSafeHwnd();
  ASSERT_EQ(dropped->DoSearch(request), 0);
  // The searcher is destroyed while its search may still be running; the owner outlives it. Just
  // the first message is checked afterwards, which leaves open whether an end message follows.
  dropped.reset();
  ASSERT_FALSE(owner.messages.empty());
  EXPECT_EQ(owner.messages.front().first, UINT(WM_SEARCH_FILE_BEGIN));
}

TEST_F(SearchFileTest, EachSearcherHasALogBelowTheProgramFolder) {
  TSearchFile search;
  const QString log = search.LogFilePath();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(
      log.startsWith(home.dir() + "ZUD_LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "/"))
      << log.toStdString();
  EXPECT_TRUE(log.endsWith(".txt"));
  // The log exists as soon as the searcher is constructed, before any search or line.
  EXPECT_EQ(QFileInfo(log).size(), 0) << "created empty";
  EXPECT_EQ(search.WriteLogLine("search begun"), 0);
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray line = file.readAll();
  // The pattern is anchored at both ends and applied to the whole file, so one call must write one
  // line and nothing else. The file is read without text mode, which keeps the \r\n visible.
  EXPECT_TRUE(QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]search begun\r\n$)")
                  .match(QString::fromUtf8(line))
                  .hasMatch())
      << line.toStdString();
}

} // namespace

namespace {

TEST(SearchFileRulesTest, RecordingNames) {
  struct Case {
    const char *day, *channelFolder, *file;
    bool reads;
    QDateTime start;
    int channel;
  };
  const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 2));
  // Day, channel and time are each checked as values, not just as digits: February 30 and hour 25
  // are refused. Channel folders count from P_01, so P_00 is no recording, while channel 0 in a
  // request means any channel.
  const Case cases[] = {
      {"2026_03_05", "P_03", "09_07_02.asf", true, at, 3},
      {"2026_03_05", "P_03", "09_07_02_01.asf", true, at, 3}, // a later file of that second
      {"2026_03_05", "P_12", "09_07_02.264", true, at, 12},
      {"2026_03_05", "P_01", "09_07_02.H264", true, at, 1},
      {"2026_03_05", "P_03", "09_07_02.ASF", false, {}, 0},
      {"2026_03_05", "P_03", "09_07_02.asf.part", false, {}, 0},
      {"2026_03_05", "P_03", "25_07_02.asf", false, {}, 0},
      {"2026_03_05", "P_03", "9_07_02.asf", false, {}, 0},
      {"2026_03_05", "P_00", "09_07_02.asf", false, {}, 0},
      {"2026_03_05", "Q_03", "09_07_02.asf", false, {}, 0},
      {"2026_02_30", "P_03", "09_07_02.asf", false, {}, 0},
      {"2026-03-05", "P_03", "09_07_02.asf", false, {}, 0},
  };
  for (const Case& c : cases) {
    QDateTime start;
    int channel = 0;
    EXPECT_EQ(ReadRecordingName(c.day, c.channelFolder, c.file, &start, &channel), c.reads)
        << c.day << "/" << c.channelFolder << "/" << c.file;
    // The outputs are compared for accepted names alone; a refusal promises nothing about them.
    if (c.reads) {
      EXPECT_EQ(start, c.start) << c.file;
      EXPECT_EQ(channel, c.channel) << c.file;
    }
  }
}

// This system's own recordings: the device folders named, the days asked for, the channel, both
// name forms of one second; empty files and other names are not recordings.
TEST_F(SearchFileTest, FindsThisSystemsRecordings) {
  const QString normal = disk1() + "TavmoFile/REAL/Normal/";
  MakeFile(normal + "Gate/2026_03_05/P_03/09_07_02.asf", 1000);
  MakeFile(normal + "Gate/2026_03_05/P_03/09_07_02_01.asf", 1000);
  MakeFile(normal + "Gate/2026_03_05/P_04/10_00_00.asf", 1000);
  MakeFile(normal + "Gate/2026_03_05/P_04/10_30_00.asf", 0);
  MakeFile(normal + "Gate/2026_03_05/P_04/notes.txt", 1000);
  MakeFile(normal + "Gate/2026_03_06/P_03/00_00_01.asf", 1000);
  MakeFile(normal + "Yard/2026_03_05/P_01/08_00_00.asf", 1000);
  MakeFile(disk2() + "TavmoFile/REAL/Alarm/Gate/2026_03_05/P_03/09_30_00.asf", 1000);
  struct Case {
    const char* what;
    int kind, channel;
    QStringList devices;
    QDate first, last;
    QStringList paths; // below the disks, sorted
  };
  const QDate day(2026, 3, 5);
  // An empty device list takes every device and null dates leave the range open. With channel 3
  // that still drops Yard, whose one recording is in P_01. Naming Yard in the alarm case does no
  // harm, though it has no alarm folder.
  const Case cases[] = {
      {"one device, one day",
       1,
       0,
       {"Gate"},
       day,
       day,
       {"one/TavmoFile/REAL/Normal/Gate/2026_03_05/P_03/09_07_02.asf",
        "one/TavmoFile/REAL/Normal/Gate/2026_03_05/P_03/09_07_02_01.asf",
        "one/TavmoFile/REAL/Normal/Gate/2026_03_05/P_04/10_00_00.asf"}},
      {"channel 4",
       1,
       4,
       {"Gate"},
       day,
       day,
       {"one/TavmoFile/REAL/Normal/Gate/2026_03_05/P_04/10_00_00.asf"}},
      {"every device, open days",
       1,
       3,
       {},
       {},
       {},
       {"one/TavmoFile/REAL/Normal/Gate/2026_03_05/P_03/09_07_02.asf",
        "one/TavmoFile/REAL/Normal/Gate/2026_03_05/P_03/09_07_02_01.asf",
        "one/TavmoFile/REAL/Normal/Gate/2026_03_06/P_03/00_00_01.asf"}},
      {"a device of no recordings", 1, 0, {"Door"}, {}, {}, {}},
      {"alarm",
       2,
       0,
       {"Gate", "Yard"},
       day,
       day,
       {"two/TavmoFile/REAL/Alarm/Gate/2026_03_05/P_03/09_30_00.asf"}},
  };
  for (const Case& c : cases) {
    SearchFileRequest request = Request();
    // Layout 1 selects the tree device/day/channel/file. It has no "rec" level, so the sub folder
    // that Request sets is cleared.
    request.layout = 1;
    request.subFolder.clear();
    request.kind = c.kind;
    request.channel = c.channel;
    request.deviceFolders = c.devices;
    request.firstDay = c.first;
    request.lastDay = c.last;
    QStringList paths;
    for (const SearchFileResult& r : Found(request)) {
      paths << r.filePath.mid(disks.path().size() + 1);
      // Counted from the end of the path, -1 is the file, -2 the channel folder, -3 the day and -4
      // the device. For the channel, "P_03" loses its first two characters and reads as 3.
      EXPECT_EQ(r.deviceFolder, r.filePath.section(u'/', -4, -4)) << r.filePath.toStdString();
      EXPECT_EQ(r.channel, r.filePath.section(u'/', -2, -2).mid(2).toInt());
      EXPECT_TRUE(r.start.isValid());
    }
    paths.sort();
    EXPECT_EQ(paths, c.paths) << c.what;
  }
}

} // namespace
