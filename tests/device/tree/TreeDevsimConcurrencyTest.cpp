// The main tree against simulated devices: devices loaded from the database log in on their own
// threads and turn online in the tree; a double click on an online device opens its channels in
// the video grid, whose picture shows their video (tree_and_grid.png in the working folder).
#include "DeviceSimulator.h"
#include "LoginFrame.h"
#include "TreeFixture.h"

#include "adapters/DevsimDevice.h"
#include "device/HostClassifier.h"
#include "device/LoginThreads.h"
#include "device/tree/TreeNodeOps.h"
#include "liveview/VideoMngDlg.h"
#include "support/Invariants.h"
#include "support/SilentNameServer.h"
#include "support/TestTime.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <thread>

namespace {} // namespace

class TreeDevsimTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    depot = AddArea("Depot");
    for (int i = 0; i < 2; ++i) {
      DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, sim->DeviceCount());
      device.dataPort = 0;
      device.httpPort = -1;
      device.channels = 2;
      device.main = device.sub = {176, 144, 5};
      ASSERT_GE(sim->AddDevice(device, &error), 0) << error.toStdString();
      const DeviceConfig running = sim->Device(i)->Config();
      const int dev = int(ExecuteInsert(
          "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
          "LoginPsw) values(?,?,?,?,?,?,?,?)",
          {depot, QString("Dock %1").arg(i + 1), running.address, running.dataPort, DEVTYPE_VORN, 2,
           running.user, running.password}));
      docks.push_back(dev);
      AddChannel(dev, 1, "Bay A");
      AddChannel(dev, 2, "Bay B");
    }
    sim->Device(1)->SetLoginRefused(true);
    cache->SetAutoLoginPeriods({30, 50, 10});
  }
  void TearDown() override {
    grid.reset();
    tree.reset();
    cache.reset(); // logs every device out before the simulator goes
    sim.reset();
    TreeFixture::TearDown();
  }

  int depot = 0;
  std::vector<int> docks; // DevIDs
  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  std::unique_ptr<CVideoMngDlg> grid;
};

TEST_F(TreeDevsimTest, DevicesTurnOnlineAndADoubleClickShowsTheirVideo) {
  TQelTree& t = MakeTree();
  QTreeWidgetItem* area = t.topLevelItem(0);
  ASSERT_EQ(area->childCount(), 2);
  QTreeWidgetItem* dock1 = area->child(0);
  QTreeWidgetItem* dock2 = area->child(1);
  EXPECT_EQ(TBaseTree::GetItemImage(dock1), kImageDeviceOffline);

  RegisterMainWindow(frame.GetSafeHwnd());
  ASSERT_TRUE(
      WaitUntil([&] { return TBaseTree::GetItemImage(dock1) == kImageDeviceOnline; }, kWaitMs));
  auto* device = dynamic_cast<CIDevice*>(TBaseTree::ItemObject(dock1));
  EXPECT_EQ(device->IsDevOnLine(), 1);
  EXPECT_EQ(device->IsLogined(), 1);
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(TBaseTree::GetItemImage(dock2), kImageDeviceOffline) << "the refusing device stays";

  // The offline device tells why when pressed.
  QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(dock2).center());
  EXPECT_EQ(t.ToolTipText(), GetLanText(11098)) << "login refused (-2)";

  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  grid = std::make_unique<CVideoMngDlg>(4);
  grid->OnInitDialog();
  layout->addWidget(&t);
  layout->addWidget(grid.get(), 1);
  window.resize(760, 340);
  window.show();
  RegisterVideoMngDlg(grid.get());
  QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(dock1).center());
  ASSERT_TRUE(WaitUntil(
      [&] { return grid->PreviewWnd(0)->IsPlaying() && grid->PreviewWnd(1)->IsPlaying(); },
      kWaitMs))
      << "connected";
  EXPECT_EQ(grid->PreviewWnd(0)->ShownChannel(), device->GetSubChannel(0));
  EXPECT_EQ(grid->PreviewWnd(1)->ShownChannel(), device->GetSubChannel(1));
  EXPECT_EQ(device->GetSubChannel(1)->GetWndIndex(), 1);
  EXPECT_EQ(grid->PreviewWnd(0)->Title(), "Dock 1-Channel Bay A");
  dock1->setExpanded(true);
  EXPECT_EQ(TBaseTree::GetItemImage(dock1->child(0)), kImageChannelPlaying);

  // Wait for pictures, then look at the whole.
  WaitUntil([] { return false; }, 800);
  const QImage picture = window.grab().toImage();
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath("tree_and_grid.png")));

  // A double click on the playing device closes its windows up to the selected one (mode 0).
  grid->SelectWindow(1);
  QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(dock1).center());
  EXPECT_EQ(grid->PreviewWnd(0)->ShownChannel(), nullptr);
  EXPECT_EQ(grid->PreviewWnd(1)->ShownChannel(), nullptr);
  EXPECT_EQ(TBaseTree::GetItemImage(dock1->child(0)), kImageChannelIdle);
  // The fixture owns the tree and the grid, not the window.
  grid->setParent(nullptr);
  t.setParent(nullptr);
}

// A host whose name resolution outlasts the load's deadline (a silent name server) keeps the
// type its row stores: the P2P camera still gets its login thread and turns online.
TEST_F(TreeDevsimTest, AHostNotClassifiedInTimeKeepsItsTypeAndLogsIn) {
  DeviceConfig camera = DeviceConfig::ForType(DEVTYPE_TUTKP2P, sim->DeviceCount());
  camera.dataPort = 0;
  camera.httpPort = -1;
  camera.channels = 1;
  camera.main = camera.sub = {176, 144, 5};
  QString error;
  const int index = sim->AddDevice(camera, &error);
  ASSERT_GE(index, 0) << error.toStdString();
  const DeviceConfig running = sim->Device(index)->Config();
  const int dev = int(ExecuteInsert(
      "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,LoginPsw) "
      "values(?,?,?,?,?,?,?,?)",
      {AddArea("Yard"), QString("Yard cam"), running.p2pId, running.dataPort, DEVTYPE_TUTKP2P, 1,
       running.user, running.password}));
  AddChannel(dev, 1, "Gate");
  DevsimDevice::SetSearchEndpoint("127.0.0.1", sim->SearchPort());
  HOST_SERVICES services;
  services.Resolve = [](const QString&) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return false;
  };
  services.ClassifyDeadlineMs = 200;
  SetHostServices(services);

  MakeTree();
  auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(dev)));
  ASSERT_TRUE(device);
  EXPECT_EQ(device->GetDevType(), DEVTYPE_TUTKP2P);
  EXPECT_TRUE(cache->HasLoginThread(device));
  EXPECT_EQ(TBaseTree::GetItemImage(device->GetTreeItem()), kImageDeviceOffline);
  RegisterMainWindow(frame.GetSafeHwnd());
  ASSERT_TRUE(WaitUntil(
      [&] { return TBaseTree::GetItemImage(device->GetTreeItem()) == kImageDeviceOnline; },
      kWaitMs));
  EXPECT_EQ(device->IsLogined(), 1);
}

// A user who sees one of the two devices reloads the tree: the unshown device is rebuilt like the
// shown one, so each device keeps one live object with its login thread, and one session. (An
// object whose login pass runs during a reload is not reused at once: its idle thread stays with
// it until a later creation takes it.)
TEST_F(TreeDevsimTest, AUsersReloadsLeaveEachDeviceOneSession) {
  ExpectKnownFault(Invariant::DatabaseIntegrity,
                   "assignments the test plants for a user it never stores",
                   "DeviceAssignInfo: row \\d+ refers to 5,");
  sim->Device(1)->SetLoginRefused(false);
  TreeContext().UserLevel = 2;
  TreeContext().UserID = 5;
  Assign(5, DEVTYPE_AREA, depot);
  Assign(5, DEVTYPE_VORN, docks[0]);
  TQelTree& t = MakeTree();
  RegisterMainWindow(frame.GetSafeHwnd());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(t.LoadTree());
  EXPECT_EQ(TreeShape(), "Depot[0]{Dock 1[2]{Channel Bay A[5], Channel Bay B[5]}}");
  const auto threaded = [&](int dev) {
    const auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(dev)));
    return device && !device->IsRemoved() && cache->HasLoginThread(device);
  };
  EXPECT_TRUE(threaded(docks[0]) && threaded(docks[1]));
  const auto logged = [&](int dev) {
    const auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(dev)));
    return device && !device->IsRemoved() && device->IsLogined() == 1;
  };
  ASSERT_TRUE(WaitUntil([&] { return logged(docks[0]) && logged(docks[1]); }, kWaitMs));
  WaitUntil([] { return false; }, 500); // a second object of a device would log in meanwhile
  // A reload drops a session and logs in again; two sessions at once are two objects.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(sim->Device(i)->Stats().links, 1) << "device " << i;
  EXPECT_TRUE(threaded(docks[0]) && threaded(docks[1]));
}

// A name look-up that times out (a silent name server) leaves the host "not known yet": the
// device keeps its stored type rather than turning into a P2P id, and its next login attempt
// classifies it again once its name is known.
TEST_F(TreeDevsimTest, ALookUpThatTimesOutKeepsTheTypeAndIsClassifiedAtTheNextLogin) {
  const int dev = int(ExecuteInsert(
      "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,LoginPsw) "
      "values(?,?,?,?,?,?,?,?)",
      {depot, QString("Gate"), QString("gate.test"), 9, DEVTYPE_VORN, 1, "admin", "pw"}));
  AddChannel(dev, 1, "Gate");
  HOST_SERVICES services;
  services.ClassifyDeadlineMs = Scaled(30000);
  SetHostServices(services);
  auto silent = std::make_unique<SilentNameServer>();
  MakeTree();
  auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(dev)));
  ASSERT_TRUE(device);
  EXPECT_EQ(device->GetDevType(), DEVTYPE_VORN) << "not a P2P id";
  EXPECT_EQ(device->GetHostNameType(), 0);
  EXPECT_TRUE(device->IsHostPending());
  EXPECT_TRUE(cache->HasLoginThread(device));

  // The name is known now: the next login attempt classifies the host.
  silent.reset();
  services.Resolve = [](const QString& host) { return host == "gate.test"; };
  services.Probe = [](const QString&, int, const QString&, const QString&) { return 1; };
  SetHostServices(services);
  RegisterMainWindow(frame.GetSafeHwnd());
  EXPECT_TRUE(WaitUntil([&] { return !device->IsHostPending(); }, kWaitMs));
  EXPECT_EQ(device->GetHostNameType(), 1) << "a probed domain";
  EXPECT_EQ(device->GetDevType(), DEVTYPE_VORN);
}
