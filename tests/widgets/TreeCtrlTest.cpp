/*
 * Drives three tree widgets in shown Qt windows and checks what they paint, which item they track
 * and what they report. The bitmap tree is judged by single pixels of a grabbed viewport, at
 * places worked out from TextRect and the row constants. The dragging trees get synthetic presses
 * and moves, with a fake clock advanced in between, because a move too soon after the press starts
 * no drag. Drops reach a recording parent as posted messages; Take delivers and empties them, so
 * it has to be called before anything about a drop can be checked.
 */
#include "WidgetTestSupport.h"

#include "support/FakeClock.h"
#include "widgets/DragTreeCtrl.h"
#include "widgets/TreeCtrlBT.h"
#include "widgets/WidgetMessages.h"
#include "widgets/XTreeCtrl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

QImage Solid(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

class TreeCtrlBTTest : public testing::Test {
protected:
  void SetUp() override {
    tree = new CTreeCtrlBT(&window);
    tree->setGeometry(0, 0, 240, 200);
    // A folder bitmap: a yellow square on white (white is transparent).
    QImage folder = Solid(16, 16, Qt::white);
    folder.fill(Qt::white);
    // The square covers x 2..13 and y 3..12. That leaves pixel (8, 8) yellow and the corner (0, 0)
    // white, and the gradient test probes both.
    for (int y = 3; y < 13; ++y)
      for (int x = 2; x < 14; ++x)
        folder.setPixelColor(x, y, QColor(240, 200, 40));
    folderPath = dir.filePath("FolderClose.bmp");
    ASSERT_TRUE(folder.save(folderPath));
    window.resize(240, 200);
  }
  // Kept apart from SetUp so that a test can fill the tree and set palettes before the first
  // paint. A failing ASSERT here leaves only this helper, and the calling test goes on.
  void Show() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Grabs the viewport and not the window, so that the pixel coordinates match the rectangles
  // returned by TextRect.
  QImage Shot() { return tree->viewport()->grab().toImage(); }

  QTemporaryDir dir;
  QString folderPath;
  QWidget window;
  // Owned by window, which deletes it as its child.
  CTreeCtrlBT* tree = nullptr;
};

TEST_F(TreeCtrlBTTest, ButtonImagesMustMatchInSize) {
  EXPECT_FALSE(tree->LoadButtonImages(Solid(11, 11, Qt::red), Solid(9, 11, Qt::red)));
  EXPECT_FALSE(tree->HasButtonImages());
  EXPECT_FALSE(tree->LoadButtonImages(QImage(), Solid(11, 11, Qt::red)));
  EXPECT_TRUE(tree->LoadButtonImages());
  EXPECT_TRUE(tree->HasButtonImages());
}

TEST_F(TreeCtrlBTTest, BitmapItemsKeepTheirBitmapAndData) {
  QTreeWidgetItem* root =
      tree->InsertBitmapItem("Settings", folderPath, nullptr, RGB(64, 61, 58), 0);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(tree->FindItemBitmap(root), nullptr);
  EXPECT_EQ(tree->FindItemBitmap(root)->colour, RGB(64, 61, 58));

  // A file that does not exist is no error: the item is added with its data and merely has no
  // bitmap record. The broken file below exists but cannot be decoded, and there the call returns
  // null although the item has already been added.
  QTreeWidgetItem* plain = tree->InsertBitmapItem("Plain", dir.filePath("none.bmp"), root, 0, 77);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(tree->FindItemBitmap(plain), nullptr);
  EXPECT_EQ(tree->GetItemData(plain), 77u);

  QFile broken(dir.filePath("broken.bmp"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("BM nonsense");
  broken.close();
  EXPECT_EQ(tree->InsertBitmapItem("Broken", broken.fileName(), root, 0, 88), nullptr);
  ASSERT_EQ(root->childCount(), 2) << "the item stays in the tree";
  EXPECT_EQ(tree->GetItemData(root->child(1)), 0u) << "without item data";
  EXPECT_EQ(tree->FindItemBitmap(root->child(1)), nullptr);

  // The item is deleted directly and not through a method of the tree. Afterwards root is only an
  // address to look up and must not be dereferenced.
  delete root;
  EXPECT_EQ(tree->FindItemBitmap(root), nullptr) << "a removed item takes its record along";
}

TEST_F(TreeCtrlBTTest, GroupRowsGetTheGradientBandButtonAndWhiteText) {
  tree->LoadButtonImages();
  QTreeWidgetItem* root = tree->InsertBitmapItem("Advanced settings", folderPath, nullptr, 0, 0);
  QTreeWidgetItem* file = tree->InsertBitmapItem("File server", folderPath, root, 0, 1);
  tree->InsertBitmapItem("HTTP server", folderPath, root, 0, 2);
  tree->expandItem(root);
  tree->setCurrentItem(file);
  QPalette dark = window.palette(); // the rows keep their own white under a dark theme
  dark.setColor(QPalette::Base, QColor(20, 20, 20));
  // Set on the window before it is shown, so the tree inherits the dark base colour as a child.
  // The plain row at the end must come out white all the same.
  window.setPalette(dark);
  Show();
  const QImage shot = Shot();
  SaveShot(window.grab().toImage(), "treebt");

  const QRect group = tree->TextRect(root);
  ASSERT_EQ(group.height(), CTreeCtrlBT::kItemHeight);
  EXPECT_EQ(shot.pixelColor(0, group.top() + 2), QColor(128, 160, 255)) << "band start";
  // A tolerance is used because the last column may lie slightly short of the gradient's end
  // colour.
  EXPECT_NEAR(shot.pixelColor(shot.width() - 1, group.top() + 2).red(), 196, 3) << "band end";
  EXPECT_EQ(shot.pixelColor(100, group.bottom()), QColor(235, 235, 235)) << "separator line";
  // Going left from the text rectangle, the gap comes first and then the button. Five pixels into
  // the button, on the middle line of the row, the probe meets the bar of the minus that an
  // expanded group shows.
  const int buttonX = group.left() - CTreeCtrlBT::kItemGap - CTreeCtrlBT::kButtonSize;
  EXPECT_EQ(shot.pixelColor(buttonX + 5, group.center().y()), QColor(Qt::black)) << "minus";
  EXPECT_EQ(shot.pixelColor(group.left() + 8, group.center().y()), QColor(240, 200, 40))
      << "the item's bitmap";
  // The 16 pixel bitmap is centred vertically in the row. Its top left pixel is white in the file,
  // so any other colour there means the band shows through.
  const int bitmapTop = group.top() + (group.height() - 16) / 2;
  EXPECT_NE(shot.pixelColor(group.left(), bitmapTop), QColor(Qt::white))
      << "white of the bitmap is transparent";
  bool whiteText = false;
  // Starts 20 pixels in to get past the 16 pixel bitmap, which leaves white only to the letters.
  // One pure white pixel is enough, since smoothed edges of letters have mixed colours.
  for (int x = group.left() + 20; x < group.left() + 120 && !whiteText; ++x)
    for (int y = group.top() + 4; y < group.bottom() - 4; ++y)
      whiteText |= shot.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(whiteText) << "group text in white";

  const QRect selected = tree->TextRect(file);
  // The selection runs from light to dark down the row, so it is probed near both edges in one
  // column; the tolerances absorb rounding.
  EXPECT_NEAR(shot.pixelColor(150, selected.top()).green(), 219, 4) << "selection gradient top";
  EXPECT_NEAR(shot.pixelColor(150, selected.bottom() - 1).green(), 151, 6) << "and bottom";
  const QRect other = tree->TextRect(root->child(1));
  EXPECT_EQ(shot.pixelColor(150, other.center().y()), QColor(Qt::white)) << "a plain row";
}

TEST_F(TreeCtrlBTTest, TheMouseBandFollowsTheMouseAndLeavesWithIt) {
  tree->SetGroupGradient(FALSE);
  QTreeWidgetItem* root = tree->InsertBitmapItem("Root", QString(), nullptr, 0, 0);
  QTreeWidgetItem* a = tree->InsertBitmapItem("A", QString(), root, 0, 0);
  QTreeWidgetItem* b = tree->InsertBitmapItem("B", QString(), root, 0, 0);
  tree->expandItem(root);
  Show();
  HoverAt(tree->viewport(), tree->TextRect(a).center());
  EXPECT_EQ(tree->GetHoverItem(), a);
  // At x 200 the probe is far to the right of the one-letter names and sees just the background of
  // the row.
  EXPECT_EQ(Shot().pixelColor(200, tree->TextRect(a).center().y()), QColor(238, 238, 238));
  HoverAt(tree->viewport(), tree->TextRect(b).center());
  EXPECT_EQ(tree->GetHoverItem(), b);
  EXPECT_EQ(Shot().pixelColor(200, tree->TextRect(a).center().y()), QColor(Qt::white));
  // Sent to the tree itself, while the moves above went to its viewport.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(tree, &leave);
  EXPECT_EQ(tree->GetHoverItem(), nullptr);
}

class DragTreeTest : public testing::Test {
protected:
  void SetUp() override {
    parent.resize(400, 300);
    tree = new TDragTreeCtrl(&parent);
    tree->setGeometry(10, 10, 150, 200);
    group = new QTreeWidgetItem(tree, QStringList{"Group 1"});
    channel = new QTreeWidgetItem(group, QStringList{"Channel 1"});
    tree->expandAll();
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  QPoint At(QTreeWidgetItem* item) { return tree->visualItemRect(item).center(); }
  // Works in viewport coordinates, so a target at x 250 lies beyond the 150 wide tree. The time
  // passes on the fake clock between press and first move, without real waiting. The button stays
  // down: callers check the state in mid-drag and then send the release themselves.
  void Drag(QTreeWidgetItem* item, QPoint to, std::int64_t waitMs) {
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, At(item));
    clock.Advance(waitMs);
    QTest::mouseMove(tree->viewport(), At(item) + QPoint(30, 0));
    QTest::mouseMove(tree->viewport(), to);
  }
  // Declared before parent, so it is destroyed after the window and the tree in it.
  FakeClock clock;
  RecordingParent parent;
  TDragTreeCtrl* tree = nullptr;
  QTreeWidgetItem* group = nullptr;
  QTreeWidgetItem* channel = nullptr;
};

TEST_F(DragTreeTest, ADropOutsideTheTreeTellsTheParentTheItem) {
  const QPoint outside(250, 100); // in the parent, right of the tree
  Drag(channel, outside, 50);
  ASSERT_TRUE(tree->IsDragging());
  ASSERT_NE(tree->GetDragImage(), nullptr);
  EXPECT_TRUE(tree->GetDragImage()->isVisible()) << "the image follows the mouse outside";
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, outside);
  EXPECT_FALSE(tree->IsDragging());
  // The drop is posted and not sent, so it is recorded only once Take has delivered the pending
  // events.
  const std::vector<Message> posted = parent.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_TREE_ITEM_DROP);
  EXPECT_EQ(posted[0].lParam, -1);
  EXPECT_EQ(tree->DroppedItem(posted[0].wParam), channel);
}

// What the tree does between the post of a drop and its handling: the handle finds the dragged
// item while it is in the tree, and nothing once it is gone.
TEST_F(DragTreeTest, ADropHandleOutlivesNoItem) {
  struct Change {
    const char* name;
    std::function<void()> change;
    bool found;
  };
  // The changes capture the fixture by reference and run later, between the release and the
  // delivery of its message.
  const Change changes[] = {
      {"nothing", [] {}, true},
      {"an item inserted before it", [&] { group->insertChild(0, new QTreeWidgetItem({"New"})); },
       true},
      {"the item deleted",
       [&] {
         // Clearing the pointer makes the next round create a new channel instead of dragging a
         // deleted one.
         delete channel;
         channel = nullptr;
       },
       false},
      {"a refill",
       [&] {
         // Clearing the tree deletes its items, so both pointers are replaced. The new channel has
         // the same text and place as the old one, yet the old handle must give null, even if the
         // new item happens to get the old address.
         tree->clear();
         group = new QTreeWidgetItem(tree, QStringList{"Group 1"});
         channel = new QTreeWidgetItem(group, QStringList{"Channel 1"});
         tree->expandAll();
       },
       false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    if (!channel) // deleted by the case before
      channel = new QTreeWidgetItem(group, QStringList{"Channel 1"});
    // Remembers the item as it was when dragged, because the change may set channel to another
    // one. It is only compared, never dereferenced.
    QTreeWidgetItem* dragged = channel;
    Drag(channel, QPoint(250, 100), 50);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, QPoint(250, 100));
    c.change();
    const std::vector<Message> posted = parent.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(tree->DroppedItem(posted[0].wParam), c.found ? dragged : nullptr);
  }
}

TEST_F(DragTreeTest, DropsInsideOrTooEarlyOrAPlainClickPostNothing) {
  Drag(channel, At(group), 50);
  EXPECT_TRUE(tree->IsDragging());
  EXPECT_FALSE(tree->GetDragImage()->isVisible()) << "hidden over an item of the tree";
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, At(group));
  EXPECT_TRUE(parent.Take().empty()) << "released inside the tree";

  Drag(channel, QPoint(250, 100), 5);
  EXPECT_FALSE(tree->IsDragging()) << "within 10 ms of the click";
  // The release also ends the press of a refused drag, so the next step starts with no button
  // held.
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, QPoint(250, 100));
  EXPECT_TRUE(parent.Take().empty());

  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(group));
  EXPECT_EQ(tree->currentItem(), group);
  EXPECT_TRUE(parent.Take().empty());

  // Comes last because dragging is not switched on again in this test; the fixture builds a new
  // tree for each test.
  tree->EnableDrag(FALSE);
  Drag(channel, QPoint(250, 100), 50);
  EXPECT_FALSE(tree->IsDragging());
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, QPoint(250, 100));
  EXPECT_TRUE(parent.Take().empty());
}

TEST_F(DragTreeTest, AClickOnEmptySpaceNeitherSelectsNorFocuses) {
  // Focus and current item are cleared first, so the checks below can only be changed by the click
  // itself.
  tree->clearFocus();
  tree->setCurrentItem(nullptr);
  // Two rows at the top are all the tree holds, so y 180 is empty space. The click on the channel
  // afterwards shows that clicks do arrive and select.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(60, 180));
  EXPECT_EQ(tree->currentItem(), nullptr);
  EXPECT_FALSE(tree->hasFocus());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(channel));
  EXPECT_EQ(tree->currentItem(), channel);
}

TEST(XTreeCtrl, DragsLeavesOnlyAndEndsOnRelease) {
  FakeClock clock;
  QWidget window;
  auto* tree = new CXTreeCtrl(&window);
  tree->setGeometry(0, 0, 150, 150);
  auto* group = new QTreeWidgetItem(tree, QStringList{"Log group"});
  auto* leaf = new QTreeWidgetItem(group, QStringList{"Entry"});
  tree->expandAll();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Leaves the button down so that the caller can read the state in mid-drag; each use is followed
  // by its own release.
  auto drag = [&](QTreeWidgetItem* item) {
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    clock.Advance(50);
    QTest::mouseMove(tree->viewport(), at + QPoint(0, 40));
  };
  drag(group);
  EXPECT_FALSE(tree->IsDragging()) << "an item with children";
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, QPoint(5, 100));
  drag(leaf);
  EXPECT_TRUE(tree->IsDragging());
  EXPECT_EQ(tree->GetDragItem(), leaf);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, QPoint(5, 100));
  EXPECT_FALSE(tree->IsDragging());
  EXPECT_TRUE(tree->SetBackgroundBitmap(Solid(4, 4, Qt::yellow)));
  EXPECT_FALSE(tree->SetBackgroundBitmap(QString("missing.bmp")));
}

} // namespace
