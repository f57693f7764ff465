// The main tree against simulated devices: devices loaded from the database log in on their own
// threads and turn online in the tree; a double click on an online device opens its channels in
// the video grid, whose picture shows their video (tree_and_grid.png in the working folder).
#include "DeviceSimulator.h"
#include "LoginFrame.h"
#include "TreeFixture.h"

#include "device/LoginThreads.h"
#include "device/tree/TreeNodeOps.h"
#include "liveview/VideoMngDlg.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

} // namespace

class TreeDevsimTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    const int area = AddArea("Depot");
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
          {area, QString("Dock %1").arg(i + 1), running.address, running.dataPort, DEVTYPE_VORN, 2,
           running.user, running.password}));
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
