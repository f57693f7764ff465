// The fixed splitter: two-tone bars, hidden columns and rows coming back at their place and
// width, the pane ids that follow them, and the active pane moving off a hidden column.
#include "widgets_aux/SplitterEx.h"
#include "widgets/ControlWindow.h"
#include "widgets/WidgetTestSupport.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// Checks the stripe arithmetic of a bar on its own, then a 2 x 3 splitter with a label in each
// cell. The fixture keeps its own table of the labels by their first row and column, so after a
// column or row is hidden or shown the tests can compare what the splitter returns for a cell with
// the label that began there. Hiding renumbers the cells, moves the activation and resizes the
// remainder; showing has to undo the renumbering and bring back the old size.
TEST(SplitterBarRules, StripesSplitAcrossTheBar) {
  // The first stripe gets half the thickness rounded down and the second the rest: 9 splits into 4
  // and 5, 7 into 3 and 4.
  const struct {
    QRect bar, first, second;
  } cases[] = {
      {{100, 0, 6, 300}, {100, 0, 3, 300}, {103, 0, 3, 300}}, // between columns
      {{0, 80, 400, 6}, {0, 80, 400, 3}, {0, 83, 400, 3}},    // between rows
      {{0, 0, 9, 40}, {0, 0, 4, 40}, {4, 0, 5, 40}},          // 9 wide is still a column bar
      {{0, 0, 10, 7}, {0, 0, 10, 3}, {0, 3, 10, 4}},
  };
  for (const auto& c : cases) {
    const auto [first, second] = SplitterBarStripes(c.bar);
    EXPECT_EQ(first, c.first) << c.bar.width();
    EXPECT_EQ(second, c.second) << c.bar.width();
  }
}

class SplitterGrid : public testing::Test {
protected:
  void SetUp() override {
    splitter.resize(406, 206);
    // The grid comes before the panes, which are placed by row and column.
    ASSERT_TRUE(splitter.CreateStatic(2, 3));
    const QColor colours[2][3] = {
        {QColor(200, 60, 60), QColor(60, 200, 60), QColor(60, 60, 200)},
        {QColor(200, 200, 60), QColor(60, 200, 200), QColor(200, 60, 200)}};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        auto* pane = new QLabel(QStringLiteral("pane %1,%2").arg(r).arg(c));
        pane->setAlignment(Qt::AlignCenter);
        pane->setAutoFillBackground(true);
        pane->setPalette(QPalette(colours[r][c]));
        panes[r][c] = pane;
        splitter.SetPane(r, c, pane);
      }
    // The arguments are index, wanted size and minimum. The last column and row get none, as they
    // take whatever space is left.
    splitter.SetColumnInfo(0, 100, 10);
    splitter.SetColumnInfo(1, 150, 10);
    splitter.SetRowInfo(0, 80, 10);
    splitter.RecalcLayout();
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
  }
  int Width(int column) {
    // GetColumnInfo fills both values; the tests compare the current width alone.
    int current = -1, minimum = -1;
    splitter.GetColumnInfo(column, &current, &minimum);
    return current;
  }
  CSplitterEx splitter;
  QLabel* panes[2][3] = {};
};

TEST_F(SplitterGrid, LaysOutIdealSizesAndPaintsTheBars) {
  EXPECT_EQ(Width(0), 100);
  EXPECT_EQ(Width(1), 150);
  EXPECT_EQ(Width(2), 406 - 100 - 150 - 12) << "the last column takes the rest";
  // Left is 100 + 6 + 150 + 6 = 262 and top is 80 + 6 = 86; what remains of 406 x 206 is 144 x
  // 120.
  EXPECT_EQ(panes[1][2]->geometry(), QRect(262, 86, 144, 120));
  const QImage image = splitter.grab().toImage();
  SaveShot(image, "splitter-2x3");
  // The bar between columns 0 and 1 covers x = 100 to 105, so 101 falls in its first stripe and
  // 104 in its second. The row bar at y = 80 to 85 is sampled the same way.
  EXPECT_EQ(image.pixelColor(101, 40), QColor(33, 33, 33));
  EXPECT_EQ(image.pixelColor(104, 40), QColor(13, 13, 13));
  EXPECT_EQ(image.pixelColor(40, 81), QColor(33, 33, 33));
  EXPECT_EQ(image.pixelColor(40, 84), QColor(13, 13, 13));
}

TEST_F(SplitterGrid, AMouseDragDoesNotMoveABar) {
  // The press lands on the first column bar, x = 100 to 105, and the move is far larger than any
  // click tolerance.
  QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(102, 40));
  QTest::mouseMove(&splitter, QPoint(180, 40));
  QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(180, 40));
  EXPECT_EQ(Width(0), 100);
}

TEST_F(SplitterGrid, AHiddenColumnComesBackAtItsPlaceAndWidth) {
  splitter.SetActivePane(1, 1);
  splitter.HideColumn(1);
  EXPECT_EQ(splitter.GetColumnCount(), 2);
  EXPECT_EQ(splitter.HiddenColumn(), 1);
  EXPECT_FALSE(panes[0][1]->isVisible());
  EXPECT_EQ(splitter.GetPane(0, 1), panes[0][2]) << "the panes to the right move left";
  // The hidden pane takes the id of column 3, one past the original columns 0 to 2, so it cannot
  // clash with the panes that moved left.
  EXPECT_EQ(GetDlgCtrlID(panes[1][1]), CSplitterEx::IdFromRowCol(1, 3));
  int row = -1, column = -1;
  EXPECT_EQ(splitter.GetActivePane(&row, &column), panes[1][2]);
  EXPECT_EQ(column, 1) << "the active pane moved to the next column, now column 1";
  SaveShot(splitter.grab().toImage(), "splitter-column-hidden");

  // Takes no index: the splitter remembers which column it hid, and HiddenColumn goes back to -1
  // once it is shown.
  splitter.ShowColumn();
  EXPECT_EQ(splitter.GetColumnCount(), 3);
  EXPECT_EQ(splitter.HiddenColumn(), -1);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(splitter.GetPane(r, c), panes[r][c]) << r << "," << c;
  EXPECT_TRUE(panes[0][1]->isVisible());
  EXPECT_EQ(Width(1), 150) << "its former width";
  EXPECT_EQ(panes[0][1]->geometry().width(), 150);
}

TEST_F(SplitterGrid, HidingTheLastColumnActivatesColumnZero) {
  splitter.SetActivePane(0, 2);
  // No column follows the last one, so the activation goes to column 0 of the same row.
  splitter.HideColumn(2);
  int row = -1, column = -1;
  EXPECT_EQ(splitter.GetActivePane(&row, &column), panes[0][0]);
  splitter.ShowColumn();
  EXPECT_EQ(splitter.GetPane(0, 2), panes[0][2]);
}

TEST_F(SplitterGrid, AHiddenRowComesBackWithItsHeight) {
  splitter.SetActivePane(0, 0);
  splitter.HideRow(0);
  EXPECT_EQ(splitter.GetRowCount(), 1);
  EXPECT_EQ(splitter.GetPane(0, 0), panes[1][0]);
  EXPECT_EQ(splitter.GetActivePane(), panes[1][0]) << "the row below takes the activation";
  EXPECT_EQ(panes[1][0]->geometry().height(), 206) << "one row fills the splitter";
  splitter.ShowRow();
  // The height of 80 set in the fixture is back, and the lower row starts after the 6 pixel bar,
  // at 86.
  EXPECT_EQ(splitter.GetPane(0, 0), panes[0][0]);
  EXPECT_EQ(panes[0][0]->geometry().height(), 80);
  EXPECT_EQ(panes[1][0]->geometry().top(), 86);
}
