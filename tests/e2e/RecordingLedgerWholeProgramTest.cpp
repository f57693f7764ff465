// The recording ledger of the running program, on an X server of its own with two simulated
// devices: three channels of "Gatehouse" and the one of "Yard" record all day on two recording
// disks, a small one that runs full and a large one that takes over, through everything that
// closes their files at once: an outage of Gatehouse, the move to the large disk, that disk full
// with no other to go to, Yard deleted on the device page during its alarm recording, and the
// program closed by the operator during a recording the UDP remote control started. Each cause
// ends every file it closed with its stop row naming the file and the cause, and is told once;
// the move loses no frame; at the end every record file has its start and stop row (the ledger
// invariant), read from the program's database, the notices from its trace.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "OperatorSteps.h"
#include "ProgramExit.h"
#include "ProgramRun.h"
#include "StarvedThreads.h"
#include "TraceReader.h"
#include "XServer.h"

#include "devadmin/ServerInfoDlg.h"
#include "events/DiskServer.h"
#include "events/RecordServices.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/RecordingFolders.h"
#include "platform/SettingsStore.h"
#include "support/Invariants.h"
#include "support/LedgerRows.h"
#include "support/RecordFileMarks.h"
#include "support/ScopedMount.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Gatehouse of three channels and Yard of one, on addresses of this test's own, steered through
// the control port.
class LedgerSimulator {
public:
  LedgerSimulator()
      : port_(FreePortOn(Addresses())), control_(FreePort()), process_(Arguments(port_, control_)) {
  }
  bool Serving() { return port_ > 0 && control_ > 0 && process_.Serving(2); }
  QString Output() const { return process_.Output(); }
  QString Address(int i) const { return Addresses()[i]; }
  int Port() const { return port_; }
  QString Send(const QString& command) const { return SendToSimulator(control_, command); }

private:
  static QStringList Addresses() { return {"127.0.91.1", "127.0.91.2"}; }
  static QStringList Arguments(int port, int control) {
    QStringList arguments{"--control-port", QString::number(control), "--search-port", "-1"};
    for (int i = 0; i < 2; ++i)
      arguments << "--device"
                << QString("type=64,name=Sim%1,address=%2,dataPort=%3,httpPort=-1,channels=%4,"
                           "main=352x288@10")
                       .arg(i)
                       .arg(Addresses()[i])
                       .arg(port)
                       .arg(i == 0 ? 3 : 1);
    return arguments;
  }

  int port_;
  quint16 control_;
  SimulatorProcess process_;
};

// Every channel records all day (schedule 1 of a new database); Yard is armed, its motion
// recording a minute (plan 1).
bool SeedDevices(db::Connection& db, const LedgerSimulator& sim) {
  qint64 area = 0;
  if (!db.Insert("insert into AreaMng(AreaName,ParentAreaID) values('Site',0)", {}, &area))
    return false;
  const char* const names[] = {"Gatehouse", "Yard"};
  for (int i = 0; i < 2; ++i) {
    const int channels = i == 0 ? 3 : 1;
    qint64 dev = 0;
    if (!db.Insert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
                   "LoginName,LoginPsw,IsDefence,ScheduleID,VtduID) "
                   "values(?,?,?,?,80,64,?,'qorte','qorte',?,0,0)",
                   {area, QString(names[i]), sim.Address(i), sim.Port(), channels, i}, &dev))
      return false;
    for (int ch = 1; ch <= channels; ++ch)
      if (!db.Execute("insert into ChannelMng(DevID,ChNo,ChName,StreamType,RecScheduleID,"
                      "TriggerID_md) values(?,?,?,0,1,?)",
                      {dev, ch, QString("%1 %2").arg(names[i]).arg(ch), i}))
        return false;
  }
  return db.Execute("update [Trigger] set AlarmRec=1, AlarmRecTime=60 where ID=1");
}

// Takes the space of a disk but the MB given, in a file of that name.
bool TakeSpace(const QString& file, qint64 leaveMB) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_CREAT | O_WRONLY, 0600);
  if (fd < 0)
    return false;
  const qint64 take = (GetDiskFreeMB(QFileInfo(file).path()) - leaveMB) << 20;
  const bool taken = take > 0 && ::posix_fallocate(fd, 0, take) == 0;
  ::close(fd);
  return taken;
}

QString Op(int code) {
  QString text;
  COperationTable::Global().GetText(code, text);
  return text;
}

QString Cause(RecordStop why) { return RecordStopText(why); }

// The program's recording rows and notices, read as it writes them.
class Watch {
public:
  Watch(ProgramRun& run, std::shared_ptr<db::Connection> db) : run_(run), db_(std::move(db)) {}

  // The rows of the ledger, oldest first.
  std::vector<LedgerRow> Rows() const {
    std::vector<LedgerRow> rows;
    for (db::Recordset rs = db_->Query("select DETAIL from [Log] order by ID"); !rs.IsEOF();
         rs.MoveNext())
      if (const auto row = ParseLedgerRow(rs.Field("DETAIL").toString());
          row && !row->file.isEmpty())
        rows.push_back(*row);
    return rows;
  }
  // The stop rows since a count of rows.
  std::vector<LedgerRow> StopsSince(size_t since) const {
    std::vector<LedgerRow> stops;
    const std::vector<LedgerRow> rows = Rows();
    for (size_t i = since; i < rows.size(); ++i)
      if (!rows[i].start)
        stops.push_back(rows[i]);
    return stops;
  }
  // The files that run: a start row and no stop.
  QStringList Running() const {
    QStringList running;
    for (const LedgerRow& row : Rows())
      if (row.start)
        running << row.file;
      else
        running.removeAll(row.file);
    return running;
  }
  // The notices shown so far, the oldest first.
  QStringList Notices() const {
    run_.Reached(QString(), 0);
    QStringList texts;
    for (const ShownNotice& notice : NoticesOfTrace(run_.Trace()))
      texts << notice.text;
    return texts;
  }
  // Whether the notice of an operation came once since a count. A notice shows after its row, when
  // the ones before it have shown: it is waited for.
  bool NoticeCame(qsizetype since, int operation) const {
    const auto count = [&] { return Notices().mid(since).filter(Op(operation)).size(); };
    return WaitUntil([&] { return count() > 0; }, kLongWaitMs) && count() == 1;
  }
  // The notices since a count that tell a recording's stop.
  QStringList StopNoticesSince(qsizetype since) const {
    QStringList told;
    for (const QString& text : Notices().mid(since))
      if (text.contains(Op(60113)) || text.contains(Op(60114)))
        told << text;
    return told;
  }

  // Whether exactly the normal and alarm files given run, each holding frames.
  bool RunWithFrames(qsizetype normal, qsizetype alarm) const {
    const QStringList running = Running();
    return running.filter("/REAL/Normal/").size() == normal &&
           running.filter("/REAL/Alarm/").size() == alarm &&
           std::all_of(running.begin(), running.end(),
                       [](const QString& file) { return MarksOf(file).size() >= 3; });
  }
  // Waits until four normal recordings run, each file holding frames.
  bool AllRecord() const {
    return WaitUntil(
        [&] {
          const QStringList running = Running().filter("/REAL/Normal/");
          if (running.size() != 4)
            return false;
          for (const QString& file : running)
            if (MarksOf(file).size() < 3)
              return false;
          return true;
        },
        90000);
  }
  // Waits until the stop rows since a count are at least n, and a little longer for a late one.
  std::vector<LedgerRow> Stops(size_t since, size_t n) const {
    WaitUntil([&] { return StopsSince(since).size() >= n; }, 60000);
    WaitUntil([] { return false; }, 1000);
    return StopsSince(since);
  }
  std::string Said() const {
    run_.Reached(QString(), 0);
    QString rows;
    for (db::Recordset rs = db_->Query("select DETAIL from [Log] order by ID"); !rs.IsEOF();
         rs.MoveNext())
      rows += rs.Field("DETAIL").toString() + '\n';
    return (rows + "notices:\n" + Notices().join('\n')).toStdString();
  }

private:
  ProgramRun& run_;
  std::shared_ptr<db::Connection> db_;
};

// Each stop row gives the cause.
::testing::AssertionResult AllOfCause(const std::vector<LedgerRow>& stops,
                                      const QStringList& causes) {
  for (const LedgerRow& row : stops)
    if (!causes.contains(row.cause))
      return ::testing::AssertionFailure()
             << row.file.toStdString() << " (" << row.cause.toStdString() << ")";
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(RecordingLedgerWholeProgram, EveryFileClosedAtOnceHasItsRowAndEveryCauseOneNotice) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-en.xml"));
  LedgerSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  // The disks outlive the home, whose tear-down reads their files. The small disk has room
  // (512 MB) and the most free space, so it records first; the large one has less until it takes
  // over, then the room to take it (2700 MB).
  QTemporaryDir disks;
  const QString small = disks.path() + "/small/", large = disks.path() + "/large/";
  const ScopedMount smallDisk(ScopedMount::Tmpfs, small, 600ll << 20);
  const ScopedMount largeDisk(ScopedMount::Tmpfs, large, 2800ll << 20);
  if (!smallDisk.ok() || !largeDisk.ok())
    GTEST_SKIP() << "size-limited tmpfs disks need root";
  ASSERT_TRUE(TakeSpace(large + "taken", 500));
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, kPassword);
  ASSERT_TRUE(db && KeepNoDiskReserve() && SeedDevices(*db, sim));
  ASSERT_TRUE(SetSystemCfgText("Disk", small + ';' + large));
  SettingsStore::setValue(kRecordingFoldersKey, QStringList{small, large});
  const quint16 remotePort = [] {
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : quint16(0);
  }();
  ASSERT_NE(remotePort, 0);
  SettingsStore::setValue("RemoteControl/Port", remotePort);

  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  TraceReader trace(run);
  Watch watch(run, db);
  // Each device opens its first channel by itself, in windows 1 and 2; the operator opens
  // Gatehouse's other two in windows 3 and 4 from the device list (its rows 20 pixels apart
  // below "Site").
  ASSERT_TRUE(run.Reached("Gatehouse 1 linked", kLongWaitMs)) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("Yard 1 linked", kLongWaitMs)) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(30, 139)); // Gatehouse's channels shown below it
  for (int channel : {2, 3}) {
    ASSERT_TRUE(x.Click(channel == 2 ? 535 : 1030, 590)); // the window chosen
    ASSERT_TRUE(x.DoubleClick(100, 139 + 20 * channel));
    ASSERT_TRUE(run.Reached(QString("Gatehouse %1 linked").arg(channel), kLongWaitMs))
        << run.Trace().toStdString();
  }
  ASSERT_TRUE(watch.AllRecord()) << watch.Said();
  for (const QString& file : watch.Running())
    EXPECT_TRUE(file.startsWith(small)) << file.toStdString();

  {
    SCOPED_TRACE("an outage of Gatehouse");
    const size_t rows = watch.Rows().size();
    const qsizetype notices = watch.Notices().size();
    sim.Send(QString("drop %1 20000").arg(sim.Address(0)));
    const std::vector<LedgerRow> stops = watch.Stops(rows, 3);
    EXPECT_EQ(stops.size(), 3u) << watch.Said();
    EXPECT_TRUE(AllOfCause(stops, {Cause(RecordStop::LinkLost)}));
    EXPECT_EQ(watch.StopNoticesSince(notices).size(), 1) << watch.Said();
    ASSERT_TRUE(watch.AllRecord()) << watch.Said();
  }
  {
    SCOPED_TRACE("the small disk full, the large one takes over");
    const size_t rows = watch.Rows().size();
    const qsizetype notices = watch.Notices().size();
    const QStringList before = watch.Running();
    ASSERT_TRUE(QFile::remove(large + "taken"));
    FillDisk(small);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QStringList running = watch.Running();
          return running.size() == 4 &&
                 std::all_of(running.begin(), running.end(), [&](const QString& file) {
                   return file.startsWith(large) && MarksOf(file).size() >= 3;
                 });
        },
        60000))
        << watch.Said();
    const std::vector<LedgerRow> stops = watch.StopsSince(rows);
    EXPECT_EQ(stops.size(), 4u) << watch.Said();
    EXPECT_TRUE(AllOfCause(stops, {Cause(RecordStop::DiskFull), Cause(RecordStop::DiskMove)}));
    EXPECT_TRUE(watch.StopNoticesSince(notices).isEmpty()) << watch.Said();
    EXPECT_TRUE(watch.NoticeCame(notices, 60006)) << watch.Said();
    // Each channel's file on the large disk goes on from the frame after the last on the small.
    for (const QString& old : before) {
      const QString channel = old.mid(old.indexOf("/TavmoFile/"));
      const QString next = watch.Running().filter(channel.section('/', 0, -2)).value(0);
      const std::vector<Mark> was = MarksOf(old), is = MarksOf(next);
      ASSERT_FALSE(was.empty() || is.empty()) << old.toStdString() << " " << next.toStdString();
      EXPECT_EQ(is.front().frame, was.back().frame + 1) << old.toStdString();
    }
  }
  {
    SCOPED_TRACE("the large disk full, with no disk to go to");
    const size_t rows = watch.Rows().size();
    const qsizetype notices = watch.Notices().size();
    FillDisk(large);
    const std::vector<LedgerRow> stops = watch.Stops(rows, 4);
    EXPECT_EQ(stops.size(), 4u) << watch.Said();
    EXPECT_TRUE(AllOfCause(stops, {Cause(RecordStop::DiskFull)}));
    EXPECT_TRUE(WaitUntil([&] { return watch.StopNoticesSince(notices).size() >= 1; }, 20000));
    EXPECT_EQ(watch.StopNoticesSince(notices).size(), 1) << watch.Said();
    ASSERT_TRUE(QFile::remove(large + "filler"));
    ASSERT_TRUE(watch.AllRecord()) << watch.Said();
  }
  {
    SCOPED_TRACE("Yard deleted during its alarm recording");
    ASSERT_TRUE(x.Click(713, 55)); // the device page
    const QPoint yard = trace.Place("TDeviceMngDlg: tree row Yard");
    const QPoint erase =
        trace.Place(QString("TServerInfoDlg: control %1").arg(TServerInfoDlg::IDC_DELETE));
    ASSERT_GE(yard.x(), 0) << watch.Said();
    ASSERT_GE(erase.x(), 0) << watch.Said();
    ASSERT_TRUE(x.Click(yard.x(), yard.y()));
    const size_t rows = watch.Rows().size();
    sim.Send(QString("alarm %1 1 motion").arg(sim.Address(1)));
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QStringList alarm = watch.Running().filter("/REAL/Alarm/");
          return alarm.size() == 1 && MarksOf(alarm[0]).size() >= 3;
        },
        60000))
        << watch.Said();
    const qsizetype notices = watch.Notices().size();
    ASSERT_TRUE(x.Click(erase.x(), erase.y()));
    ASSERT_TRUE(x.Focus(GetLanText(10292))) << watch.Said();
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(WaitUntil(
        [&] { return db->Query("select count(*) as n from DevMng").Field("n").toInt() == 1; },
        kLongWaitMs));
    const std::vector<LedgerRow> stops = watch.Stops(rows, 2);
    ASSERT_EQ(stops.size(), 2u) << watch.Said();
    EXPECT_TRUE(AllOfCause(stops, {Cause(RecordStop::Delete)}));
    EXPECT_EQ(
        std::count_if(stops.begin(), stops.end(), [](const LedgerRow& row) { return row.alarm; }),
        1);
    EXPECT_TRUE(WaitUntil([&] { return watch.StopNoticesSince(notices).size() >= 1; }, 20000));
    EXPECT_EQ(watch.StopNoticesSince(notices).size(), 1) << watch.Said();
  }
  {
    SCOPED_TRACE("the program closed during a remote recording");
    const QString remote = large + "remote/cam1.asf";
    ASSERT_TRUE(QDir().mkpath(large + "remote"));
    // The first window that shows a channel (only Gatehouse's are left) takes the command.
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    QByteArray reply;
    for (int window = 0; window < 4 && !reply.endsWith("@1\n"); ++window) {
      const QByteArray command =
          QString("REMOTE_CTRL_CMD_%1@82@").arg(window, 2, 10, QChar('0')).toUtf8() +
          QFile::encodeName(remote);
      ASSERT_EQ(peer.writeDatagram(command, QHostAddress::LocalHost, remotePort), command.size());
      ASSERT_TRUE(WaitUntil([&] { return peer.hasPendingDatagrams(); }, kLongWaitMs));
      reply.resize(int(peer.pendingDatagramSize()));
      peer.readDatagram(reply.data(), reply.size());
    }
    ASSERT_TRUE(reply.endsWith("@1\n")) << reply.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return MarksOf(remote).size() >= 3; }, kLongWaitMs))
        << watch.Said();
    const size_t rows = watch.Rows().size();
    const QStringList running = watch.Running();
    EXPECT_TRUE(running.contains(remote)) << running.join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseByTitleBar(run, x, kScreenWidth, kPassword));
    const std::vector<LedgerRow> stops = watch.StopsSince(rows);
    EXPECT_EQ(stops.size(), size_t(running.size())) << watch.Said();
    EXPECT_TRUE(AllOfCause(stops, {Cause(RecordStop::Exit)}));
    EXPECT_EQ(std::count_if(stops.begin(), stops.end(),
                            [&](const LedgerRow& row) { return row.file == remote; }),
              1);
  }
  EXPECT_EQ(CheckRecordingLedger(home.dir()), QStringList()) << watch.Said();
}

// The program killed while it records (SIGKILL: it says nothing): the next start closes every
// file the killed run left open with its stop row, at the time of the file's last frame, naming
// the cause; the ledger holds without allowance for a run that is gone.
TEST(RecordingLedgerWholeProgram, AKilledRunsFilesGetTheirStopRowsAtTheNextStart) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-en.xml"));
  auto sim = std::make_unique<LedgerSimulator>();
  ASSERT_TRUE(sim->Serving()) << sim->Output().toStdString();
  QTemporaryDir disks;
  const QString disk = disks.path() + "/disk/";
  ASSERT_TRUE(QDir().mkpath(disk));
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, kPassword);
  ASSERT_TRUE(db && KeepNoDiskReserve() && SeedDevices(*db, *sim));
  ASSERT_TRUE(SetSystemCfgText("Disk", disk));
  SettingsStore::setValue(kRecordingFoldersKey, QStringList{disk});

  QStringList killed;
  {
    ProgramRun run(home);
    ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
    Watch watch(run, db);
    ASSERT_TRUE(run.Reached("Yard 1 linked", kLongWaitMs)) << run.Trace().toStdString();
    sim->Send(QString("alarm %1 1 motion").arg(sim->Address(1)));
    // Gatehouse 1 and Yard 1 by their schedule, Yard's alarm besides, each file with frames.
    ASSERT_TRUE(WaitUntil([&] { return watch.RunWithFrames(2, 1); }, 90000)) << watch.Said();
    killed = watch.Running();
    ASSERT_EQ(::kill(pid_t(run.Pid()), SIGKILL), 0);
    ASSERT_EQ(run.Ended(), -1);
  }
  sim.reset(); // nothing records in the next run
  std::map<QString, QString> lastFrameAt;
  for (const QString& file : killed)
    lastFrameAt[file] =
        QFileInfo(file).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

  ProgramRun again(home);
  ASSERT_TRUE(again.Reached("Start-up: complete")) << again.Trace().toStdString();
  ASSERT_TRUE(again.Reached("Recording ledger: 3 files")) << again.Trace().toStdString();
  const QString cause = RecordStopText(RecordStop::EndedUnexpectedly);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return db->Query("select count(*) as n from [Log] where DETAIL like ?",
                         {"%(" + cause + ")"})
                   .Field("n")
                   .toInt() == 3;
      },
      kLongWaitMs));
  for (const QString& file : killed) {
    SCOPED_TRACE(file.toStdString());
    db::Recordset rs = db->Query("select OperationTime, DETAIL from [Log] where DETAIL like ?",
                                 {"%: " + file + " (" + cause + ")"});
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Field("OperationTime").toString(), lastFrameAt[file]);
  }
  EXPECT_EQ(CheckRecordingLedger(home.dir()), QStringList());
}

// Started with its only disk full: nothing records in the program folder, the want of a disk and
// an alarm's start there are told once each, and once room comes the recordings start on the
// disk and the alarm records the rest of its minute.
TEST(RecordingLedgerWholeProgram, StartedWithEveryDiskFullItRecordsOnceRoomComes) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-en.xml"));
  LedgerSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  QTemporaryDir disks;
  const QString disk = disks.path() + "/full/";
  const ScopedMount mount(ScopedMount::Tmpfs, disk, 64ll << 20);
  if (!mount.ok())
    GTEST_SKIP() << "size-limited tmpfs disks need root";
  FillDisk(disk);
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, kPassword);
  ASSERT_TRUE(db && KeepNoDiskReserve() && SeedDevices(*db, sim));
  ASSERT_TRUE(SetSystemCfgText("Disk", disk));
  SettingsStore::setValue(kRecordingFoldersKey, QStringList{disk});

  ProgramRun run(home);
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  Watch watch(run, db);
  ASSERT_TRUE(run.Reached("Gatehouse 1 linked", kLongWaitMs)) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("Yard 1 linked", kLongWaitMs)) << run.Trace().toStdString();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(1)));
  // The schedule asks every 2 s; the alarm's start fails as well.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return db->Query("select count(*) as n from [Log] where DETAIL like ?", {Op(60106) + "%"})
                   .Field("n")
                   .toInt() >= 1;
      },
      kLongWaitMs))
      << watch.Said();
  WaitUntil([] { return false; }, 5000);
  const QStringList told = watch.Notices();
  EXPECT_EQ(told.filter(Op(60106)).size() + told.filter(Op(60103)).size(), 1) << watch.Said();
  EXPECT_TRUE(watch.Running().isEmpty()) << watch.Said();

  ASSERT_TRUE(QFile::remove(disk + "filler"));
  ASSERT_TRUE(WaitUntil([&] { return watch.RunWithFrames(2, 1); }, 60000)) << watch.Said();
  for (const QString& file : watch.Running())
    EXPECT_TRUE(file.startsWith(disk)) << file.toStdString();
  EXPECT_FALSE(QFileInfo::exists(QDir(home.dir()).filePath("Record/TavmoFile")))
      << "the program folder is no recording disk";
}

namespace {

// The disks of a fill, and what makes room once every one is full.
struct FillCase {
  const char* name;
  int disks;         // recording disks, 1 or 2; the second takes over when the first is full
  bool deleteOldest; // room comes from the oldest day (planted) rather than from the operator
};

constexpr FillCase kFillCases[] = {
    {"the only disk, room made by hand", 1, false},
    {"the only disk, delete-oldest", 1, true},
    {"both disks, room made by hand", 2, false},
    {"both disks, delete-oldest", 2, true},
};

// The alarm file rows: whether the alarm's last file ended at its time.
bool AlarmEnded(const Watch& watch) {
  const std::vector<LedgerRow> rows = watch.Rows();
  return std::any_of(rows.begin(), rows.end(), [](const LedgerRow& row) {
    return row.alarm && !row.start && row.cause == Cause(RecordStop::AlarmEnd);
  });
}

// The stop notices since a count but the alarm's end, which is told as its own.
qsizetype DiskStopNotices(const Watch& watch, qsizetype since) {
  const QString alarmEnd = '(' + Cause(RecordStop::AlarmEnd) + ')';
  qsizetype n = 0;
  for (const QString& text : watch.StopNoticesSince(since))
    n += text.endsWith(alarmEnd) ? 0 : 1;
  return n;
}

// Waits until each device linked its first channel by itself, then opens Gatehouse 2 in window 2
// as the operator does (the device list's rows 20 pixels apart).
void OpenGatehouseTwo(ProgramRun& run, XServer& x) {
  ASSERT_TRUE(run.Reached("Gatehouse 1 linked", kLongWaitMs)) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("Yard 1 linked", kLongWaitMs)) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(30, 139));
  ASSERT_TRUE(x.Click(535, 590));
  ASSERT_TRUE(x.DoubleClick(100, 179));
  ASSERT_TRUE(run.Reached("Gatehouse 2 linked", kLongWaitMs)) << run.Trace().toStdString();
}

void RecordThroughFullDisks(const FillCase& c, LedgerSimulator& sim) {
  QTemporaryDir disks;
  const QStringList paths{disks.path() + "/a/", disks.path() + "/b/"};
  std::vector<std::unique_ptr<ScopedMount>> mounts;
  for (int i = 0; i < c.disks; ++i) {
    mounts.push_back(std::make_unique<ScopedMount>(ScopedMount::Tmpfs, paths[i], 128ll << 20));
    if (!mounts.back()->ok())
      GTEST_SKIP() << "size-limited tmpfs disks need root";
  }
  const QStringList used = paths.mid(0, c.disks);
  // The second disk has less room until the first is full, so that the first records first.
  if (c.disks == 2) {
    ASSERT_TRUE(TakeSpace(paths[1] + "taken", 40));
  }
  // Under delete-oldest a day long gone holds the room that comes back on the first disk.
  const QString oldDay = paths[0] + "TavmoFile/REAL/Normal/Gatehouse/2026_01_01/P_02/10_00_00.asf";
  if (c.deleteOldest) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(oldDay).path()));
    QFile old(oldDay);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_EQ(old.write(QByteArray(48 << 20, 'r')), 48 << 20);
  }
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, kPassword);
  ASSERT_TRUE(db && KeepNoDiskReserve() && SeedDevices(*db, sim));
  ASSERT_TRUE(SetSystemCfgText("Disk", used.join(';')));
  ASSERT_TRUE(SetSystemCfgText("ProcDiskFull", c.deleteOldest ? "1" : "0"));
  SettingsStore::setValue(kRecordingFoldersKey, used);

  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  Watch watch(run, db);
  ASSERT_NO_FATAL_FAILURE(OpenGatehouseTwo(run, x));
  QElapsedTimer alarmTime; // the alarm cannot begin before it is raised
  alarmTime.start();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(1)));
  ASSERT_TRUE(WaitUntil([&] { return watch.RunWithFrames(3, 1); }, 90000)) << watch.Said();
  const qsizetype notices = watch.Notices().size();

  if (c.disks == 2) {
    for (const QString& file : watch.Running())
      EXPECT_TRUE(file.startsWith(paths[0])) << file.toStdString();
    ASSERT_TRUE(QFile::remove(paths[1] + "taken"));
    FillDisk(paths[0]);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const QStringList running = watch.Running();
          return watch.RunWithFrames(3, 1) &&
                 std::all_of(running.begin(), running.end(),
                             [&](const QString& file) { return file.startsWith(paths[1]); });
        },
        60000))
        << "the second disk takes over\n"
        << watch.Said();
    EXPECT_TRUE(watch.NoticeCame(notices, 60006)) << watch.Said();
  }
  // Every file that ran stops; under delete-oldest the room made may start the next ones before
  // a look finds nothing running, so the stops are what is waited for.
  const QStringList runningAtFill = watch.Running();
  const size_t rowsAtFill = watch.Rows().size();
  FillDisk(used.last());
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<LedgerRow> stops = watch.StopsSince(rowsAtFill);
        return std::all_of(runningAtFill.begin(), runningAtFill.end(), [&](const QString& file) {
          return std::any_of(stops.begin(), stops.end(),
                             [&](const LedgerRow& stop) { return stop.file == file; });
        });
      },
      60000))
      << watch.Said();
  ASSERT_FALSE(AlarmEnded(watch)) << "the fill came within the alarm's minute\n" << watch.Said();
  EXPECT_TRUE(WaitUntil([&] { return DiskStopNotices(watch, notices) >= 1; }, 20000));

  if (!c.deleteOldest) {
    ASSERT_TRUE(QFile::remove(used.last() + "filler"));
  }
  ASSERT_TRUE(WaitUntil([&] { return watch.RunWithFrames(3, 1); }, 60000))
      << "recording resumes once a disk has room for a file\n"
      << watch.Said();
  EXPECT_FALSE(QFileInfo::exists(oldDay));
  ASSERT_TRUE(WaitUntil([&] { return AlarmEnded(watch); }, 90000)) << watch.Said();
  EXPECT_GE(alarmTime.elapsed(), 59000) << "the alarm recorded its whole minute";
  EXPECT_EQ(DiskStopNotices(watch, notices), 1) << "one notice for the full disks\n"
                                                << watch.Said();
  ASSERT_NO_FATAL_FAILURE(CloseByTitleBar(run, x, kScreenWidth, kPassword));
  EXPECT_EQ(CheckRecordingLedger(home.dir()), QStringList()) << watch.Said();
}

} // namespace

// Three channels and an alarm record while the only disk, and then both disks, run full, with
// and without delete-oldest: recording resumes as soon as a disk has room for a file, the alarm
// goes on for the rest of its minute, the full disks are told once, and the ledger holds.
TEST(RecordingLedgerWholeProgram, ThreeChannelsAndAnAlarmRecordThroughFullDisksOnceRoomComes) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-en.xml"));
  LedgerSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(c.name);
    RecordThroughFullDisks(c, sim);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped())
      return;
  }
}

namespace {

// The device's count of a kind in its statistics ("frames", "dropped").
qint64 SimCount(const LedgerSimulator& sim, int device, const QString& kind) {
  const QRegularExpressionMatch m = QRegularExpression(QString("\\b%1=(\\d+)").arg(kind))
                                        .match(sim.Send("stats " + sim.Address(device)));
  return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The frame marks of a channel's recordings below the disk, every file in turn.
std::vector<Mark> ChannelMarks(const QString& disk, const QString& device, int channel) {
  std::vector<Mark> marks;
  const QString folder = QString("/P_%1/").arg(channel, 2, 10, QChar('0'));
  for (const QString& file :
       RecordFilesBelow(disk + "TavmoFile/REAL/Normal/" + device + '/').filter(folder)) {
    const std::vector<Mark> of = MarksOf(file);
    marks.insert(marks.end(), of.begin(), of.end());
  }
  return marks;
}

// The first place where the marks do not follow one another, or none.
std::string FirstGap(const std::vector<Mark>& marks, int channel) {
  for (size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].channel != channel)
      return "a frame of channel " + std::to_string(marks[i].channel);
    if (i > 0 && marks[i].frame != marks[i - 1].frame + 1)
      return std::to_string(marks[i - 1].frame) + " then " + std::to_string(marks[i].frame);
  }
  return {};
}

} // namespace

// The client so loaded that the threads which hand a device's frames on get almost no CPU: the
// view falls behind and drops frames of the channel it only shows, while the recording of the
// channel beside it on the same link, and of another device's channel, lose none: their frame
// marks run without a gap across their files.
TEST(RecordingLedgerWholeProgram, AViewFallingBehindOnALoadedClientLosesNoRecordedFrame) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "starving another process's threads needs root";
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  ASSERT_TRUE(COperationTable::Global().Load("OperationTable-en.xml"));
  LedgerSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  QTemporaryDir disks;
  const QString disk = disks.path() + "/disk/";
  ASSERT_TRUE(QDir().mkpath(disk));
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, kPassword);
  ASSERT_TRUE(db && KeepNoDiskReserve() && SeedDevices(*db, sim));
  ASSERT_TRUE(db->Execute("update ChannelMng set RecScheduleID=0 where ChName='Gatehouse 2'"));
  ASSERT_TRUE(SetSystemCfgText("Disk", disk));
  SettingsStore::setValue(kRecordingFoldersKey, QStringList{disk});

  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  Watch watch(run, db);
  ASSERT_NO_FATAL_FAILURE(OpenGatehouseTwo(run, x)); // only shown
  ASSERT_TRUE(WaitUntil([&] { return watch.RunWithFrames(2, 0); }, 90000)) << watch.Said();
  ASSERT_EQ(watch.Running().filter("/P_02/"), QStringList());

  const qint64 simDropped = SimCount(sim, 0, "dropped");
  const std::vector<Mark> before = ChannelMarks(disk, "Gatehouse", 1);
  ASSERT_FALSE(before.empty());
  const qint64 sentBefore = SimCount(sim, 0, "frames");
  qint64 sentInLoad = 0;
  {
    StarvedThreads load(run.Pid(), "session events");
    ASSERT_TRUE(load.Ok());
    ASSERT_TRUE(run.Reached("falls behind: dropping the oldest video frames", kLongWaitMs))
        << run.Trace().toStdString();
    // Behind a while longer: some 40 frames more from the device.
    const qint64 behind = SimCount(sim, 0, "frames");
    ASSERT_TRUE(WaitUntil([&] { return SimCount(sim, 0, "frames") >= behind + 40; }, kLongWaitMs));
    sentInLoad = SimCount(sim, 0, "frames") - sentBefore;
    ASSERT_TRUE(load.Release());
  }
  ASSERT_EQ(SimCount(sim, 0, "dropped"), simDropped) << "the load reached the device's link";
  // The recording caught up with every frame the device sent during the load (no channel of it
  // sent more than all of them together).
  const std::uint32_t sentLast = before.back().frame + std::uint32_t(sentInLoad);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<Mark> now = ChannelMarks(disk, "Gatehouse", 1);
        return !now.empty() && now.back().frame > sentLast + 20;
      },
      kLongWaitMs));
  ASSERT_NO_FATAL_FAILURE(CloseByTitleBar(run, x, kScreenWidth, kPassword));
  EXPECT_EQ(FirstGap(ChannelMarks(disk, "Gatehouse", 1), 1), "") << "the recorded channel";
  EXPECT_EQ(FirstGap(ChannelMarks(disk, "Yard", 1), 1), "") << "another device's channel";
  EXPECT_EQ(CheckRecordingLedger(home.dir()), QStringList()) << watch.Said();
}
