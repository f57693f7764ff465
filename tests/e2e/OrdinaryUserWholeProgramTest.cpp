// An ordinary user in the whole program, on an X server of its own with the demonstration
// devices: "kate" is given "Entrance" of the three, with the rights 0x7D0 (no device management,
// record schedule or alarm plan) and again with the record schedule and alarm plan added. Every
// page of the System Configuration tab is opened (a page her rights refuse says so in a box),
// every Save and OK on it pressed without a change, and the rows of the two other devices stay as
// they were. Then an alarm of "Warehouse" and one of "Entrance" are raised: her alarm list, map,
// log search host list and the alarm rows her log search reads name only "Entrance", while the
// administrators still find the alarm of "Warehouse".
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "OperatorSteps.h"
#include "ProgramExit.h"
#include "ProgramRun.h"
#include "TraceReader.h"
#include "XServer.h"
#include "support/DemoDevices.h"
#include "support/FileBytes.h"

#include "devadmin/ServerInfoDlg.h"
#include "device/DeviceTypes.h"
#include "foundation/LanTable.h"
#include "support/Invariants.h"
#include "users/LogQuery.h"
#include "users/UserRights.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int kOrdinary = 2;
constexpr char kName[] = "kate";
constexpr char kPasswordOfKate[] = "Kate-pw1";
// The pages of the System Configuration tab: view groups, options, record schedules, users, logs.
const char* const kConfigTabs[] = {"BTN_GROUP", "BTN_OPTION", "BTN_RECORD", "BTN_USER", "BTN_LOG"};

struct SEEDED {
  int kate = 0;
  int devices[3] = {};
};

// Three devices of the simulator, armed with motion plan 1 and recording under schedule 1, each
// with a pin on the default map; kate is given the area and the first.
bool SeedDevices(db::Connection& db, const DemoSimulator& sim, const TempHome& home,
                 SEEDED* seeded) {
  std::vector<DEMO_DEVICE> devices;
  for (int i = 0; i < 3; ++i)
    devices.push_back({kDemoDeviceNames[i], sim.Address(i), sim.DataPort(), i == 0 ? 0 : 1});
  DEMO_SEED seed;
  if (!SeedDemoDevices(db, home, kDemoDeviceType, devices, kName, true, &seed))
    return false;
  seeded->kate = seed.user;
  for (int i = 0; i < 3; ++i)
    seeded->devices[i] = seed.devices[size_t(i)];
  return true;
}

// Every column of the rows of the devices she is not given: their DevMng and ChannelMng rows,
// their pins and everyone's assignments and view-group channels.
QStringList OthersRows(const QString& database, int mine) {
  QStringList rows;
  const auto db = db::Connection::Open(database, DatabasePassword(), db::OpenMode::Existing);
  if (!db)
    return {"no database"};
  for (const char* sql : {"SELECT * FROM DevMng where DevID <> ? order by DevID",
                          "SELECT * FROM ChannelMng where DevID <> ? order by ChannelID",
                          "SELECT * FROM MapPinMng where DevID <> ? order by PinID",
                          "SELECT * FROM DeviceAssignInfo where DevID <> ? order by ID",
                          "SELECT * FROM GroupCHMng where DevID <> ? order by ID"}) {
    for (db::Recordset rs = db->Query(sql, {mine}); !rs.IsEOF(); rs.MoveNext()) {
      QStringList fields;
      for (const QString& name : rs.FieldNames())
        fields << name + "=" + rs.Field(name).toString();
      rows << fields.join(',');
    }
  }
  return rows;
}

// The texts traced after the prefix, one per line.
QStringList Traced(const QString& trace, const QString& prefix) {
  QStringList texts;
  const QRegularExpression line("^.*" + QRegularExpression::escape(prefix) + "(.*)$",
                                QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(trace); it.hasNext();)
    texts << it.next().captured(1);
  return texts;
}

// The Save and OK buttons a page traced, as "text at X,Y".
QStringList SaveButtons(const QString& trace, const QString& owner) {
  QStringList buttons;
  const QRegularExpression line(QRegularExpression::escape(owner) +
                                    ": control \\S+ at (-?\\d+),(-?\\d+) (.+)$",
                                QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(trace); it.hasNext();) {
    const auto m = it.next();
    const QString text = m.captured(3).trimmed();
    if (text == GetLanText(10295) || text == GetLanText(10293))
      buttons << QString("%1 at %2,%3").arg(text, m.captured(1), m.captured(2));
  }
  buttons.removeDuplicates();
  return buttons;
}

// The notification pop-up (its title): it comes and goes by itself and takes no key.
bool IsNotice(const QString& window) { return window == GetLanText(10163); }

// The windows that are up, the notification pop-up left out.
QStringList Windows(const XServer& x) {
  QStringList names = x.VisibleWindowNames();
  names.removeIf(IsNotice);
  return names;
}

// The windows up now that were not before, the notification pop-up left out.
QStringList NewBoxes(const XServer& x, const QStringList& windows) {
  QStringList boxes = Windows(x);
  for (const QString& window : windows)
    boxes.removeOne(window);
  return boxes;
}

// Closes whatever box a press opened: cancelled, or confirmed when it takes no cancel.
void CloseBoxes(const XServer& x, const QStringList& windows) {
  int tries = 0;
  for (int quiet = 0; quiet < 3 && tries < 6;) {
    WaitUntil([] { return false; }, 400);
    const QStringList boxes = NewBoxes(x, windows);
    if (boxes.isEmpty()) {
      ++quiet;
      continue;
    }
    quiet = 0;
    x.Focus(boxes.first(), false, 2000);
    x.Key(tries++ < 2 ? "Escape" : "Return");
  }
}

bool Names(const QStringList& texts, int device, const DemoSimulator& sim) {
  return !texts.filter(kDemoDeviceNames[device]).isEmpty() ||
         !texts.filter(sim.Address(device) + "_").isEmpty();
}

} // namespace

// Her rights: none of device management, record schedule and alarm plan; then with the record
// schedule and alarm plan, whose pages open.
class OrdinaryUserWholeProgram : public testing::TestWithParam<int> {};

TEST_P(OrdinaryUserWholeProgram, SavesLeaveTheOthersDevicesAndNoViewShowsThem) {
  const int rights = GetParam();
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  DemoSimulator sim(control);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  const QString database = home.path("SoftData.ini");
  SEEDED seeded;
  {
    const auto db = SeedAutoLoginUser(home, kName, kPasswordOfKate, rights, kOrdinary);
    ASSERT_TRUE(db && KeepNoDiskReserve());
    ASSERT_TRUE(SeedDevices(*db, sim, home, &seeded));
  }
  WatchScope(home.dir(), seeded.kate);
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();
  const QStringList before = OthersRows(database, seeded.devices[0]);
  ASSERT_EQ(before.size(), 2 + 2 + 2 + 0 + 0) << before.join("\n").toStdString();
  const QByteArray settings = FileBytes(home.path("Systemcfg.xml"));
  ASSERT_FALSE(settings.isEmpty());
  const QStringList windows = Windows(x);

  TraceReader trace(run);
  trace.Skip();
  ASSERT_TRUE(x.Click(513, 55)); // the "System Configuration" tab
  QStringList pressed;
  for (const char* tab : kConfigTabs) {
    SCOPED_TRACE(tab);
    const QPoint at = trace.Place(QString("TPreviewToolDlg: control %1").arg(tab));
    ASSERT_GE(at.y(), 0) << run.Trace().toStdString();
    const qsizetype from = run.Trace().size();
    ASSERT_TRUE(x.Click(at.x(), at.y()));
    const auto pageTraced = [&] {
      run.Reached(QString(), 0);
      return Traced(run.Trace().mid(from), "TDeviceMngDlg page ");
    };
    // A page her rights do not open says so in a box instead.
    ASSERT_TRUE(WaitUntil(
        [&] { return !pageTraced().isEmpty() || !NewBoxes(x, windows).isEmpty(); }, 20000))
        << pressed.join("\n").toStdString() << run.Trace().toStdString();
    WaitUntil([] { return false; }, 300); // the rest of the page's places
    if (pageTraced().isEmpty()) {
      CloseBoxes(x, windows);
      pressed << QString("%1: refused").arg(tab);
      continue;
    }
    const QString page = pageTraced().value(0).section(':', 0, 0);
    for (const QString& button : SaveButtons(run.Trace().mid(from), "TDeviceMngDlg page " + page)) {
      const QRegularExpressionMatch m = QRegularExpression("at (-?\\d+),(-?\\d+)").match(button);
      // A notice in the corner may lie over the button until it falls away.
      WaitUntil([&] { return Windows(x).size() == x.VisibleWindowNames().size(); }, kLongWaitMs);
      ASSERT_TRUE(x.Click(m.captured(1).toInt(), m.captured(2).toInt()));
      pressed << QString("%1: %2").arg(tab, button);
      CloseBoxes(x, windows);
    }
  }
  if (UserRights(rights) & kRightRecordSchedule) {
    EXPECT_FALSE(pressed.filter("BTN_RECORD: Save").isEmpty()) << pressed.join("\n").toStdString();
  }
  EXPECT_EQ(OthersRows(database, seeded.devices[0]).join("\n").toStdString(),
            before.join("\n").toStdString())
      << pressed.join("\n").toStdString();
  EXPECT_EQ(FileBytes(home.path("Systemcfg.xml")), settings) << pressed.join("\n").toStdString();

  // Her log search offers only her device's channel.
  const QStringList hosts = Traced(run.Trace(), "TLogDlg: host ");
  EXPECT_TRUE(Names(hosts, 0, sim)) << run.Trace().toStdString();
  EXPECT_FALSE(Names(hosts, 1, sim) || Names(hosts, 2, sim)) << hosts.join(" | ").toStdString();

  // An alarm of a device she is not given, then one of hers.
  ASSERT_TRUE(run.Reached("CMainFrame: Warehouse online")) << run.Trace().toStdString();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(1)));
  ASSERT_TRUE(run.Reached("添加Alarm数据库")) << run.Trace().toStdString();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  ASSERT_TRUE(run.Reached("TAlarmRecordDlg: row of")) << run.Trace().toStdString();
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(database, "SELECT DETAIL as Row FROM Alarm").size() == 2; }, 20000));
  EXPECT_FALSE(Names(Traced(run.Trace(), "TAlarmRecordDlg: row of "), 1, sim));
  EXPECT_EQ(Rows(database, "SELECT UserName as Row FROM Alarm where UserID = 0"), QStringList{""})
      << "the row kept for the administrators names no user";

  // Her log search reads the rows of her own id; the administrators read all.
  LogQueryRange range;
  range.userId = seeded.kate;
  range.start = "2000-01-01 00:00:00";
  range.end = "2100-01-01 00:00:00";
  const auto details = [&](bool administrator) {
    range.administrator = administrator;
    QStringList texts;
    for (const LogStatement& s : LogStatementsOf(kAllLogCategories, range)) {
      QString sql = s.sql;
      for (const QVariant& v : s.params)
        sql.replace(sql.indexOf('?'), 1, "'" + v.toString() + "'");
      if (s.alarm)
        texts << Rows(database, sql.replace("SELECT *", "SELECT DETAIL as Row"));
    }
    return texts;
  };
  EXPECT_TRUE(Names(details(false), 0, sim));
  EXPECT_FALSE(Names(details(false), 1, sim)) << details(false).join(" | ").toStdString();
  EXPECT_TRUE(Names(details(true), 1, sim)) << "the alarm is kept for the administrators";

  // Her map, loaded at the start, shows the pin of her channel only.
  ASSERT_TRUE(x.Click(913, 55)); // the "E-Map" tab
  ASSERT_TRUE(run.Reached("CDlgMapMng: shown")) << run.Trace().toStdString();
  WaitUntil([] { return false; }, 500);
  run.Reached(QString(), 0);
  const QStringList pins = Traced(run.Trace(), "CMapView: pin ");
  EXPECT_TRUE(Names(pins, 0, sim)) << run.Trace().toStdString();
  EXPECT_FALSE(Names(pins, 1, sim) || Names(pins, 2, sim)) << pins.join(" | ").toStdString();
  EXPECT_TRUE(x.Screenshot().save(QDir::current().absoluteFilePath("ordinary_user_map.png")));
}

INSTANTIATE_TEST_SUITE_P(Rights, OrdinaryUserWholeProgram,
                         testing::Values(0x7D0,
                                         int(0x7D0 | kRightRecordSchedule | kRightAlarmPlan)));

// Kate with device management, record schedules and alarm plans (0x7F7) clears schedule 1, which
// the others' devices record by, and saves: a box says why it stays. She deletes her device and
// exits. The administrator's saved windows and the positions of his view group's members of the
// other devices stay as they were, and so does every row the scope invariant keeps (checked again
// at the tear-down).
TEST(OrdinaryUserSharedRows, HerSaveDeleteAndExitLeaveTheRowsOfWhatSheIsNotGiven) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  DemoSimulator sim(control);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  const QString database = home.path("SoftData.ini");
  SEEDED seeded;
  {
    const auto db = SeedAutoLoginUser(home, kName, kPasswordOfKate, 0x7F7, kOrdinary);
    ASSERT_TRUE(db && KeepNoDiskReserve());
    ASSERT_TRUE(SeedDevices(*db, sim, home, &seeded));
    // The administrator's windows and view group show a channel of each device, in order.
    qint64 admin = 0;
    ASSERT_TRUE(db->Insert("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                           "values('admin','Admin-pw1',32767,1)",
                           {}, &admin));
    for (int i = 0; i < 3; ++i) {
      const int channel =
          db->Query("SELECT ChannelID FROM ChannelMng where DevID = ?", {seeded.devices[i]})
              .Field("ChannelID")
              .toInt();
      ASSERT_TRUE(db->Execute("insert into WndMng(WndIndex,PreType,PreID) values(?,'0',?)",
                              {QString::number(i), channel}));
      ASSERT_TRUE(db->Execute("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                              "values(?,?,1,?,?)",
                              {channel, seeded.devices[i], i, admin}));
    }
  }
  WatchScope(home.dir(), seeded.kate);
  const auto shared = [&] {
    const QString others = QString("(%1,%2)").arg(seeded.devices[1]).arg(seeded.devices[2]);
    return Rows(database, "SELECT Name || Sunday || Monday as Row FROM TimeSchedule where ID = 1") +
           Rows(database, "SELECT WndIndex || ':' || PreID as Row FROM WndMng where PreID in "
                          "(select ChannelID from ChannelMng where DevID in " +
                              others + ") order by WndID") +
           Rows(database, "SELECT DevID || ':' || GroupSeq as Row FROM GroupCHMng where DevID in " +
                              others + " order by ID");
  };
  const QStringList before = shared();
  ASSERT_EQ(before.size(), 1 + 2 + 2) << before.join("\n").toStdString();
  XServer x(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();
  const QStringList windows = Windows(x);

  TraceReader trace(run);
  trace.Skip();
  ASSERT_TRUE(x.Click(513, 55)); // the "System Configuration" tab
  const QPoint tab = trace.Place("TPreviewToolDlg: control BTN_RECORD");
  ASSERT_GE(tab.y(), 0) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(tab.x(), tab.y()));
  const QPoint clear = trace.Place(": control 16241");
  const QPoint save = trace.Place(": control 1292");
  ASSERT_GE(clear.y(), 0) << run.Trace().toStdString();
  ASSERT_GE(save.y(), 0) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(clear.x(), clear.y()));
  ASSERT_TRUE(x.Click(save.x(), save.y()));
  ASSERT_TRUE(WaitUntil([&] { return !NewBoxes(x, windows).isEmpty(); }, kLongWaitMs))
      << run.Trace().toStdString();
  CloseBoxes(x, windows);
  EXPECT_EQ(shared(), before) << "schedule 1 stays";

  ASSERT_TRUE(x.Click(713, 55)); // the device page
  const QPoint entrance = trace.Place("TDeviceMngDlg: tree row Entrance");
  const QPoint erase =
      trace.Place(QString("TServerInfoDlg: control %1").arg(TServerInfoDlg::IDC_DELETE));
  ASSERT_GE(entrance.x(), 0) << run.Trace().toStdString();
  ASSERT_GE(erase.x(), 0) << run.Trace().toStdString();
  ASSERT_TRUE(x.Click(entrance.x(), entrance.y()));
  WaitUntil([] { return false; }, 300);
  ASSERT_TRUE(x.Click(erase.x(), erase.y()));
  ASSERT_TRUE(x.Focus(GetLanText(10292))) << run.Trace().toStdString();
  ASSERT_TRUE(x.Key("Return"));
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows(database, "SELECT count(*) as Row FROM DevMng") == QStringList{"2"}; },
      kLongWaitMs))
      << run.Trace().toStdString();

  CloseByTitleBar(run, x, kScreenWidth, kPasswordOfKate);
  EXPECT_EQ(shared().join("\n").toStdString(), before.join("\n").toStdString());
}
