// What an ordinary user given one device of three sees of the devices, while every channel of
// the three raises an alarm: each view (log search, its host list, the alarm list, the map, the
// arming, transfer-server and recording lists, his view group) names his device and nothing of the
// others. The alarms of the others are still kept for the administrators.
#include "device/tree/TreeFixture.h"

#include "devadmin/DeviceFormDlg.h"
#include "device/IDevice.h"
#include "emap/MapPin.h"
#include "emap/MapView.h"
#include "events/AlarmLinkage.h"
#include "events/AlarmRecordDlg.h"
#include "events/LinkagePlans.h"
#include "events/RecManagerDlg.h"
#include "events/RecordServices.h"
#include "liveview/GroupRows.h"
#include "support/WaitUntil.h"
#include "users/LogDlg.h"
#include "users/LogQuery.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/SkinTheme.h"

#include <QComboBox>
#include <QDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int kViewer = 7;

QStringList ItemTexts(const QTreeWidget* list, int column) {
  QStringList texts;
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    texts << list->topLevelItem(row)->text(column);
  return texts;
}

// The names in the device list of the next modal TDeviceFormDlg, which is then cancelled.
QStringList DeviceFormNames(int mode, int id) {
  TDeviceFormDlg dialog;
  dialog.m_nMode = mode;
  (mode == TDeviceFormDlg::kModeArming ? dialog.m_nScheduleID : dialog.m_nVtduID) = id;
  QStringList names;
  QTimer::singleShot(0, &dialog, [&] {
    for (int row = 0; row < dialog.List()->GetItemCount(); ++row)
      names << dialog.List()->GetItemText(row, 1);
    dialog.reject();
  });
  dialog.DoModal();
  return names;
}

// Whether a text names device n of the fixture, by its name or its host.
bool Mentions(const QStringList& texts, int n) {
  return !texts.filter(QString("Dock %1").arg(n)).isEmpty() ||
         !texts.filter(QString("127.0.54.%1_").arg(n)).isEmpty();
}

QStringList GroupChannelNames() {
  std::vector<GROUP_CHANNEL> channels;
  ReadGroupChannels(1, kViewer, channels);
  QStringList names;
  for (const GROUP_CHANNEL& channel : channels)
    names << channel.name;
  return names;
}

QStringList AlarmDetails(bool administrator) {
  LogQueryRange range;
  range.administrator = administrator;
  range.userId = kViewer;
  range.start = "2000-01-01 00:00:00";
  range.end = "2100-01-01 00:00:00";
  std::vector<LogRow> rows;
  for (const LogStatement& statement : LogStatementsOf(kAllLogCategories, range))
    ReadLogRows(statement, rows);
  QStringList details;
  for (const LogRow& row : rows)
    details << row.detail;
  return details;
}

} // namespace

class UserViewsTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    const int site = AddArea("Site");
    const QString map = WriteMapPicture();
    mapId = int(
        ExecuteInsert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
                      {"Floor", -1, map, "TRUE"}));
    for (int i = 0; i < 3; ++i) {
      const QString name = QString("Dock %1").arg(i + 1);
      devices[i] = AddDevice(site, name, DEVTYPE_VORN, QString("127.0.54.%1").arg(i + 1), 8200, 2);
      for (int ch = 1; ch <= 2; ++ch) {
        const int channel = AddChannel(devices[i], ch, QString("Bay %1").arg(ch));
        // In his view group 1, as if once given to him.
        ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                      "values(?,?,?,?,?)",
                      {channel, devices[i], 1, 2 * i + ch, kViewer});
        ExecuteInsert("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,IcoIndex,"
                      "TextRgb) values(?,?,?,?,?,?,?,?)",
                      {QString::number(mapId), 100 * i + 50, 40 * ch, QString::number(channel),
                       QString::number(devices[i]), name + " pin", "0", "#00ff00"});
      }
    }
    ExecuteSql("update DevMng set IsDefence = 1, ScheduleID = 0, VtduID = 1"); // armed all day
    TTreeContext& context = TreeContext();
    context.UserID = kViewer;
    context.UserLevel = 2;
    context.UserRights = 0x7D0;
    Assign(kViewer, DEVTYPE_AREA, site);
    Assign(kViewer, DEVTYPE_VORN, devices[0]);
    MakeTree();
    alarmPanel = std::make_unique<TAlarmRecordDlg>(); // once the language table is loaded
    RegisterAlarmRecordDlg(alarmPanel.get());
    LinkagePlans().LoadTriggers();
    RaiseEveryAlarm();
  }
  void TearDown() override {
    RegisterAlarmRecordDlg(nullptr);
    alarmPanel.reset();
    TreeFixture::TearDown();
  }

  // A motion alarm on every channel of the three devices, as the action server hands it on;
  // each channel records meanwhile.
  void RaiseEveryAlarm() {
    for (int devId : devices) {
      auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(devId)));
      ASSERT_TRUE(device);
      for (int i = 0; i < 2; ++i) {
        CIDevice* channel = device->GetSubChannel(i);
        ASSERT_TRUE(channel);
        device->SetRecordState(RECORD_RUNNING, i + 1);
        ALARM_EVENT alarm;
        alarm.GlobalID = channel->GetGlobalID();
        alarm.AlarmType = ALARM_MOTION_DETECT;
        alarm.SetUserName("viewer");
        alarm.SetSource(AlarmRowDetail(channel));
        alarm.SetTypeText("motion");
        RunAlarmLinkage(alarm, AlarmLinkageHost{});
      }
    }
    ASSERT_TRUE(FlushAlarmRows(kLongWaitMs));
  }
  QString WriteMapPicture() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(220, 220, 210));
    QDir().mkpath(home.dir() + "/MAP");
    const QString path = home.dir() + "/MAP/floor.png";
    EXPECT_TRUE(image.save(path));
    return path;
  }
  QStringList MapPinNames() {
    CMapView view;
    view.resize(800, 600);
    view.LoadPinCatalogue();
    view.OnInitialUpdate();
    view.show();
    view.SetMapID(QString::number(mapId));
    EXPECT_TRUE(view.LoadMap(GetFieldTextByKey("MapMng", "MapPath", "MapID", mapId)));
    QStringList names;
    for (const CMapPin* pin : view.Pins())
      names << pin->GetName();
    return names;
  }
  QStringList LogHostEntries() {
    TLogDlg dialog;
    const auto* hosts = dialog.findChild<QComboBox*>("16364");
    QStringList entries;
    for (int i = 1; hosts && i < hosts->count(); ++i) // after "all hosts"
      entries << hosts->itemText(i);
    return entries;
  }
  QStringList RecordingList() {
    TRecManagerDlg dialog;
    return ItemTexts(dialog.List(), 1);
  }

  int devices[3] = {};
  int mapId = 0;
  std::unique_ptr<TAlarmRecordDlg> alarmPanel;
};

TEST_F(UserViewsTest, EveryViewShowsHisDeviceAndNothingOfTheOthers) {
  const std::pair<const char*, std::function<QStringList()>> views[] = {
      {"log search, every category", [] { return AlarmDetails(false); }},
      {"log search host list", [this] { return LogHostEntries(); }},
      {"alarm list", [this] { return ItemTexts(alarmPanel->List(), 4); }},
      {"map pins", [this] { return MapPinNames(); }},
      {"arming list", [] { return DeviceFormNames(TDeviceFormDlg::kModeArming, 1); }},
      {"transfer-server list",
       [] { return DeviceFormNames(TDeviceFormDlg::kModeTransferServer, 1); }},
      {"recording list", [this] { return RecordingList(); }},
      {"view group channels", [] { return GroupChannelNames(); }},
  };
  for (const auto& [name, view] : views) {
    const QStringList shown = view();
    EXPECT_TRUE(Mentions(shown, 1)) << name << ": his own device is shown";
    EXPECT_FALSE(Mentions(shown, 2) || Mentions(shown, 3))
        << name << ": " << shown.join(" | ").toStdString();
  }
}

// The alarms of the channels he is not given are not lost: an administrator lists all six.
TEST_F(UserViewsTest, TheOthersAlarmsAreKeptForTheAdministrators) {
  const QStringList all = AlarmDetails(true);
  EXPECT_EQ(all.size(), 6) << all.join(" | ").toStdString();
  EXPECT_TRUE(Mentions(all, 2) && Mentions(all, 3));
  EXPECT_EQ(AlarmDetails(false).size(), 2);
}

// The recording events of the others' channels go to the log under no user and pop nothing up;
// those of his own channels are his.
TEST_F(UserViewsTest, EventsOfTheOthersDevicesAreLoggedForTheAdministratorsOnly) {
  QStringList his, unowned, popups;
  TTreeContext& context = TreeContext();
  context.WriteLog = [&his](const QString& text, int, int) { his << text; };
  context.WriteUnownedLog = [&unowned](const QString& text, int, int) { unowned << text; };
  context.ShowInfo = [&popups](const QString& text, const QString&) { popups << text; };
  for (int devId : devices) {
    auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(devId)));
    for (int i = 0; i < 2; ++i)
      OnAlarmRecordBegin(device->GetSubChannel(i)->GetGlobalID());
  }
  context.WriteUnownedLog = nullptr;
  EXPECT_EQ(his.size(), 2);
  EXPECT_TRUE(Mentions(his, 1) && !Mentions(his, 2) && !Mentions(his, 3))
      << his.join(" | ").toStdString();
  EXPECT_EQ(unowned.size(), 4);
  EXPECT_TRUE(Mentions(unowned, 2) && Mentions(unowned, 3) && !Mentions(unowned, 1));
  EXPECT_EQ(popups, his);
}
