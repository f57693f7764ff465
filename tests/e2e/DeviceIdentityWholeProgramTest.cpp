// Device names and record folders in the whole program, on an X server of its own with simulated
// devices that answer the LAN search. Two stored devices record all day, "Gate" its channel 1 and
// "Yard" its channel 2. The administrator renames "Gate" on the device page to the name the
// search gives a third device, then checks that device in the search list and adds it: the add is
// refused with a box that names the holder. While both record, he renames "Yard" to "Gate" and the
// first device to "Yard" (after " gate " is refused: it reads as "Gate"). At the end every record
// folder holds one device's channel, each under the name its device has, the log's start and stop
// rows name each file where it lies, and the frames of each recorded channel follow one another
// across every file and cut. Pictures of the steps are left in the working folder
// (identity_*.png).
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "OperatorSteps.h"
#include "ProgramExit.h"
#include "ProgramRun.h"
#include "TraceReader.h"
#include "XServer.h"

#include "TestPattern.h"
#include "adapters/RecordFile.h"
#include "devadmin/ServerInfoDlg.h"
#include "devadmin/ServerScanfDlg.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"
#include "support/FilesBelow.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kDevices = 3;

// Three one-family devices of two channels on addresses of this test's own, answering searches.
class IdentitySimulator {
public:
  IdentitySimulator() : port_(FreePortOn(Addresses())), process_(Arguments(port_)) {}
  bool Serving() { return port_ > 0 && process_.Serving(kDevices); }
  QString Output() const { return process_.Output(); }
  QString Address(int i) const { return Addresses()[i]; }
  int Port() const { return port_; }
  QStringList SearchArguments() const { return process_.SearchArguments(); }

private:
  static QStringList Addresses() {
    QStringList addresses;
    for (int i = 0; i < kDevices; ++i)
      addresses << QString("127.0.94.%1").arg(i + 1);
    return addresses;
  }
  static QStringList Arguments(int port) {
    QStringList arguments{"--control-port", "-1", "--search-port", "0"};
    for (int i = 0; i < kDevices; ++i)
      arguments << "--device"
                << QString("type=64,name=Sim%1,address=%2,dataPort=%3,httpPort=-1,channels=2,"
                           "main=352x288@10")
                       .arg(i)
                       .arg(Addresses()[i])
                       .arg(port);
    return arguments;
  }

  int port_;
  SimulatorProcess process_;
};

// "Gate" records channel 1 all day, "Yard" channel 2 (schedule 1 of a new database).
bool SeedRecordingDevices(db::Connection& db, const IdentitySimulator& sim) {
  qint64 area = 0;
  if (!db.Insert("insert into AreaMng(AreaName,ParentAreaID) values('Site',0)", {}, &area))
    return false;
  const char* const names[] = {"Gate", "Yard"};
  for (int i = 0; i < 2; ++i) {
    qint64 dev = 0;
    if (!db.Insert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
                   "LoginName,LoginPsw,IsDefence,ScheduleID,VtduID) "
                   "values(?,?,?,?,80,64,2,'qorte','qorte',0,0,0)",
                   {area, QString(names[i]), sim.Address(i), sim.Port()}, &dev))
      return false;
    // Yard holds its second channel only, so that the video it opens by itself, which a
    // schedule needs to record, is that channel's.
    for (int ch = i + 1; ch <= 2; ++ch)
      if (!db.Execute("insert into ChannelMng(DevID,ChNo,ChName,StreamType,RecScheduleID) "
                      "values(?,?,?,0,?)",
                      {dev, ch, QString("%1 %2").arg(names[i]).arg(ch), ch == i + 1 ? 1 : 0}))
        return false;
  }
  return true;
}

struct RecordFileMarks {
  QString path;
  QString device;  // the folder of the device it lies in
  QString channel; // "P_01"
  std::vector<std::pair<int, std::uint32_t>> marks;
};

// Every record file below the home, with the device folder it lies in and the frame marks it
// holds, oldest first by their names.
std::vector<RecordFileMarks> RecordFiles(const QString& home) {
  std::vector<RecordFileMarks> files;
  const QString root = QString("/TavmoFile/REAL/Normal/");
  for (const QString& path : FilesBelow(home, "*.asf")) {
    RecordFileMarks file;
    file.path = path;
    const QStringList parts = path.mid(path.indexOf(root) + root.size()).split('/');
    file.device = parts.value(0);
    file.channel = parts.value(2);
    RecordFileReader reader;
    QString error;
    QByteArray payload;
    bool key = false;
    if (reader.Open(path, &error))
      while (reader.Next(&payload, &key, &error)) {
        int channel = 0;
        std::uint32_t frame = 0;
        if (ReadFrameMark(payload, &channel, &frame))
          file.marks.emplace_back(channel, frame);
      }
    files.push_back(file);
  }
  return files;
}

// The frames recorded of one channel: each file's own in order, and each file starting with the
// frame after the last of the one before; what broke the run, empty when nothing did.
QString FrameGaps(std::vector<RecordFileMarks> files) {
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.marks.empty() || (!b.marks.empty() && a.marks.front().second < b.marks.front().second);
  });
  QString gaps;
  std::uint32_t last = 0;
  bool first = true;
  for (const RecordFileMarks& file : files) {
    for (const auto& [channel, frame] : file.marks) {
      if (!first && frame != last + 1)
        gaps += QString("%1: frame %2 after %3\n").arg(file.path).arg(frame).arg(last);
      last = frame;
      first = false;
    }
  }
  return gaps;
}

QString Describe(const std::vector<RecordFileMarks>& files) {
  QString text;
  for (const RecordFileMarks& f : files)
    text += QString("%1: %2 frames %3-%4\n")
                .arg(f.path)
                .arg(f.marks.size())
                .arg(f.marks.empty() ? 0 : f.marks.front().second)
                .arg(f.marks.empty() ? 0 : f.marks.back().second);
  return text;
}

void SavePicture(const XServer& x, const char* name) {
  WaitUntil([] { return false; }, 500); // painted
  const QString path = QDir::current().absoluteFilePath(QString("identity_%1.png").arg(name));
  EXPECT_TRUE(x.Screenshot().save(path));
  std::printf("picture: %s\n", qPrintable(path));
}

} // namespace

TEST(DeviceIdentityWholeProgram, ATakenFoundNameIsRefusedAndRenamesWhileRecordingShareNoFolder) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  IdentitySimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  const QString database = home.path("SoftData.ini");
  {
    const auto db = SeedAutoLoginAdministrator(home, kPassword);
    ASSERT_TRUE(db && KeepNoDiskReserve());
    ASSERT_TRUE(SeedRecordingDevices(*db, sim));
  }
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display(), sim.SearchArguments());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  TraceReader trace(run);
  // All the program traced so far.
  const auto traced = [&] {
    run.Reached(QString(), 0);
    return run.Trace().toStdString();
  };
  const auto click = [&](QPoint at) {
    ASSERT_GE(at.x(), 0) << traced();
    ASSERT_TRUE(x.Click(at.x(), at.y()));
  };
  const auto deviceName = [&](int i) {
    return Rows(database, QString("select ServerName as Row from DevMng where DevIP = '%1'")
                              .arg(sim.Address(i)))
        .join('|');
  };
  // Both record: a file of each channel holds frames.
  const auto recording = [&](const QString& device, const QString& channel, size_t frames) {
    return WaitUntil(
        [&] {
          for (const RecordFileMarks& f : RecordFiles(home.dir()))
            if (f.device == device && f.channel == channel && f.marks.size() >= frames)
              return true;
          return false;
        },
        kLongWaitMs);
  };
  ASSERT_TRUE(recording("Gate", "P_01", 10))
      << Describe(RecordFiles(home.dir())).toStdString() << traced();
  ASSERT_TRUE(recording("Yard", "P_02", 10))
      << Describe(RecordFiles(home.dir())).toStdString() << traced();

  // The device page.
  ASSERT_TRUE(x.Click(713, 55));
  const QPoint nameEdit =
      trace.Place(QString("TServerInfoDlg: control %1").arg(TServerInfoDlg::IDC_NAME));
  const QPoint ok = trace.Place("TServerInfoDlg: control 1");
  const QPoint search =
      trace.Place(QString("CDlgDeviceAdd: control %1").arg(TServerScanfDlg::IDC_SEARCH));
  const QPoint add =
      trace.Place(QString("CDlgDeviceAdd: control %1").arg(TServerScanfDlg::IDC_ADD));
  const QPoint gate = trace.Place("TDeviceMngDlg: tree row Gate");
  const QPoint yard = trace.Place("TDeviceMngDlg: tree row Yard");
  SavePicture(x, "device_page");
  const auto rename = [&](QPoint row, const QString& name) {
    click(row);
    WaitUntil([] { return false; }, 500); // the form shows the device
    click(nameEdit);
    ASSERT_TRUE(x.Key("ctrl+a"));
    ASSERT_TRUE(x.Type(name));
    click(ok);
  };

  // "Gate" takes the name the search gives the third device.
  const QString found = QString("VEZIDIVU_%1_%2").arg(sim.Address(2)).arg(sim.Port());
  rename(gate, found);
  ASSERT_TRUE(WaitUntil([&] { return deviceName(0) == found; }, kLongWaitMs))
      << deviceName(0).toStdString() << traced();

  // The search lists the third device; checked and added, it is refused with its holder.
  trace.Skip();
  click(search);
  const QPoint third = trace.Place(QString("TServerScanfDlg: found Sim2 %1").arg(sim.Address(2)));
  ASSERT_GE(third.x(), 0) << traced();
  click(third);
  ASSERT_TRUE(x.Key("space"));
  SavePicture(x, "found_checked");
  const QStringList before = x.VisibleWindowNames();
  click(add);
  const QString caption = GetLanText(10292);
  ASSERT_TRUE(x.Focus(caption)) << traced();
  SavePicture(x, "add_refused");
  const QRect box = x.WindowRect(caption);
  EXPECT_GT(Colours(x.Screenshot(), box.adjusted(10, 30, -10, -40)), 3) << "the box shows a text";
  ASSERT_TRUE(x.Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !x.VisibleWindowNames().contains(caption); }, kLongWaitMs));
  EXPECT_EQ(deviceName(2), "") << "not stored under the taken name";
  EXPECT_EQ(
      Rows(database, QString("select DevID as Row from DevMng where ServerName = '%1'").arg(found))
          .size(),
      1);

  // While both record: "Yard" becomes "Gate"; the first device may not take " gate ", which
  // reads as "Gate", and takes "Yard", the folder "Yard" has just left.
  rename(yard, "Gate");
  ASSERT_TRUE(WaitUntil([&] { return deviceName(1) == "Gate"; }, kLongWaitMs))
      << deviceName(1).toStdString() << traced();
  ASSERT_TRUE(recording("Gate", "P_02", 10)) << Describe(RecordFiles(home.dir())).toStdString();
  rename(gate, " gate ");
  QString refusal;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const int caption : {10292, 10122})
          if (x.VisibleWindowNames().contains(GetLanText(caption)))
            refusal = GetLanText(caption);
        return !refusal.isEmpty();
      },
      kLongWaitMs))
      << x.VisibleWindowNames().join(", ").toStdString() << deviceName(0).toStdString() << "\n"
      << traced();
  ASSERT_TRUE(x.Focus(refusal));
  SavePicture(x, "rename_refused");
  ASSERT_TRUE(x.Key("Return"));
  EXPECT_TRUE(WaitUntil([&] { return !x.VisibleWindowNames().contains(refusal); }, kLongWaitMs));
  EXPECT_EQ(deviceName(0), found);
  rename(gate, "Yard");
  ASSERT_TRUE(WaitUntil([&] { return deviceName(0) == "Yard"; }, kLongWaitMs))
      << deviceName(0).toStdString() << traced();
  ASSERT_TRUE(recording("Yard", "P_01", 10)) << Describe(RecordFiles(home.dir())).toStdString();
  SavePicture(x, "renamed");
  // A little more of each, then the program ends as the operator ends it.
  const auto framesOf = [&](const QString& channel) {
    size_t n = 0;
    for (const RecordFileMarks& f : RecordFiles(home.dir()))
      n += f.channel == channel ? f.marks.size() : 0;
    return n;
  };
  const size_t one = framesOf("P_01"), two = framesOf("P_02");
  ASSERT_TRUE(WaitUntil([&] { return framesOf("P_01") > one + 10 && framesOf("P_02") > two + 10; },
                        kLongWaitMs));
  ASSERT_NO_FATAL_FAILURE(CloseByTitleBar(run, x, kScreenWidth, kPassword));

  // Each folder holds one device's channel, under the name the device has now, and no frame of
  // either channel is missing.
  const std::vector<RecordFileMarks> files = RecordFiles(home.dir());
  std::map<QString, std::vector<RecordFileMarks>> byChannel;
  for (const RecordFileMarks& f : files) {
    EXPECT_EQ(f.device, f.channel == "P_01" ? "Yard" : "Gate") << f.path.toStdString();
    // The log names each file where it lies: its start and its stop.
    const QStringList rows =
        Rows(database,
             QString("select DETAIL as Row from [Log] where instr(DETAIL, '%1') > 0").arg(f.path));
    EXPECT_EQ(rows.filter("Recording started").size(), 1) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.filter("Recording stopped").size(), 1) << rows.join('\n').toStdString();
    for (const auto& [channel, frame] : f.marks)
      EXPECT_EQ(QString("P_%1").arg(channel, 2, 10, QChar('0')), f.channel) << f.path.toStdString();
    byChannel[f.channel].push_back(f);
  }
  ASSERT_EQ(byChannel.size(), 2u) << Describe(files).toStdString();
  for (const auto& [channel, own] : byChannel) {
    // The first device's recording was cut at its two renames, the second's at its one.
    EXPECT_GE(own.size(), channel == "P_01" ? 3u : 2u) << Describe(own).toStdString();
    EXPECT_EQ(FrameGaps(own), "") << Describe(own).toStdString();
  }
}
