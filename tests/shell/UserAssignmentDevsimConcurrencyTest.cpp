// An ordinary user in the whole program over four simulated devices, of which one is assigned to
// them: the devices that log in open no video the user is not given, the off-line check pings
// only his, and the F5 key opens no device's remote configuration without the device-management
// right.
#include "FrameFixture.h"
#include "OwnDevices.h"

#include "device/DeviceCache.h"
#include "device/DeviceSetupWindow.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/RemoteConfig.h"
#include "events/OfflineCheck.h"
#include "foundation/LanTable.h"
#include "liveview/GridRules.h"
#include "liveview/PreviewMenu.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "support/WaitUntil.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kDevices = 4;
constexpr int kUser = 7;

class UserAssignmentTest : public MainFrameTest {
protected:
  void SetUp() override {
    QString error;
    sim = StartOwnDevices(kDevices, 1, 5, &error);
    ASSERT_TRUE(sim) << error.toStdString();
    app.rights = 0x740; // a new user's rights: live view, no device management
    app.beforeFrame = [this] {
      TreeContext().UserID = kUser;
      TreeContext().UserLevel = 2;
      TreeContext().UserRights = 0x740;
      // The user's own row, so that his assignments name a user who is there.
      ExecuteInsert("insert into UserList(UserID,UserName,UserRight,UserLevel) values(?,?,?,?)",
                    {kUser, QString("docker"), 0x740, 2});
      const int area = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                         {QString("Depot"), 0}));
      Assign(DEVTYPE_AREA, area, 0);
      for (int i = 0; i < kDevices; ++i) {
        const qint64 dev =
            StoreOwnDevice(area, QString("Dock %1").arg(i + 1), sim->Device(i)->Config(), 1);
        ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                      {dev, 1, QString("Bay"), 0});
        if (i == 0)
          Assign(DEVTYPE_VORN, int(dev), area);
      }
      GetDeviceCache()->SetAutoLoginPeriods({30, 50, 10});
    };
    Start();
    for (int i = 0; i < kDevices; ++i) {
      TDeviceCache::DeviceList found;
      GetDeviceCache()->RQueryDevice(QString("Dock %1").arg(i + 1).toUtf8(), found);
      ASSERT_FALSE(found.empty()) << i;
      docks[i] = dynamic_cast<CIDevice*>(found.front());
    }
    ASSERT_TRUE(docks[0]->GetTreeItem()) << "the assigned device is in the user's tree";
    ASSERT_FALSE(docks[1]->GetTreeItem());
  }
  void TearDown() override {
    GetDeviceCache()->StopAutoLogin();
    MainFrameTest::TearDown();
  }

  static void Assign(int type, int id, int parent) {
    ExecuteInsert("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,?)",
                  {kUser, type, id, parent});
  }
  CVideoPViewDlg* Window(int i) const { return app.frame->VideoGrid()->PreviewWnd(i); }
  std::vector<CDeviceBase*> Shown() const {
    std::vector<CDeviceBase*> shown;
    for (int i = 0; i < kPreviewWindows; ++i)
      if (CDeviceBase* channel = Window(i)->ShownChannel())
        shown.push_back(channel);
    return shown;
  }
  bool AllLoggedIn() const {
    for (CIDevice* dock : docks)
      if (!dock->IsLogined() || !dock->IsDevOnLine())
        return false;
    return true;
  }
  // The key as the operator presses it, at the widget that has the focus.
  void PressF5() {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : static_cast<QWidget*>(app.frame), Qt::Key_F5);
  }

  std::unique_ptr<DeviceSimulator> sim;
  CIDevice* docks[kDevices] = {};
};

} // namespace

// With "Open video when a device connects" on, all four log in and only the assigned one plays.
TEST_F(UserAssignmentTest, DevicesThatLogInOpenOnlyTheVideoTheUserIsGiven) {
  ASSERT_EQ(TheApp().m_SysConfig.DefaultOpenVideo, 1);
  ASSERT_TRUE(WaitUntil([&] { return AllLoggedIn(); }, kWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return Window(0)->IsPlaying(); }, kWaitMs));
  WaitUntil([] { return false; }, 500); // the other devices' online messages
  EXPECT_EQ(Shown(), std::vector<CDeviceBase*>{docks[0]->GetSubChannel(0)});
  for (int i = 1; i < kDevices; ++i)
    EXPECT_FALSE(docks[i]->IsPlaying(1)) << "Dock " << i + 1;

  // Nor does any other road open them: a drop on a window, a window's own open.
  app.frame->VideoGrid()->OnTreeItemDrop(docks[1]->GetSubChannel(0), 2);
  EXPECT_FALSE(Window(2)->OpenChannel(docks[2]->GetSubChannel(0)));
  EXPECT_EQ(Shown().size(), 1u);
}

// F5 on the window that plays the user's own device: without the right the refusal is all that
// happens; with it the device's configuration window opens.
TEST_F(UserAssignmentTest, F5WithoutTheDeviceRightOpensNothing) {
  ASSERT_TRUE(WaitUntil([&] { return Window(0)->IsPlaying(); }, kWaitMs));
  QTest::mouseClick(Window(0), Qt::LeftButton);
  ASSERT_EQ(GetSelectedPreviewWnd(), Window(0));
  // Taken for a recorder, the device has a configuration window of its own, closed as it comes.
  GetDeviceCache()->StopAutoLogin();
  docks[0]->SetDevType(DEVTYPE_DVR);
  BoxAnswers boxes;
  QStringList opened;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&opened] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !qobject_cast<MyMessageBox*>(modal)) {
      opened << modal->objectName();
      modal->close();
    }
  });
  closer.start(20);

  PressF5();
  QTest::qWait(100);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + GetLanText(10616)});
  EXPECT_TRUE(opened.isEmpty()) << opened.join(",").toStdString();

  TreeContext().UserRights = 0x741;
  QTest::mouseClick(Window(0), Qt::LeftButton);
  PressF5();
  QTest::qWait(100);
  docks[0]->SetDevType(DEVTYPE_VORN);
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(opened, QStringList{"CDlgDVRConfig"});
}

// F5 on a device whose own setup cannot open, in the main container's control, says so only when
// the kind query failed; the key leaves an XM device alone; the window menu's command takes the
// preview road.
TEST_F(UserAssignmentTest, F5SaysWhenTheOwnSetupCannotOpenAndTheMenuTakesThePreviewRoad) {
  TreeContext().UserRights = 0x741;
  ASSERT_TRUE(WaitUntil([&] { return Window(0)->IsPlaying(); }, kWaitMs));
  QTest::mouseClick(Window(0), Qt::LeftButton);
  ASSERT_EQ(GetSelectedPreviewWnd(), Window(0));
  GetDeviceCache()->StopAutoLogin();
  int setups = 0;
  QWidget* const control = GetMainFrame()->ChildView()->DeviceMng().ConfigControl();
  ASSERT_NE(control, nullptr);
  SetDeviceSetupWindow([&setups, control](CIDevice*, QWidget* given) {
    setups += given == control;
    return 0; // the device's setup does not open
  });
  std::vector<RemoteConfigEntry> entries;
  REMOTE_CONFIG_SERVICES services = GetRemoteConfigServices();
  services.OpenHost = [&entries](const REMOTE_CONFIG_REQUEST& r) {
    entries.push_back(r.Entry);
    return 1;
  };
  SetRemoteConfigServices(services);
  BoxAnswers boxes;
  // The device's kind is asked on a worker: the setup opens once it answered.
  PressF5();
  EXPECT_TRUE(WaitUntil([&] { return setups == 1; }, kWaitMs));
  EXPECT_TRUE(boxes.Take().isEmpty()) << "the system's own kind: only the tree says so";

  const auto query = services.GetServerConfig;
  services.GetServerConfig = [](long, DWORD, void*, DWORD) { return -1; };
  SetRemoteConfigServices(services);
  PressF5();
  EXPECT_TRUE(WaitUntil([&] { return setups == 2; }, kWaitMs));
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10122) + ": " + GetLanText(10697)});
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::RemoteConfig);
  EXPECT_TRUE(WaitUntil([&] { return setups == 3; }, kWaitMs));
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10122) + ": " + GetLanText(10697)})
      << "after a failed query the preview road says so too";
  services.GetServerConfig = query;
  SetRemoteConfigServices(services);

  docks[0]->SetDevType(DEVTYPE_XM);
  PressF5();
  EXPECT_TRUE(entries.empty()) << "the key leaves an XM device alone";
  SendMessage(Window(0)->GetSafeHwnd(), WM_COMMAND, PreviewCommand::RemoteConfig);
  EXPECT_EQ(entries, std::vector<RemoteConfigEntry>{RemoteConfigEntry::Preview});
  docks[0]->SetDevType(DEVTYPE_VORN);
  EXPECT_TRUE(boxes.Take().isEmpty());
  SetDeviceSetupWindow({});
}

// The off-line check takes the user's cameras only: round after round it pings his device alone.
TEST_F(UserAssignmentTest, TheOfflineCheckPingsOnlyTheCamerasTheUserIsGiven) {
  clock->Advance(60 * 1000); // every camera is due
  for (int round = 0; round < 2 * kDevices; ++round)
    SendMessage(app.frame->GetSafeHwnd(), WM_PING_RESULT, 1);
  for (int i = 0; i < kDevices; ++i)
    EXPECT_EQ(docks[i]->GetSubChannel(0)->GetLastPingTick() != 0, i == 0) << "Dock " << i + 1;
}
