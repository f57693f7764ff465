// The three-state tree: a state spreads to the subtree, ancestors follow when all children agree
// and are partly checked otherwise; a click on the mark or the space bar toggles.
#include "widgets_aux/MutiTreeCtrl.h"
#include "widgets/WidgetTestSupport.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// root
//   a         a1 a2 a3
//   b         b1 (no mark) > b1x
class ThreeStateTree : public testing::Test {
protected:
  void SetUp() override {
    root = add(nullptr, "root");
    a = add(root, "a");
    for (const char* n : {"a1", "a2", "a3"})
      aChildren.push_back(add(a, n));
    b = add(root, "b");
    b1 = add(b, "b1", kCheckNone);
    b1x = add(b1, "b1x");
    // visualItemRect gives an empty rectangle for rows under a collapsed parent, so the tree is
    // expanded before a test asks for positions.
    tree.expandAll();
    tree.resize(240, 260);
  }
  QTreeWidgetItem* add(QTreeWidgetItem* parent, const char* text, int state = kCheckOff) {
    auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(&tree, {text});
    tree.SetCheckState(item, state);
    return item;
  }
  int state(QTreeWidgetItem* item) { return tree.GetCheckState(item); }

  CMutiTreeCtrl tree;
  // The tree owns these items and deletes them with itself.
  QTreeWidgetItem *root, *a, *b, *b1, *b1x;
  std::vector<QTreeWidgetItem*> aChildren;
};

} // namespace

TEST(ThreeStateRules, Toggling) {
  EXPECT_EQ(ToggledCheckState(kCheckOn), kCheckOff);
  EXPECT_EQ(ToggledCheckState(kCheckOff), kCheckOn);
  EXPECT_EQ(ToggledCheckState(kCheckPartly), kCheckOn);
}

TEST_F(ThreeStateTree, PropagationTable) {
  // The steps build on each other: each starts from the states the one before left.
  const struct {
    const char* what;
    std::function<void()> act;
    // Expected states after the step: 0 no mark, 1 off, 2 partly, 3 on. The unmarked b1 stays 0
    // throughout, yet passes states between b and b1x in both directions.
    int root, a, a1, a2, a3, b, b1, b1x;
  } steps[] = {
      {"check a1", [&] { tree.SetCheckState(aChildren[0], kCheckOn); }, 2, 2, 3, 1, 1, 1, 0, 1},
      {"check a2", [&] { tree.SetCheckState(aChildren[1], kCheckOn); }, 2, 2, 3, 3, 1, 1, 0, 1},
      {"check a3: a follows, root stays partly",
       [&] { tree.SetCheckState(aChildren[2], kCheckOn); }, 2, 3, 3, 3, 3, 1, 0, 1},
      {"check b: through the unmarked b1", [&] { tree.SetCheckState(b, kCheckOn); }, 3, 3, 3, 3, 3,
       3, 0, 3},
      {"uncheck a2: every ancestor partly", [&] { tree.SetCheckState(aChildren[1], kCheckOff); }, 2,
       2, 3, 1, 3, 3, 0, 3},
      {"uncheck root: all", [&] { tree.UncheckRootItem(); }, 1, 1, 1, 1, 1, 1, 0, 1},
      {"check b1x: its only sibling set, b1 unmarked, b follows",
       [&] { tree.SetCheckState(b1x, kCheckOn); }, 2, 1, 1, 1, 1, 3, 0, 3},
  };
  for (const auto& s : steps) {
    s.act();
    const std::vector<int> got = {
        state(root),         state(a), state(aChildren[0]), state(aChildren[1]),
        state(aChildren[2]), state(b), state(b1),           state(b1x)};
    EXPECT_EQ(got, (std::vector<int>{s.root, s.a, s.a1, s.a2, s.a3, s.b, s.b1, s.b1x})) << s.what;
  }
}

TEST_F(ThreeStateTree, ClicksOnTheMarkToggleClicksOnTheLabelDoNot) {
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
  // tree.
  const QRect mark = tree.StateIconRect(aChildren[0]);
  ASSERT_TRUE(mark.isValid());
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, mark.center());
  EXPECT_TRUE(tree.LastHitOnStateIcon());
  EXPECT_EQ(state(aChildren[0]), kCheckOn);
  EXPECT_EQ(state(a), kCheckPartly);

  const QRect label = tree.visualItemRect(aChildren[1]);
  // a1 and a2 sit at the same depth, so their marks line up; 20 pixels right of a1's mark, at the
  // height of a2's row, lands on a2's label.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                    QPoint(mark.right() + 20, label.center().y()));
  EXPECT_FALSE(tree.LastHitOnStateIcon());
  EXPECT_EQ(state(aChildren[1]), kCheckOff) << "the label only selects";
  EXPECT_EQ(tree.currentItem(), aChildren[1]);

  // The click on the label made a2 the current item, and the space bar acts on that one.
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_EQ(state(aChildren[1]), kCheckOn);
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_EQ(state(aChildren[1]), kCheckOff);
  tree.CheckCaretItem();
  EXPECT_EQ(state(aChildren[1]), kCheckOn);
  // a1 was set by the click and a2 by CheckCaretItem, so a3 completes the set and a changes from
  // partly to on.
  tree.SetCheckState(aChildren[2], kCheckOn);
  EXPECT_EQ(state(a), kCheckOn);
  SaveShot(tree.grab().toImage(), "three-state-tree");
}

TEST_F(ThreeStateTree, OwnerImagesAreDrawn) {
  QImage on(16, 16, QImage::Format_ARGB32);
  on.fill(QColor(0, 160, 0));
  // The list is indexed by state: on is 3, so the green image goes last and the other three
  // entries are left empty.
  tree.SetStateImageList({QImage(), QImage(), QImage(), on});
  // Checking the root spreads to a, whose mark is the one sampled below.
  tree.SetCheckState(root, kCheckOn);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  const QImage image = tree.viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(tree.StateIconRect(a).center()), QColor(0, 160, 0));
}
