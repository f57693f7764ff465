// The operator and the main tree, with real mouse events: a double click sends 2053 to the grid,
// a click selects a node's preview window, the context menu offers its items and carries out the
// removal, offline devices do not expand, check marks spread, nodes go with their objects, and a
// dragged camera lands on the grid.
#include "TreeFixture.h"

#include "BoxAnswers.h"
#include "device/DeviceTreeMessages.h"
#include "device/TreeLinks.h"
#include "device/tree/QelTreeMenu.h"
#include "device/tree/TreeNodeOps.h"
#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A preview window that keeps what it was asked to do.
class FakeWindow : public IPreviewWnd {
public:
  FakeWindow(int index, QStringList& calls) : m_index(index), m_calls(calls) {}
  CDeviceBase* ShownChannel() const override { return m_channel; }
  void CloseChannel() override {
    if (!m_channel)
      return;
    m_calls << QString("close %1").arg(m_index);
    // The channel's index is reset while the pointer is still there; otherwise the channel would
    // go on naming a window that no longer shows it.
    m_channel->SetWndIndex(-1);
    m_channel = nullptr;
  }
  // Links both sides, the window to the channel and the channel to the window's index. It does not
  // close a channel shown before, nor the window where this channel was open, so the caller has to
  // do that first.
  BOOL OpenChannel(CDeviceBase* channel) override {
    m_calls << QString("open %1 %2").arg(m_index).arg(channel->GetDeviceName());
    m_channel = channel;
    channel->SetWndIndex(m_index);
    return TRUE;
  }
  void UpdateTitle() override {}

private:
  int m_index;
  // One list shared by all windows of the grid, which keeps the order of calls across windows,
  // such as a close in one before an open in another.
  QStringList& m_calls;
  CDeviceBase* m_channel = nullptr;
};

// The grid as the trees see it: every message recorded, windows 0..3 side by side on screen, 36
// preview windows.
class FakeGrid : public MessageRecorder, public IVideoGrid {
public:
  FakeGrid() {
    for (int i = 0; i < 36; ++i)
      windows.push_back(std::make_unique<FakeWindow>(i, calls));
  }
  HWND GridWindow() const override { return GetSafeHwnd(); }
  QRect GridScreenRect() const override { return QRect(2000, 0, 400, 100); }
  // Each window is 100 pixels wide, starting at x = 2000: a point at (2250, 50) gives 250 / 100 =
  // 2. A point outside the rectangle gives -1.
  int HitTestWindow(QPoint screen) override {
    return GridScreenRect().contains(screen) ? (screen.x() - 2000) / 100 : -1;
  }
  void SelectWindow(int index) override { selected.push_back(index); }
  // The last selection counts; before the first one it is window 0.
  int SelectedWindow() const override { return selected.empty() ? 0 : selected.back(); }
  // Only records the request. No fake window opens, so a test that needs a channel in a window has
  // to put it there itself.
  int OnOpenDevice(CDeviceBase* object, int mode) override {
    opened.emplace_back(object, mode);
    return 0;
  }
  // Null for an index outside 0..35, which includes the -1 of a channel shown nowhere.
  IPreviewWnd* GetPreviewWnd(int index) override {
    return index >= 0 && index < int(windows.size()) ? windows[size_t(index)].get() : nullptr;
  }

  std::vector<int> selected;
  std::vector<std::pair<CDeviceBase*, int>> opened;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  QStringList calls;
};

} // namespace

class QelTreeInteractionTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    RegisterVideoMngDlg(nullptr, &grid);
    // The devices sit under different top-level areas on purpose: removing a device is offered
    // under the second area only, and clearing acts on the second one too.
    const int north = AddArea("North");
    const int south = AddArea("South");
    gateId = AddDevice(north, "Gate", 64, "127.0.31.5", 8200, 2);
    AddChannel(gateId, 1, "Entrance");
    AddChannel(gateId, 2, "Drive");
    shedId = AddDevice(south, "Shed", 64, "127.0.31.6", 8201, 1);
    AddChannel(shedId, 1, "Door");
    MakeTree();
    tree->show();
    // The objects can be looked up only after MakeTree has loaded the stored rows.
    gate = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(gateId)));
    shed = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(shedId)));
  }
  void TearDown() override {
    // The grid is a member of this fixture, so the registration must end before the fixture is
    // destroyed.
    RegisterVideoMngDlg(nullptr, nullptr);
    TreeFixture::TearDown();
  }

  FakeGrid grid;
  int gateId = 0, shedId = 0;
  CIDevice* gate = nullptr;
  CIDevice* shed = nullptr;
};

TEST_F(QelTreeInteractionTest, DoubleClickSendsOpenVideoForOnlineDevicesAndChannels) {
  QTreeWidgetItem* gateNode = gate->GetTreeItem();
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, At(gateNode));
  EXPECT_EQ(grid.Count(WM_OPEN_DEVICE_VIDEO, nullptr), 0) << "an offline device opens nothing";
  EXPECT_FALSE(gateNode->isExpanded()) << "nor does a double click expand it";

  // From here on the same double click is sent, so the link state alone makes the difference.
  SetDeviceLinkIcon(gate, tree.get(), kLinkStateOnline);
  EXPECT_EQ(TBaseTree::GetItemImage(gateNode), kImageDeviceOnline);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, At(gateNode));
  ASSERT_EQ(grid.messages.size(), 1u);
  EXPECT_EQ(grid.messages[0].message, WM_OPEN_DEVICE_VIDEO);
  EXPECT_EQ(grid.messages[0].wParam, reinterpret_cast<WPARAM>(gate));
  EXPECT_EQ(grid.messages[0].lParam, 0);

  // A channel of an offline device is sent; nothing while view groups cycle.
  tree->ExpandAll(shed->GetTreeItem());
  gateNode->setExpanded(true);
  QTreeWidgetItem* door = shed->GetTreeItem()->child(0);
  // Expanding Gate has pushed this row down by two, and a simulated click reaches only a row that
  // lies inside the viewport.
  tree->scrollToItem(door);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, At(door));
  ASSERT_EQ(grid.messages.size(), 2u);
  EXPECT_EQ(grid.messages[1].wParam, reinterpret_cast<WPARAM>(TBaseTree::ItemObject(door)));
  TreeContext().PreviewMode = kPreviewGroupCycle;
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, At(door));
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, At(gateNode));
  EXPECT_EQ(grid.messages.size(), 2u);
}

TEST_F(QelTreeInteractionTest, OfflineDevicesDoNotExpandAndKeepTheirExpansionWhenTheyGoOffline) {
  QTreeWidgetItem* gateNode = gate->GetTreeItem();
  const QRect row = tree->visualItemRect(gateNode);
  // The expand arrow lies in the indentation left of the row, so half an indentation before the
  // row's edge hits it. The Right key below tries the other way an operator can expand a node.
  const QPoint branch(row.left() - tree->indentation() / 2, row.center().y());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, branch);
  EXPECT_FALSE(gateNode->isExpanded());
  tree->setCurrentItem(gateNode);
  QTest::keyClick(tree.get(), Qt::Key_Right);
  EXPECT_FALSE(gateNode->isExpanded());

  SetDeviceLinkIcon(gate, tree.get(), kLinkStateOnline);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, branch);
  EXPECT_TRUE(gateNode->isExpanded());
  // A lost link keeps the operator's expansion; the icon says the device is away.
  SetDeviceLinkIcon(gate, tree.get(), kLinkStateOffline);
  EXPECT_TRUE(gateNode->isExpanded());
  EXPECT_EQ(gate->IsDevOnLine(), 0);
  EXPECT_EQ(TBaseTree::GetItemImage(gateNode), kImageDeviceOffline);
}

TEST_F(QelTreeInteractionTest, ClickSelectsThePreviewWindowOfTheNode) {
  SetDeviceLinkIcon(gate, tree.get(), kLinkStateOnline);
  gate->GetTreeItem()->setExpanded(true);
  CDeviceBase* drive = gate->GetSubChannel(1);
  // Only Drive is given a window. Clicking Drive selects 3, clicking Gate selects 3 again through
  // its channel, and clicking Entrance, which has no window, selects nothing but still becomes the
  // current object.
  drive->SetWndIndex(3);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(drive->GetTreeItem()));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(gate->GetTreeItem()));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(gate->GetTreeItem()->child(0)));
  EXPECT_EQ(grid.selected, (std::vector<int>{3, 3})) << "the channel, then its device";
  EXPECT_EQ(tree->GetCurrentObject(), gate->GetSubChannel(0));
}

TEST_F(QelTreeInteractionTest, ContextMenusOfferTheirItemsAndRemoveDevices) {
  gate->GetTreeItem()->setExpanded(true);
  CDeviceBase* entrance = gate->GetSubChannel(0);
  // The answer to the menu is set before each right click, because the menu has already come and
  // gone when the click returns.
  OnNextMenu(0);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At(entrance->GetTreeItem()));
  EXPECT_EQ(menuItems, (QStringList{"Open video", "-", "Close video (grey)"}));
  EXPECT_FALSE(menuPicture.isNull());
  menuPicture.save("qel_tree_menu.png");

  // Open video from the menu goes to the grid directly.
  OnNextMenu(ID_TREE_OPEN_VIDEO);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At(entrance->GetTreeItem()));
  ASSERT_EQ(grid.opened.size(), 1u);
  EXPECT_EQ(grid.opened[0], std::make_pair(entrance, 0));

  // Takes away this one right and leaves the rest of the mask set, so a missing menu can be put
  // down to it alone.
  TreeContext().UserRights = 0x7FFF & ~kRightLiveView;
  // The items of the previous menu would otherwise still be listed and the check for an empty list
  // would fail.
  menuItems.clear();
  OnNextMenu(0);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At(entrance->GetTreeItem()));
  // Gives a menu that opens late the time to show up before the list is checked.
  QTest::qWait(100);
  EXPECT_TRUE(menuItems.isEmpty()) << "no stream menu without the live-view right";

  // Devices under the second top-level node offer their removal, which keeps the rows.
  RecordLog();
  // The confirmation box blocks inside the right click below, so its answer has to be scheduled
  // first. The timer fires in the box's own event loop and closes the visible box with IDOK.
  QTimer::singleShot(300, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible())
        box->done(IDOK);
  });
  // Shed has a row to click only while its area is expanded.
  tree->topLevelItem(1)->setExpanded(true);
  OnNextMenu(ID_TREE_REMOVE_DEVICE);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At(shed->GetTreeItem()));
  EXPECT_EQ(menuItems, (QStringList{"Delete device"}));
  EXPECT_EQ(TreeShape(), "North[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}} | South[0]");
  // The object outlives its node: it is marked removed and loses its tree item, but can still be
  // read here.
  EXPECT_EQ(shed->IsRemoved(), 1);
  EXPECT_EQ(shed->GetTreeItem(), nullptr);
  EXPECT_EQ(log, QStringList{"1/10003 Delete device\nShed (127.0.31.6_8201)"});
  EXPECT_EQ(GetTableRowCount("DevMng"), 2) << "no row is touched";
  // The removed node was the one clicked, and the selection falls back to its parent area.
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));

  menuItems.clear();
  OnNextMenu(0);
  QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, At(gate->GetTreeItem()));
  QTest::qWait(100);
  EXPECT_TRUE(menuItems.isEmpty()) << "a device of the first area has no menu";
}

TEST_F(QelTreeInteractionTest, ChecksSpreadAndNodesGoWithTheirObjects) {
  QTreeWidgetItem* north = tree->topLevelItem(0);
  QTreeWidgetItem* south = tree->topLevelItem(1);
  // Sets every node of a branch to unchecked, which also gives it a box: Qt draws one only for an
  // item whose check state has been set.
  const std::function<void(QTreeWidgetItem*)> box = [&](QTreeWidgetItem* item) {
    tree->SetItemCheck(item, 0);
    for (int i = 0; i < item->childCount(); ++i)
      box(item->child(i));
  };
  box(north);
  box(south);
  tree->ExpandAll(north);
  north->child(0)->setExpanded(true);
  QTreeWidgetItem* entrance = north->child(0)->child(0);
  const auto clickBox = [&](QTreeWidgetItem* item) {
    QStyleOptionViewItem option;
    const QRect row = tree->visualItemRect(item);
    // Eight pixels into the row hits the check box and not the text beside it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + 8, row.center().y()));
  };
  clickBox(entrance);
  EXPECT_EQ(tree->GetItemCheck(entrance), 1);
  EXPECT_EQ(tree->GetItemCheck(north->child(0)), 1) << "ancestors checked";
  EXPECT_EQ(tree->GetItemCheck(north), 1);
  EXPECT_EQ(tree->GetItemCheck(north->child(0)->child(1)), 0) << "siblings untouched";
  EXPECT_TRUE(entrance->font(0).bold());

  // Gate already counts as checked because Entrance is. The first click therefore unchecks it with
  // its subtree, and the second checks it together with both channels.
  clickBox(north->child(0));
  clickBox(north->child(0));
  EXPECT_EQ(tree->GetItemCheck(north->child(0)->child(1)), 1) << "checking takes the subtree";
  clickBox(entrance);
  EXPECT_EQ(tree->GetItemCheck(entrance), 0);
  // GetItemCheck gives 1 for a partly checked node as well; only Qt's own checkState tells partial
  // from full.
  EXPECT_EQ(tree->GetItemCheck(north), 1) << "a channel below is still checked";
  EXPECT_EQ(north->checkState(0), Qt::PartiallyChecked);
  // A partly checked node counts as checked, so one click clears the whole branch, Drive included.
  clickBox(north);
  EXPECT_EQ(tree->GetItemCheck(north->child(0)->child(1)), 0);
  EXPECT_EQ(tree->GetItemCheck(north), 0);

  // With null as the starting point the search still finds a channel two levels below the top, and
  // an id that no node carries gives null.
  EXPECT_EQ(tree->FindItemByGuid(nullptr, gate->GetSubChannel(1)->GetDeviceGuid()),
            north->child(0)->child(1));
  EXPECT_EQ(tree->FindItemByGuid(nullptr, "64_999"), nullptr);
  CDeviceBase* drive = gate->GetSubChannel(1);
  // Devices and channels are only marked removed, so gate and drive stay readable afterwards,
  // while area objects are gone from the cache.
  tree->DeleteAllNodes();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(gate->IsRemoved(), 1);
  EXPECT_EQ(dynamic_cast<CIDevice*>(drive)->IsRemoved(), 1);
  EXPECT_EQ(cache->FindAreaByID(1), nullptr) << "areas are deleted";
  // A second call finds no nodes and must cope with the empty tree.
  tree->DeleteAllNodes();
}

// A drag holds the mouse until it ends; every end lets it go, so the next click reaches the node
// under it. Only a release over a grid window drops. The mouse goes through the window, so the
// events reach whichever widget holds the mouse.
TEST_F(QelTreeInteractionTest, EveryEndOfADragLetsTheMouseGo) {
  QWidget* view = tree->viewport();
  QWindow* window = tree->windowHandle();
  // Node positions are relative to the viewport, but the events are sent to the window, so each
  // position is converted first.
  const auto inWindow = [&](QPoint viewPos) { return view->mapTo(tree->window(), viewPos); };
  const auto releaseAt = [&](QPoint global) {
    // The point may lie far outside the tree's window. The release still goes to that window, as
    // it does for a held mouse, and its global position decides whether it ends over the grid.
    QTest::mouseRelease(window, Qt::LeftButton, {}, tree->window()->mapFromGlobal(global));
  };
  const QPoint gridWindow2(2250, 50);
  QWidget other; // another window of the program, which takes the focus
  other.resize(100, 100);
  struct End {
    const char* name;
    std::function<void()> end;
    // Whether this end has to deliver the dragged channel to the grid; only the first one does.
    bool drops;
  };
  const End ends[] = {
      {"a release over grid window 2", [&] { releaseAt(gridWindow2); }, true},
      {"a release outside the tree and the grid",
       [&] {
         releaseAt({1500, 500});
       },
       false},
      {"Escape", [&] { QTest::keyClick(tree->windowHandle(), Qt::Key_Escape); }, false},
      {"the loss of the focus",
       [&] {
         other.show();
         other.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
       },
       false},
      {"a reload that takes the dragged node", [&] { tree->LoadTree(); }, false},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.name);
    // The first round leaves its drop message behind, which would make the later rounds look like
    // drops.
    grid.messages.clear();
    // The round that loses the focus leaves the other window active. It is hidden and the tree
    // activated again, so that each drag starts from the same state.
    other.hide();
    tree->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tree.get()));
    // Nodes are fetched from the tree each time and not kept across rounds, because a reload
    // replaces them.
    QTreeWidgetItem* gateNode = tree->topLevelItem(0)->child(0);
    // Gate is offline, which stops the operator from expanding it but not a call from code.
    gateNode->setExpanded(true);
    QTreeWidgetItem* drive = gateNode->child(1);
    // Read before the drag ends, while the node surely exists; the drop message is compared with
    // the object, not with the node.
    CDeviceBase* driveObject = TBaseTree::ItemObject(drive);
    const QPoint press = At(drive);
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(press));
    QTest::qWait(20); // the drag may start 10 ms after the press at the earliest
    QTest::mouseMove(window, inWindow(press + QPoint(30, 0)));
    ASSERT_TRUE(tree->IsDragging());
    EXPECT_NE(QWidget::mouseGrabber(), nullptr) << "the drag holds the mouse";
    e.end();
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    if (e.drops) {
      // The message need not have arrived when the release returns, so it is awaited for up to two
      // seconds.
      ASSERT_TRUE(WaitUntil([&] { return !grid.messages.empty(); }, 2000));
      EXPECT_EQ(grid.messages[0].message, WM_TREE_ITEM_DROP);
      EXPECT_EQ(grid.messages[0].wParam, reinterpret_cast<WPARAM>(driveObject));
      EXPECT_EQ(grid.messages[0].lParam, 2);
    } else {
      releaseAt(gridWindow2); // the button, still held, goes up over the grid: no drop
      // Delivers whatever is still queued, so that a drop message posted late would be caught by
      // the next check.
      QCoreApplication::sendPostedEvents();
      EXPECT_TRUE(grid.messages.empty());
    }
    // Gate is clicked, not the dragged channel, so the current object shows that this click
    // arrived. A mouse still held by the drag would have kept it from the node.
    QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(At(tree->topLevelItem(0)->child(0))));
    ASSERT_TRUE(tree->GetCurrentObject());
    EXPECT_EQ(tree->GetCurrentObject()->GetDeviceName(), "Gate") << "the click reached the node";
  }

  // A node with children is not dragged.
  const QPoint devicePress = At(tree->topLevelItem(0)->child(0));
  // Same press, wait and move as in the rounds above; only the two channels below Gate make the
  // difference.
  QTest::mousePress(window, Qt::LeftButton, {}, inWindow(devicePress));
  QTest::qWait(20);
  QTest::mouseMove(window, inWindow(devicePress + QPoint(30, 0)));
  EXPECT_FALSE(tree->IsDragging());
  QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(devicePress));
}

TEST_F(QelTreeInteractionTest, ChildrenOpenInConsecutiveWindowsAndCloseAgain) {
  QTreeWidgetItem* gateNode = gate->GetTreeItem();
  CDeviceBase* entrance = gate->GetSubChannel(0);
  CDeviceBase* drive = gate->GetSubChannel(1);
  // Drive starts out in window 4 and Entrance in none, so the command meets both a child that has
  // to move and one that is simply opened.
  grid.windows[4]->OpenChannel(drive);
  grid.SelectWindow(1);
  // Drops the entry that the preparation above has just logged.
  grid.calls.clear();
  tree->setCurrentItem(gateNode);
  // Children go to consecutive windows from the selected one: Entrance to 1, Drive to 1 + 1 = 2.
  // Drive leaves window 4 before window 2 opens it, because closing resets the channel's index to
  // -1 and would wipe the new one if it came later.
  SendMessage(tree->GetSafeHwnd(), WM_COMMAND, ID_TREE_OPEN_CHILDREN, 0);
  EXPECT_EQ(grid.calls,
            (QStringList{"open 1 Channel Entrance", "close 4", "open 2 Channel Drive"}));
  EXPECT_EQ(entrance->GetWndIndex(), 1);
  EXPECT_EQ(grid.windows[4]->ShownChannel(), nullptr) << "the old window of a child closes";

  grid.calls.clear();
  // Goes by the windows the children are in now, 1 and 2, and both are free again for the next
  // step.
  SendMessage(tree->GetSafeHwnd(), WM_COMMAND, ID_TREE_CLOSE_CHILDREN, 0);
  EXPECT_EQ(grid.calls, (QStringList{"close 1", "close 2"}));

  // From the last window only one child fits.
  grid.SelectWindow(35);
  grid.calls.clear();
  SendMessage(tree->GetSafeHwnd(), WM_COMMAND, ID_TREE_OPEN_CHILDREN, 0);
  // Entrance takes window 35, the last of 36. Drive would need window 36, which does not exist, so
  // it is left out without an error.
  EXPECT_EQ(grid.calls, QStringList{"open 35 Channel Entrance"});
}

TEST_F(QelTreeInteractionTest, TheSecondTopNodeClearsAndTheTreeReloads) {
  EXPECT_FALSE(tree->IsFirstTopNodeEmpty());
  // Takes the devices below the second area and keeps the area's own node.
  tree->ClearSecondTopNode();
  EXPECT_EQ(TreeShape(), "North[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}} | South[0]");
  EXPECT_EQ(shed->IsRemoved(), 1);
  EXPECT_EQ(GetTableRowCount("DevMng"), 2) << "no row is touched";

  // The rows were kept, so loading again brings Shed and its channel back.
  ASSERT_TRUE(tree->ReloadTree());
  EXPECT_EQ(TreeShape(), "North[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}} | "
                         "South[0]{Shed[2]{Channel Door[5]}}");
  // With South gone there is no second top-level node, and the command answers with a prompt. The
  // box catcher is created before the call so that it is there when the prompt appears.
  tree->DeleteItem(tree->topLevelItem(1));
  BoxAnswers boxes;
  tree->ClearSecondTopNode();
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(11208)});
  // Gate was the only child of North. The area's node stays, and having no children is what makes
  // it count as empty.
  tree->DeleteItem(tree->topLevelItem(0)->child(0));
  EXPECT_TRUE(tree->IsFirstTopNodeEmpty());
}
