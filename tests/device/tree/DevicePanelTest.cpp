// The device panel: its tabs switch between the main device tree and the view-group panel under
// real clicks, it registers both, keeps Enter and Escape, and looks right (device_panel.png and
// device_panel_groups.png in the working folder); the left view copies the main tree.
#include "TreeFixture.h"

#include "device/tree/DlgDev.h"
#include "device/tree/LeftViewDlg.h"
#include "liveview/GroupTreeDlg.h"
#include "widgets/ControlWindow.h"

#include <QTest>

// Checks the device panel and the left view against one small stored tree: an area with a
// two-channel device, a device without channels and a nested area. SetUp only stores rows and
// installs the group panel. The widgets read them later, the panel's own tree in the first test
// and MakeTree's tree in the second, so the rows have to come first. Layout is compared as exact
// rectangles, which makes the sizes given to resize part of the expected values.
class DevicePanelTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    const int site = AddArea("Site");
    const int gate = AddDevice(site, "Gate", DEVTYPE_VORN, "127.0.61.1", 8200, 2);
    AddChannel(gate, 1, "Entrance");
    AddChannel(gate, 2, "Drive");
    AddDevice(site, "Shed", DEVTYPE_ONVIF, "127.0.61.2");
    AddArea("Hall", site);
    InstallDevicePanelGroups();
  }
  void TearDown() override {
    // The factory and the registered group tree are kept outside the fixture, so they are cleared
    // here and do not carry over into the next test.
    CDlgDev::SetGroupPanelFactory(nullptr);
    RegisterGroupTreeDlg(nullptr, nullptr);
    TreeFixture::TearDown();
  }
};

TEST_F(DevicePanelTest, TabsSwitchBetweenTheTreeAndTheGroups) {
  CDlgDev panel;
  panel.resize(274, 520);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  TQelTree& t = panel.DeviceTree();
  EXPECT_EQ(GetQelTree(), &t);
  EXPECT_EQ(GetDlgCtrlID(&t), 252);
  ASSERT_NE(GetGroupTreeDlg(), nullptr);
  EXPECT_EQ(static_cast<QWidget*>(GetGroupTreeDlg()), panel.GroupPanel());
  EXPECT_EQ(t.topLevelItem(0)->text(0), "Site");
  // The tabs keep the top 35 pixels and the tree gets the rest: 520 - 35 = 485.
  EXPECT_EQ(t.geometry(), QRect(0, 35, 274, 485));
  EXPECT_EQ(panel.DeviceTab().geometry().topLeft(), QPoint(4, 4));
  EXPECT_EQ(panel.GroupTab().geometry().topLeft(), QPoint(138, 4));
  EXPECT_EQ(panel.DeviceTab().Caption(), "Device List");
  EXPECT_TRUE(panel.DeviceTab().GetChecked());
  EXPECT_TRUE(t.isVisible());
  EXPECT_FALSE(panel.GroupPanel()->isVisible());
  // Expanded before the tabs are switched, so that the check after switching back can tell a kept
  // tree from a rebuilt one.
  t.topLevelItem(0)->child(0)->setExpanded(true);
  EXPECT_TRUE(panel.grab().toImage().save("device_panel.png"));

  QTest::mouseClick(&panel.GroupTab(), Qt::LeftButton);
  EXPECT_TRUE(panel.GroupTab().GetChecked());
  EXPECT_FALSE(panel.DeviceTab().GetChecked());
  EXPECT_FALSE(t.isVisible());
  EXPECT_TRUE(panel.GroupPanel()->isVisible());
  EXPECT_EQ(panel.GroupPanel()->geometry(), QRect(0, 35, 274, 485));
  EXPECT_TRUE(panel.grab().toImage().save("device_panel_groups.png"));

  QTest::mouseClick(&panel.DeviceTab(), Qt::LeftButton);
  EXPECT_TRUE(t.isVisible());
  EXPECT_TRUE(t.topLevelItem(0)->child(0)->isExpanded()) << "the tree keeps its state";

  t.setFocus();
  QTest::keyClick(&t, Qt::Key_Escape);
  QTest::keyClick(&panel, Qt::Key_Return);
  EXPECT_TRUE(panel.isVisible()) << "Enter and Escape do not close the panel";

  // The tree follows the new size below the tabs: 400 - 35 = 365.
  panel.resize(300, 400);
  EXPECT_EQ(t.geometry(), QRect(0, 35, 300, 365));
}

TEST_F(DevicePanelTest, TheLeftViewCopiesTheMainTree) {
  MakeTree();
  CLeftViewDlg view;
  view.resize(274, 700);
  view.LoadTree();
  view.show();
  TBaseTree& t = view.Tree();
  // The tree takes the upper half of the view: 700 / 2 = 350.
  EXPECT_EQ(t.geometry(), QRect(0, 0, 274, 350));
  ASSERT_EQ(t.topLevelItemCount(), 1);
  EXPECT_EQ(Shape(t.topLevelItem(0)),
            "Site[0]{Gate[1]{Channel Entrance[5], Channel Drive[5]}, Shed[1], Hall[0]}");
  CDeviceBase* gate = TBaseTree::ItemObject(t.topLevelItem(0)->child(0));
  EXPECT_EQ(gate, TBaseTree::ItemObject(tree->topLevelItem(0)->child(0)));
  QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, At(t.topLevelItem(0)->child(0)));
  EXPECT_EQ(view.CurrentObject(), gate);
  // The second load replaces nodes whose objects the main tree still shows, so dropping the old
  // copy must not mark the device removed.
  view.LoadTree();
  EXPECT_EQ(dynamic_cast<CIDevice*>(gate)->IsRemoved(), 0) << "the copy never removes objects";
  EXPECT_TRUE(view.grab().toImage().save("left_view.png"));
}
