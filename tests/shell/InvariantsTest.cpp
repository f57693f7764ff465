// The invariants that every devsim and whole-program test checks at its tear-down, each seen to
// hold over a sound program folder and to fail once one fault is planted in it.
#include "support/Invariants.h"
#include "SimDevice.h"
#include "shell/LocalDatabase.h"
#include "support/LedgerRows.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "users/LogServer.h"

#include "device/DeviceTypes.h"
#include "platform/DbConnection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>

namespace {

// The file that Build really writes, with one start and one stop row in the log. Paths here are
// relative to the home.
constexpr char kRecording[] = "Record/Gate/2026_01_05/P_01/08_00_00.vz";
// A file closed before its first frame, which the disk thread deleted: its rows stay.
constexpr char kSwept[] = "Record/Gate/2026_01_05/P_01/07_59_58.vz";

// A sound folder: an administrator and "kate", who is given "Gate" of the devices "Gate" and
// "Yard"; Yard's channel records by schedule 1 and raises plan 2 on motion, and a window and the
// view group of the administrator show it; one closed record file of Gate with its two rows; a
// notice shown once.
struct SoundHome {
  // Members go in reverse order, so db lets go of its connection before home goes, which is also
  // the moment the folder may be checked.
  TempHome home;
  std::shared_ptr<db::Connection> db;
  // Row ids that Build fills in; they stay 0 until it has stored all the rows that yield them.
  int admin = 0, kate = 0, gate = 0, yard = 0;

  // The tables made once for all cases (the key derivation takes its time), copied for each.
  static QString EmptyDatabase() {
    // Static, so the template folder outlasts all the cases that copy from it. The result is kept
    // as well: if making it failed once, it is not tried again.
    static TempHome made;
    static const bool built = [] {
      // This connection ends with the lambda, so the template is let go before its first copy is
      // taken.
      const auto db = CreateDatabase(made.path("SoftData.ini"), DatabasePassword(), {});
      return db && RunSqlScript(*db, VZ_RESOURCE_DIR + "/SoftData_en.ini", {});
    }();
    // An empty path makes the copy in Build fail, so a broken template shows up as a failed Build.
    return built ? made.path("SoftData.ini") : QString();
  }

  // Returns false as soon as a step fails. It can succeed only once for a SoundHome, because
  // QFile::copy does not write over an existing file.
  bool Build() {
    if (!QFile::copy(EmptyDatabase(), home.path("SoftData.ini")))
      return false;
    db =
        db::Connection::Open(home.path("SoftData.ini"), DatabasePassword(), db::OpenMode::Existing);
    if (!db)
      return false;
    qint64 a = 0, user = 0, area = 0, g = 0, y = 0, channel = 0, map = 0;
    // The log rows below carry this full path, so it must be the same text as the path of the file
    // written here.
    const QString file = home.path(kRecording);
    QDir().mkpath(QFileInfo(file).path());
    QFile record(file);
    if (!record.open(QIODevice::WriteOnly) || record.write("frames") != 6)
      return false;
    // Closing writes out the buffered bytes, so the file has its content before a check looks at
    // the disk.
    record.close();
    // The && chain fixes the order and stops at the first failure. Later rows need the ids that
    // earlier inserts hand back through their last argument.
    bool ok =
        db->Insert("insert into UserList(UserName,UserLevel) values('admin',1)", {}, &a) &&
        db->Insert("insert into UserList(UserName,UserLevel) values('kate',2)", {}, &user) &&
        db->Insert("insert into AreaMng(AreaName,ParentAreaID) values('Site',0)", {}, &area) &&
        db->Insert("insert into MapMng(MapName,MapPath) values('Floor','f.png')", {}, &map);
    // id points to g or y, so the first insert of each round sets the device id that the next two
    // read through *id; channel passes from the second to the third in the same way. The ok in
    // front skips the second device if the first failed.
    for (const auto& [name, address, id] :
         {std::tuple{"Gate", "127.0.0.5", &g}, std::tuple{"Yard", "127.0.0.6", &y}})
      ok = ok &&
           db->Insert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum) "
                      "values(?,?,?,8000,?,1)",
                      {area, QString(name), QString(address), DEVTYPE_VORN}, id) &&
           db->Insert("insert into ChannelMng(DevID,ChNo,ChName) values(?,1,'Door')", {*id},
                      &channel) &&
           db->Execute("insert into MapPinMng(MapID,DevID,ChannelID,PinName) values(?,?,?,?)",
                       {map, *id, channel, QString(name)});
    admin = int(a);
    kate = int(user);
    gate = int(g);
    yard = int(y);
    // Schedule, plan, window and group row all hang on yard, the device kate is not given, so that
    // the scope faults have something beyond her reach to change. The log then gets a start and a
    // stop row for each of the two files, the recorder's under user 0, and at the end kate's
    // login, which nothing here ends with a logout.
    return ok &&
           db->Execute("update ChannelMng set RecScheduleID = 1, TriggerID_md = 2 where DevID = ?",
                       {yard}) &&
           db->Execute("insert into WndMng(WndIndex,PreType,PreID) select '0','0',ChannelID "
                       "from ChannelMng where DevID = ?",
                       {yard}) &&
           db->Execute("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) select "
                       "ChannelID,DevID,1,0,? from ChannelMng where DevID = ?",
                       {this->admin, yard}) &&
           db->Execute("insert into DeviceAssignInfo(UserID,DevType,DevID) values(?,?,?)",
                       {kate, DEVTYPE_VORN, gate}) &&
           Log(0, "", "Recording started Gate: " + file) &&
           Log(0, "", "Recording stopped Gate (127.0.0.5_8000): " + file + " (Disk full)") &&
           Log(0, "", "Recording started Gate: " + home.path(kSwept)) &&
           Log(0, "",
               "Recording stopped Gate: " + home.path(kSwept) + " (Stopped by the operator)") &&
           Log(kate, "kate", "Login", 10001) &&
           Log(kate, "kate", "Open video Gate (127.0.0.5_8000)");
  }
  // All rows carry one time, so only the order of the calls puts kate's login before the rows that
  // a fault adds later.
  bool Log(int userId, const QString& name, const QString& detail, int subType = 60002) {
    return db->Execute("insert into [Log](OperationTime,UserName,LogType,LogSubType,DETAIL,UserID) "
                       "values('2026-01-05 08:00:00',?,6,?,?,?)",
                       {name, subType, detail, userId});
  }
};

// One case of the table: the words shown when it fails, the invariant that must notice it, and the
// change that breaks the folder. plant returns whether the change was made; it is null where the
// fault lies in the list of notices and not in the folder.
struct PLANTED {
  const char* fault;
  Invariant invariant;
  std::function<bool(SoundHome&)> plant;
};

// Gives the six checks one call form, in which an empty list means that the invariant holds. Only
// UserScope uses the snapshot and only NoticeOncePerCause the notices; the others read the folder
// alone.
QStringList Check(Invariant invariant, const QString& home, const ScopeSnapshot& scope,
                  const QList<ShownNotice>& notices) {
  switch (invariant) {
  case Invariant::RecordingLedger: return CheckRecordingLedger(home);
  case Invariant::DeviceIdentity: return CheckDeviceIdentity(home);
  case Invariant::UserScope:
    // Two checks joined into one list: one compares the folder with the snapshot taken before the
    // fault, the other needs no snapshot. A problem from either counts.
    return CheckUserScope(home, scope, {"Gate", "Door", "Gate 2"}) + CheckUserScope(home);
  case Invariant::DatabaseIntegrity: return CheckDatabaseIntegrity(home);
  case Invariant::NoticeOncePerCause: return CheckNoticeOncePerCause(notices);
  case Invariant::LogRowsTrue: return CheckLogRowsTrue(home);
  }
  // Reached only for a value without a case. Without a default the compiler can warn about a new
  // invariant that has no check; here it would pass as holding.
  return {};
}

// The start from which the notices below are counted in seconds.
const QDateTime kAt(QDate(2026, 1, 5), QTime(8, 0));

} // namespace

// Each fault is planted in a folder of its own, after all the invariants were seen to hold there.
// A failure afterwards therefore comes from the fault and not from the folder or from an earlier
// case.
TEST(Invariants, EachHoldsOverASoundFolderAndFailsOnItsPlantedFault) {
  const auto file = [](SoundHome& h) { return h.home.path(kRecording); };
  const PLANTED planted[] = {
      {"a closed file without its stop row", Invariant::RecordingLedger,
       [](SoundHome& h) {
         return h.db->Execute("delete from [Log] where DETAIL like 'Recording stopped%'");
       }},
      {"a file with two stop rows", Invariant::RecordingLedger,
       [&](SoundHome& h) { return h.Log(0, "", "Recording stopped Gate: " + file(h) + " (Cut)"); }},
      {"a stop row without its cause", Invariant::RecordingLedger,
       [&](SoundHome& h) {
         return h.db->Execute("update [Log] set DETAIL = ? where DETAIL like 'Recording stopped%'",
                              {"Recording stopped Gate: " + file(h)});
       }},
      {"a file on disk without a start row", Invariant::RecordingLedger,
       [](SoundHome& h) {
         // The file object goes when the lambda returns, which closes it and puts the one byte on
         // the disk before the check runs.
         QFile other(h.home.path("Record/Yard/2026_01_05/P_01/09_00_00.vz"));
         return QDir().mkpath(QFileInfo(other).path()) && other.open(QIODevice::WriteOnly) &&
                other.write("x") == 1;
       }},
      {"a row naming a file that never existed", Invariant::RecordingLedger,
       [&](SoundHome& h) {
         // This path gets a start row alone and no file. The swept file is missing as well but
         // passes, since it has both a start and a stop row.
         return h.Log(0, "",
                      "Recording started Yard: " +
                          h.home.path("Record/Gate/2026_01_05/P_01/10_00_00.vz"));
       }},
      {"a gone file with its start row only", Invariant::RecordingLedger,
       [](SoundHome& h) {
         // The whole text is compared, so just the swept file's stop row goes and the pair of the
         // file on disk stays as it was.
         return h.db->Execute(
             "delete from [Log] where DETAIL = ?",
             {"Recording stopped Gate: " + h.home.path(kSwept) + " (Stopped by the operator)"});
       }},
      {"a gone file with two start rows", Invariant::RecordingLedger,
       [](SoundHome& h) { return h.Log(0, "", "Recording started Gate: " + h.home.path(kSwept)); }},
      {"two devices of one name, told apart by case and spaces", Invariant::DeviceIdentity,
       [](SoundHome& h) {
         // " gate " and "Gate" differ as stored texts and become equal only once blanks and case
         // are left out.
         return h.db->Execute("update DevMng set ServerName = ' gate ' where DevID = ?", {h.yard});
       }},
      {"two devices of one folder", Invariant::DeviceIdentity,
       [](SoundHome& h) {
         // The names stay different, so comparing names finds nothing. They clash as folders,
         // where a slash cannot be part of a name.
         return h.db->Execute("update DevMng set ServerName = 'A/B' where DevID = ?", {h.gate}) &&
                h.db->Execute("update DevMng set ServerName = 'A_B' where DevID = ?", {h.yard});
       }},
      {"one camera by its service address", Invariant::DeviceIdentity,
       [](SoundHome& h) {
         // The address now holds Gate's host and port 8000, while DevPort says 80. The clash shows
         // only if host and port are read out of the address and the column is not relied on.
         return h.db->Execute(
             "update DevMng set DevIP = 'http://127.0.0.5:8000/onvif/device_service', "
             "DevPort = 80 where DevID = ?",
             {h.yard});
       }},
      {"a row of a device she is not given changed", Invariant::UserScope,
       [](SoundHome& h) {
         // kate is given Gate only, so the pin of Yard must still be as it was in the snapshot.
         return h.db->Execute("delete from MapPinMng where DevID = ?", {h.yard});
       }},
      {"a schedule a channel she is not given records by changed", Invariant::UserScope,
       [](SoundHome& h) {
         // The schedule names no device itself. It is out of her reach because Build made Yard's
         // channel record by schedule 1.
         return h.db->Execute("update TimeSchedule set Name = 'Night' where ID = 1");
       }},
      {"a plan a channel she is not given raises changed", Invariant::UserScope,
       [](SoundHome& h) {
         // Plan 2 is tied to Yard in the same way, through the TriggerID_md of its channel.
         return h.db->Execute("update [Trigger] set AlarmSound = 1 where ID = 2");
       }},
      {"the administrator's saved window gone", Invariant::UserScope,
       [](SoundHome& h) { return h.db->Execute("delete from WndMng"); }},
      {"the administrator's group row of a device she is not given renumbered",
       Invariant::UserScope,
       [](SoundHome& h) {
         // Build stored this row with GroupSeq 0, so the row survives and only its place changes;
         // counting rows would not find it.
         return h.db->Execute("update GroupCHMng set GroupSeq = 1 where UserID = ?", {h.admin});
       }},
      {"her log row names a device she is not given", Invariant::UserScope,
       [](SoundHome& h) { return h.Log(h.kate, "kate", "Open video Yard (127.0.0.6_8000)"); }},
      {"a channel whose device is gone", Invariant::DatabaseIntegrity,
       [](SoundHome& h) { return h.db->Execute("delete from DevMng where DevID = ?", {h.yard}); }},
      {"an assignment of a user who is gone", Invariant::DatabaseIntegrity,
       [](SoundHome& h) {
         // Only the user's row is deleted, so the assignment of Gate that Build gave her now
         // points to nobody.
         return h.db->Execute("delete from UserList where UserID = ?", {h.kate});
       }},
      {"a damaged page", Invariant::DatabaseIntegrity,
       [](SoundHome& h) {
         // The connection is let go before the file is changed underneath it.
         h.db.reset();
         QFile f(h.home.path("SoftData.ini"));
         // With at least 8192 bytes, the 4096 written from the middle fit into the file and leave
         // its first 4096 alone. At exactly 8192 they cover bytes 4096 to 8191, so the file does
         // not grow.
         if (!f.open(QIODevice::ReadWrite) || f.size() < 8192)
           return false;
         f.seek(f.size() / 2);
         return f.write(QByteArray(4096, '\x5A')) == 4096;
       }},
      {"one notice twice in 2 s", Invariant::NoticeOncePerCause, nullptr},
      {"an alarm row under no user naming one", Invariant::LogRowsTrue,
       [](SoundHome& h) {
         // User id 0 stands for no user, so a name beside it contradicts the row.
         return h.db->Execute("insert into Alarm(AlarmTime,UserName,DETAIL,UserID) "
                              "values('2026-01-05 08:00:01','kate','Motion detection Yard',0)");
       }},
      {"a row under her id naming another", Invariant::LogRowsTrue,
       [](SoundHome& h) { return h.Log(h.kate, "admin", "Lock"); }},
      {"a row under the administrator, true of him, written while she is logged in",
       Invariant::LogRowsTrue, [](SoundHome& h) { return h.Log(h.admin, "admin", "Lock"); }},
      {"an alarm under the administrator while she is logged in", Invariant::LogRowsTrue,
       [](SoundHome& h) {
         // Name and id agree here, so the row is wrong only because kate's login is the last one
         // in the log.
         return h.db->Execute("insert into Alarm(AlarmTime,UserName,DETAIL,UserID) "
                              "values('2026-01-05 08:00:01','admin','Motion detection Gate',?)",
                              {h.admin});
       }},
  };
  for (const PLANTED& p : planted) {
    SCOPED_TRACE(p.fault);
    SoundHome h;
    ASSERT_TRUE(h.Build());
    const QString home = h.home.dir();
    // Held in an optional so that it can be given up before the fault is planted, while the checks
    // over the sound folder run with it.
    std::optional<SharedDatabase> shared(std::in_place, home);
    // Must be taken after Build and before the fault, or the fault would be part of what counts as
    // unchanged.
    const ScopeSnapshot scope = TakeScope(home, h.kate);
    // Sound although "Disk full" comes twice, because 11 s lie between the two.
    QList<ShownNotice> notices{
        {kAt, "Disk full"}, {kAt.addSecs(11), "Disk full"}, {kAt.addSecs(12), "Gate online"}};
    // The problems are joined into one text and compared with an empty one, so a failure prints
    // what the check found.
    for (Invariant invariant : kAllInvariants)
      EXPECT_EQ(Check(invariant, home, scope, notices).join('\n').toStdString(), "")
          << InvariantName(invariant).toStdString() << " over the sound folder";
    if (p.plant) {
      shared.reset(); // a damaged page is read anew
      // Asserted, so that a change that could not be made is not mistaken for a check that missed
      // it.
      ASSERT_TRUE(p.plant(h));
    } else {
      // "Gate online" was told at 12 s and comes again at 14 s, the repeat within 2 s that the
      // case is named for.
      notices << ShownNotice{kAt.addSecs(14), "Gate online"};
    }
    // Just the invariant of the case is asked, since one fault may well break others too.
    EXPECT_FALSE(Check(p.invariant, home, scope, notices).isEmpty())
        << InvariantName(p.invariant).toStdString();
  }
}

// While the program runs, a file may lack its stop row only as long as the program writes it; a
// program that ended by a signal left every file it wrote so.
TEST(Invariants, AFileWithoutItsStopRowIsSoundOnlyWhileItIsWritten) {
  SoundHome h;
  ASSERT_TRUE(h.Build());
  // The bracket in the pattern matches only the stop row that names host and port, which is that
  // of the file on disk. The swept file's row has a colon after "Gate" and stays, so one file
  // alone lacks its stop row.
  ASSERT_TRUE(h.db->Execute("delete from [Log] where DETAIL like 'Recording stopped Gate (%'"));
  const QString home = h.home.dir();
  // The predicate below compares plain text, so the path is first freed of links and dots; another
  // spelling of the same file would not be equal.
  const QString file = QFileInfo(h.home.path(kRecording)).canonicalFilePath();
  // Makes the answer to "is this file being written now?" for a program that writes just the one
  // given file.
  const auto writes = [](const QString& written) {
    return [written](const QString& f) { return f == written; };
  };
  EXPECT_FALSE(CheckRecordingLedger(home).isEmpty()) << "the program has ended";
  EXPECT_FALSE(CheckRecordingLedger(home, true, {}, writes("/elsewhere")).isEmpty())
      << "the running program writes another file";
  EXPECT_EQ(CheckRecordingLedger(home, true, {}, writes(file)), QStringList());
  // Without a predicate nothing can tell which file was being written, so the missing stop row is
  // accepted.
  EXPECT_EQ(CheckRecordingLedger(home, true), QStringList()) << "ended by a signal";
}

// A folder goes unchecked from a test that runs neither the program nor a devsim device; a test
// that runs either checks it when it goes, whatever the test is called.
TEST(Invariants, AFolderIsCheckedWhenItGoesFromATestThatRanADevice) {
  // Build must come first, as it opens the connection that the deletion uses.
  const auto brokenLedger = [](SoundHome& h) {
    return h.Build() && h.db->Execute("delete from [Log] where DETAIL like 'Recording stopped%'");
  };
  {
    // This folder goes before the test has started a device, so its broken ledger must raise no
    // failure.
    SoundHome h;
    ASSERT_TRUE(brokenLedger(h));
  }
  // The expected failure comes from the destructor of h, so h has to live and die inside the
  // statement. It is declared first and thus goes last, after the device has stopped. The macro
  // wants exactly one failure, with the given words in it.
  EXPECT_NONFATAL_FAILURE(
      {
        SoundHome h;
        ASSERT_TRUE(brokenLedger(h));
        DeviceConfig c = DeviceConfig::ForType(64);
        c.address = "127.0.0.71";
        c.dataPort = 0;
        c.httpPort = -1;
        SimDevice device(c);
        QString error;
        ASSERT_TRUE(device.Start(&error)) << error.toStdString();
      },
      "the recording ledger fails at the tear-down");
}
// A test of its own, so that the check is brought on by NoteProgramRuns and not by a device
// started before.
TEST(Invariants, AFolderIsCheckedWhenItGoesFromATestThatStartedTheProgram) {
  EXPECT_NONFATAL_FAILURE(
      {
        SoundHome h;
        ASSERT_TRUE(h.Build());
        ASSERT_TRUE(h.db->Execute("delete from [Log] where DETAIL like 'Recording stopped%'"));
        NoteProgramRuns(); // as the fixtures that start it do
      },
      "the recording ledger fails at the tear-down");
}

// The recorder's rows as the log keeps them, a long one cut in its front.
TEST(Invariants, TheLedgersRowsAreReadAsTheRecorderWritesThem) {
  const QString file = "/rec/Gate/2026_01_05/P_01/08_00_00.asf";
  // Long enough that a detail holding it has to be cut for the log.
  const QString longName(300, u'n');
  // The rows expect start, alarm, device, host, port, file and cause, in that order; nullopt marks
  // texts about recording that are no ledger rows. "Ga:te" with an IPv6 host shows why a row
  // cannot be split at its first colon, and one alarm row names no file at all.
  const struct {
    QString detail;
    std::optional<LedgerRow> row;
  } cases[] = {
      {"Recording started Gate: " + file, LedgerRow{true, false, "Gate", "", 0, file, ""}},
      {"Alarm recording started Gate (10.0.0.5_554): " + file,
       LedgerRow{true, true, "Gate", "10.0.0.5", 554, file, ""}},
      {"Recording stopped Gate: " + file + " (Cut)",
       LedgerRow{false, false, "Gate", "", 0, file, "Cut"}},
      {"Recording stopped Ga:te (::1_554): " + file + " (Video connection lost)",
       LedgerRow{false, false, "Ga:te", "::1", 554, file, "Video connection lost"}},
      {"Alarm recording ended Gate (10.0.0.5_554): " + file + " (Alarm over)",
       LedgerRow{false, true, "Gate", "10.0.0.5", 554, file, "Alarm over"}},
      {"Alarm recording ended Gate (10.0.0.5_554) (Alarm over)",
       LedgerRow{false, true, "Gate", "10.0.0.5", 554, "", "Alarm over"}},
      {"Recording stopped Gate: " + file, LedgerRow{false, false, "Gate", "", 0, file, ""}},
      {"Recording start failed Gate: " + file, std::nullopt},
      {"Record file begun Gate (10.0.0.5_554): " + file, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail.toStdString());
    // Each text passes through FitLogDetail first, so the parser gets what the log would hold.
    const auto row = ParseLedgerRow(FitLogDetail(c.detail));
    // Asserted, because the comparison below reads both rows; when both are empty the case is
    // done.
    ASSERT_EQ(row.has_value(), c.row.has_value());
    if (!row)
      continue;
    EXPECT_EQ(
        std::tie(row->start, row->alarm, row->device, row->host, row->port, row->file, row->cause),
        std::tie(c.row->start, c.row->alarm, c.row->device, c.row->host, c.row->port, c.row->file,
                 c.row->cause));
    // A row that names no file must not match one, so the expected answer follows from the file
    // field.
    EXPECT_EQ(LedgerRowNames(*row, file), !c.row->file.isEmpty());
  }
  // Cut for the log: the name and the cause stay, the folders give way.
  for (const QString& cut : {"Recording stopped " + longName + ": " + file + " (Cut)",
                             "Recording stopped Gate: /" + longName + file + " (Cut)"}) {
    const QString kept = FitLogDetail(cut);
    // Shows that the text was really cut; otherwise the checks below would say nothing about
    // shortened rows.
    ASSERT_LT(kept.size(), cut.size());
    const auto row = ParseLedgerRow(kept);
    ASSERT_TRUE(row) << kept.toStdString();
    EXPECT_EQ(row->cause, "Cut");
    // Takes the full path out of the uncut text: it starts two characters after the colon, at the
    // slash, and the last six characters, " (Cut)", are dropped. The shortened row must still be
    // recognised as naming it.
    EXPECT_TRUE(LedgerRowNames(*row, cut.mid(cut.indexOf(": /") + 2).chopped(6)))
        << kept.toStdString();
    // A file begun one second later differs only in its last digits, which the cut must therefore
    // leave readable.
    EXPECT_FALSE(LedgerRowNames(*row, "/rec/Gate/2026_01_05/P_01/08_00_01.asf"));
  }
}

TEST(Invariants, NoticesAreReadFromTheProgramsTrace) {
  // The middle line is a trace line of another kind and must be left out, so two notices remain of
  // three lines.
  const QList<ShownNotice> read =
      NoticesOfTrace("2026-01-05 08:00:01:0250 Notice: Disk full | /rec/\n"
                     "2026-01-05 08:00:02:0000 CMainFrame: Gate online\n"
                     "2026-01-05 08:00:04:0900 Notice: Disk full | /rec/\n");
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].text, "Disk full | /rec/");
  // The last group of the time is milliseconds in four digits: from 1.250 s to 4.900 s are 3650
  // ms.
  EXPECT_EQ(read[0].at.msecsTo(read[1].at), 3650);
  // The same text within 3.65 s, with no end of its cause between, makes one problem.
  EXPECT_EQ(CheckNoticeOncePerCause(read).size(), 1);

  // A cause that ended between two notices of its scope (a device linked again, a recording began
  // in a folder): two causes; an end in another scope leaves one cause told twice.
  const QString lost =
      "2026-01-05 08:00:%1:0000 Notice: Video connection lost Gate (127.0.0.9_554)\n";
  const QString failed =
      "2026-01-05 08:00:%1:0000 Notice: Recording start failed | /rec/Gate | Gate\n";
  // Stands at second 3, between the notices that the loop puts at seconds 1 and 5.
  const QString over = "2026-01-05 08:00:03:0000 Notice cause over: %1\n";
  // The scope is what the notice is about: the device for a lost connection, the folder for a
  // failed start. "Gate" ends the first and leaves 0 problems, while "Yard" is another scope, so
  // the 4 s between the two notices still count as a repeat.
  const struct {
    QString notice, over;
    int problems;
  } cases[] = {
      {lost, "Gate", 0}, {lost, "Yard", 1}, {failed, "/rec/Gate", 0}, {failed, "/rec/Yard", 1}};
  for (const auto& c : cases)
    EXPECT_EQ(CheckNoticeOncePerCause(
                  NoticesOfTrace(c.notice.arg("01") + over.arg(c.over) + c.notice.arg("05")))
                  .size(),
              c.problems)
        << c.notice.toStdString() << c.over.toStdString();

  // The operator's own saves and changes answer each press, however close; a device's loss twice
  // is one cause told twice.
  for (const auto& [operation, problems] : {std::pair{10108, 0}, {10115, 0}, {60103, 1}}) {
    // The wording is taken from the program's own table, so the trace lines follow it when a text
    // changes.
    const QString told = " Notice: " + OperationTextsOf(operation).value(1) + " Schedule 1\n";
    EXPECT_EQ(CheckNoticeOncePerCause(NoticesOfTrace("2026-01-05 08:00:01:0000" + told +
                                                     "2026-01-05 08:00:02:0000" + told))
                  .size(),
              problems)
        << operation;
  }

  // A file's name used again after it stopped (its empty file swept): a recording of its own.
  const QString file = " | /rec/Gate/2026_01_05/P_01 | 08_00_01.asf\n";
  // The argument fills only the fraction, so all these notices fall within one second and just
  // their order and kind can tell them apart.
  const auto notice = [&](const char* at, int operation) {
    return QString("2026-01-05 08:00:01:%1 Notice: ").arg(at) +
           OperationTextsOf(operation).value(1) + file;
  };
  const QString first = notice("0100", 60101), again = notice("0300", 60101);
  // Start at 100 ms, stop at 200 ms, start again at 300 ms: the stop between makes the second
  // start a new cause. Without it, the two starts below count as one problem.
  const QList<ShownNotice> reused = NoticesOfTrace(first + notice("0200", 60113) + again);
  // Asserted first, because a trace that yielded no notices would also have no problems.
  ASSERT_EQ(reused.size(), 3);
  EXPECT_TRUE(CheckNoticeOncePerCause(reused).isEmpty());
  EXPECT_EQ(CheckNoticeOncePerCause(NoticesOfTrace(first + again)).size(), 1);
  // The same holds for the stops: the second is a new cause only when a start came between, and a
  // repeat when none did.
  const QString stopped = notice("0200", 60113), stoppedAgain = notice("0400", 60113);
  EXPECT_TRUE(
      CheckNoticeOncePerCause(NoticesOfTrace(first + stopped + again + stoppedAgain)).isEmpty());
  EXPECT_EQ(CheckNoticeOncePerCause(NoticesOfTrace(first + stopped + stoppedAgain)).size(), 1);

  // One text told for two causes the program names (a folder that cannot be written, then the
  // device): each once.
  const QString failed2 = "Notice: Recording start failed | /rec/ | Gate\n";
  const QString folderCause = "2026-01-05 08:00:01:0000 Notice cause: /rec/Gate 3\n";
  const QString deviceCause = "2026-01-05 08:00:05:0000 Notice cause: {gate-guid} 60103\n";
  const QList<ShownNotice> causes =
      NoticesOfTrace(folderCause + "2026-01-05 08:00:01:0000 " + failed2 + deviceCause +
                     "2026-01-05 08:00:05:0000 " + failed2 + "2026-01-05 08:00:06:0000 " + failed2);
  // A cause line belongs to the next notice only. The third notice follows without one and so has
  // an empty cause, instead of taking over that of the second.
  ASSERT_EQ(causes.size(), 3);
  EXPECT_EQ(causes[0].cause, "/rec/Gate 3");
  EXPECT_EQ(causes[2].cause, "");
  // Just the first two are compared: their text is equal and they are 4 s apart, so only the named
  // causes keep them from counting as a repeat.
  EXPECT_TRUE(CheckNoticeOncePerCause(causes.mid(0, 2)).isEmpty());
  // The counter-case, with the folder's cause named before both notices. replace changes a string
  // in place, so it works on a copy and moves only the time from second 1 to second 5.
  EXPECT_EQ(
      CheckNoticeOncePerCause(NoticesOfTrace(folderCause + "2026-01-05 08:00:01:0000 " + failed2 +
                                             QString(folderCause).replace("01:0000", "05:0000") +
                                             "2026-01-05 08:00:05:0000 " + failed2))
          .size(),
      1);

  // What the operator asks for answers each asking: a picture of each window, each press (a batch
  // add tells what became of the devices it was asked to add).
  const QString devices = "127.0.0.233, 127.0.0.234";
  for (const QString& answer :
       {OperationTextsOf(60109).value(1) + " Gate (127.0.0.9_554)",
        OperationTextsOf(60117).value(1), LanTextsOf(13100).value(1), LanTextsOf(11175).value(1),
        LanTextsOf(10885).value(1), LanTextsOf(13701).value(1).replace("%s", devices),
        LanTextsOf(13705).value(1).replace("%s", devices)}) {
    // Told twice within 100 ms, far closer than the repeats counted above, and still no problem,
    // since these texts answer a request.
    const QString twice = "2026-01-05 08:00:01:0000 Notice: " + answer + "\n" +
                          "2026-01-05 08:00:01:0100 Notice: " + answer + "\n";
    EXPECT_TRUE(CheckNoticeOncePerCause(NoticesOfTrace(twice)).isEmpty()) << answer.toStdString();
  }
}
