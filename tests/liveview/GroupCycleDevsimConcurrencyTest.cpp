// View groups against simulated devices: channels dragged from the configuration page's device
// tree onto groups open in the grid by the group's layout and order, and two groups cycle in the
// grid, each for its dwell (the cycle on the fake clock, the devices on their own threads).
// Pictures: group_cycle_a.png, group_cycle_b.png in the working folder.
#include "DeviceSimulator.h"
#include "GroupFixture.h"
#include "device/tree/LoginFrame.h"

#include "adapters/VideoSurface.h"
#include "liveview/GroupRules.h"
#include "support/WaitUntil.h"
#include "widgets/MyMenu.h"

#include <QDir>

namespace {} // namespace

class GroupCycleDevsimTest : public GroupFixture {
protected:
  void SetUp() override {
    GroupFixture::SetUp();
    sim = std::make_unique<DeviceSimulator>(SimulatorConfig{});
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    const int area = AddArea("Yard");
    for (int channels : {2, 1}) {
      DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, sim->DeviceCount());
      device.dataPort = 0;
      device.httpPort = -1;
      device.channels = channels;
      device.main = {320, 240, 10};
      device.sub = {176, 144, 10};
      const int index = sim->AddDevice(device, &error);
      ASSERT_GE(index, 0) << error.toStdString();
      const DeviceConfig running = sim->Device(index)->Config();
      const int dev = int(ExecuteInsert(
          "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
          "LoginPsw) values(?,?,?,?,?,?,?,?)",
          {area, QString("Cam %1").arg(index + 1), running.address, running.dataPort, DEVTYPE_VORN,
           channels, running.user, running.password}));
      for (int ch = 1; ch <= channels; ++ch)
        AddChannel(dev, ch, QString("View %1").arg(ch));
    }
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(WaitUntil([&] { return Device(i) && Device(i)->IsLogined(); }, kWaitMs)) << i;
    MakeGrid();
    MakePanel();
    MakePage();
  }
  void TearDown() override {
    RegisterGroupTreeDlg(nullptr, nullptr);
    panel.reset();
    RegisterVideoMngDlg<CVideoMngDlg>(nullptr);
    grid.reset();
    tree.reset();
    cache.reset(); // logs every device out before the simulator goes
    sim.reset();
    GroupFixture::TearDown();
  }

  CIDevice* Device(int index) {
    TDeviceCache::DeviceList found;
    cache->RQueryDevice(QString("Cam %1").arg(index + 1).toUtf8(), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }
  // Drags the device-tree node onto the group-tree node with the mouse.
  void Drag(QTreeWidgetItem* from, QTreeWidgetItem* onto) {
    TDragTreeCtrl* source = page->DeviceTree();
    source->scrollToItem(from);
    const QPoint press = source->visualItemRect(from).center();
    QTest::mousePress(source->viewport(), Qt::LeftButton, {}, press);
    QTest::qWait(20);
    QTest::mouseMove(source->viewport(), press + QPoint(40, 0));
    ASSERT_TRUE(source->IsDragging());
    QTreeWidget* target = page->GroupTree();
    const QPoint drop = target->viewport()->mapToGlobal(target->visualItemRect(onto).center());
    QCursor::setPos(drop);
    QTest::mouseMove(source->viewport(), source->viewport()->mapFromGlobal(drop));
    QTest::mouseRelease(source->viewport(), Qt::LeftButton, {},
                        source->viewport()->mapFromGlobal(drop));
    QTest::qWait(50);
  }
  CDeviceBase* Shown(int window) { return grid->PreviewWnd(window)->ShownChannel(); }
  bool Plays(int window) { return grid->PreviewWnd(window)->IsPlaying(); }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
};

TEST_F(GroupCycleDevsimTest, GroupsBuiltByDragAndDropOpenInTheGridAndCycle) {
  // Group 1: both channels of Cam 1 in a layout of 4; group 2: Cam 2's channel alone in 1.
  QTreeWidget* groups = page->GroupTree();
  Drag(DeviceNode("Channel View 2"), groups->topLevelItem(0));
  ASSERT_EQ(groups->topLevelItem(0)->childCount(), 1) << boxes.join("; ").toStdString();
  CIDevice* cam1 = Device(0);
  CIDevice* cam2 = Device(1);
  // The first "Channel View 1" is Cam 1's.
  Drag(DeviceNode("Channel View 1"), groups->topLevelItem(0));
  const auto cam2Channel =
      page->DeviceTree()->findItems("Channel View 1", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(cam2Channel.size(), 2);
  Drag(cam2Channel[1], groups->topLevelItem(1));
  Drag(page->DeviceTree()->topLevelItem(0), groups->topLevelItem(1));
  EXPECT_EQ(boxes, QStringList{GetLanText(kTextSelectChannel) + GetLanText(kTextChannelWord)})
      << "an area is no channel";
  EXPECT_EQ(Nodes(groups).mid(0, 2),
            (QStringList{"Group 1{Cam 1_Channel View 2, Cam 1_Channel View 1}",
                         "Group 2{Cam 2_Channel View 1}"}));
  panel->UpdateGroup(2, "Group 2", 10, 1, 1);
  ASSERT_TRUE(ExecuteSql("update GroupInfo set Layout=1 where ID=2"));

  // Opened from the panel's menu, group 1 fills its windows by GroupSeq.
  grid->SetSplitMode(9, 0);
  panel->Tree()->setCurrentItem(panel->Tree()->topLevelItem(0));
  SendMessage(panel->GetSafeHwnd(), WM_COMMAND, ID_GROUP_PREVIEW, 0);
  EXPECT_EQ(grid->WindowCount(), 4);
  EXPECT_EQ(Shown(0), cam1->GetSubChannel(1));
  EXPECT_EQ(Shown(1), cam1->GetSubChannel(0));
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(1); }, kWaitMs));

  // The cycle: group 1 for 10 s, then group 2 in one window, then group 1 again.
  UseFakeClock();
  TreeContext().PreviewMode = kPreviewGroupCycle;
  ASSERT_EQ(panel->StartCycle(), 1);
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(1); }, kWaitMs));
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(grid->grab().save(QDir::current().absoluteFilePath("group_cycle_a.png")));
  clock->Advance(10000);
  EXPECT_EQ(Shown(0), nullptr) << "the windows close when the dwell ends";
  EXPECT_EQ(cam1->IsPlaying(1), 0);
  clock->Advance(50);
  EXPECT_EQ(grid->WindowCount(), 1);
  EXPECT_EQ(Shown(0), cam2->GetSubChannel(0));
  ASSERT_TRUE(WaitUntil([&] { return Plays(0); }, kWaitMs));
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(grid->grab().save(QDir::current().absoluteFilePath("group_cycle_b.png")));
  clock->Advance(10050);
  EXPECT_EQ(grid->WindowCount(), 4);
  EXPECT_EQ(Shown(1), cam1->GetSubChannel(0));
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(1); }, kWaitMs));

  // Stopping ends every preview and the cycle.
  StopAllPreview();
  TreeContext().PreviewMode = kPreviewSingle;
  EXPECT_EQ(panel->IsCycling(), 0);
  EXPECT_EQ(Shown(0), nullptr);
  EXPECT_EQ(Shown(1), nullptr);
  clock->Advance(30000);
  EXPECT_EQ(Shown(0), nullptr);
}
