// The cell grid: which cell a point hits, and the cells that clicks and drags of the left button
// toggle, each at most once per drag.
#include "widgets_aux/MoveStatic.h"
#include "widgets/WidgetTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

// The centre of a cell of a 300 x 240 grid (20 x 20 cells).
QPoint centre(int column, int row) { return {column * 20 + 10, row * 20 + 10}; }

void moveWithButton(QWidget* w, QPoint to) {
  QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

std::set<int> onCells(const CMoveStatic& grid) {
  std::set<int> on;
  for (int i = 0; i < CMoveStatic::kCells; ++i)
    if (grid.GetCell(i))
      on.insert(i);
  return on;
}

std::set<int> block(int c1, int r1, int c2, int r2) {
  std::set<int> cells;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c)
      cells.insert(c + 15 * r);
  return cells;
}

} // namespace

TEST(MoveStaticRules, HitTest) {
  const QSize client(307, 245); // cells of 20 x 20; the remainder lies outside the grid
  const struct {
    QPoint point;
    int cell;
  } cases[] = {{{0, 0}, 0},     {{19, 19}, 0},  {{20, 0}, 1},      {{299, 0}, 14}, {{300, 0}, -1},
               {{0, 239}, 165}, {{0, 240}, -1}, {{299, 239}, 179}, {{-1, 5}, -1},  {{45, 65}, 47}};
  for (const auto& c : cases)
    EXPECT_EQ(MoveStaticHitTest(client, c.point, 12), c.cell) << c.point.x() << "," << c.point.y();
  EXPECT_EQ(MoveStaticHitTest(QSize(10, 10), {0, 0}, 12), -1) << "cells of no size";
}

TEST(MoveStaticRules, BlockBetweenTwoCells) {
  const std::vector<int> cells = MoveStaticBlock(10, 2 + 15 * 3);
  EXPECT_EQ(std::set<int>(cells.begin(), cells.end()), block(2, 0, 10, 3));
  EXPECT_EQ(MoveStaticBlock(20, 20), std::vector<int>{20});
}

class MoveStaticGrid : public testing::Test {
protected:
  void SetUp() override {
    grid.resize(300, 240);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  CMoveStatic grid;
};

TEST_F(MoveStaticGrid, ClickTogglesOneCell) {
  QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(3, 2));
  EXPECT_EQ(onCells(grid), std::set<int>{33});
  QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(3, 2));
  EXPECT_TRUE(onCells(grid).empty());
  QTest::mouseClick(&grid, Qt::RightButton, {}, centre(3, 2));
  EXPECT_TRUE(onCells(grid).empty()) << "only the left button";
  grid.resize(310, 250);
  QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(305, 10));
  QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(10, 245));
  EXPECT_TRUE(onCells(grid).empty()) << "outside the grid";
}

TEST_F(MoveStaticGrid, DragTogglesTheBlockOnce) {
  grid.SetCell(2, true); // one cell of the block starts on
  QTest::mousePress(&grid, Qt::LeftButton, {}, centre(10, 0));
  moveWithButton(&grid, centre(6, 2));
  moveWithButton(&grid, centre(2, 3));
  moveWithButton(&grid, centre(6, 1)); // back inside: nothing toggles back
  QTest::mouseRelease(&grid, Qt::LeftButton, {}, centre(6, 1));
  std::set<int> expected = block(2, 0, 10, 3);
  expected.erase(2); // it was on and was toggled off
  EXPECT_EQ(onCells(grid), expected);
  EXPECT_FALSE(grid.IsDragging());

  QTest::mousePress(&grid, Qt::LeftButton, {}, centre(0, 11));
  moveWithButton(&grid, centre(1, 11));
  moveWithButton(&grid, centre(0, 11));
  moveWithButton(&grid, centre(1, 11));
  QTest::mouseRelease(&grid, Qt::LeftButton, {}, centre(1, 11));
  EXPECT_TRUE(grid.GetCell(165) && grid.GetCell(166)) << "back and forth toggles once";
}

TEST_F(MoveStaticGrid, SelectAllAndClearAll) {
  grid.SelectAll();
  EXPECT_EQ(onCells(grid).size(), 180u);
  QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(14, 11));
  EXPECT_FALSE(grid.GetCell(179));
  grid.ClearAll();
  EXPECT_TRUE(onCells(grid).empty());
  SaveShot(grid.grab().toImage(), "cell-grid"); // the surface draws nothing of its own
  EXPECT_FALSE(grid.SetCell(180, true));
  EXPECT_FALSE(grid.GetCell(-1));
}
