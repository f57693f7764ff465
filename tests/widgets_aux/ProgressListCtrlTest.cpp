// The progress list: columns from a heading text, rows, and the bars of its progress column.
#include "widgets_aux/ProgressListCtrl.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/TextProgressCtrl.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

// Drives one list from headings through rows to bars, reading the first row's bar position back
// with PBM_GETPOS. Later steps use the rows and columns that earlier ones made.
TEST(ProgressList, ColumnsRowsAndBars) {
  CProgressListCtrl list;
  list.resize(360, 140);
  ASSERT_TRUE(list.SetHeadings("File,150;Size,60;Progress,140"));
  ASSERT_TRUE(list.SetHeadings("Extra,30"));
  EXPECT_EQ(list.GetColumnCount(), 4) << "existing columns stay";
  EXPECT_EQ(list.headerItem()->text(2), "Progress");
  EXPECT_EQ(list.GetColumnWidth(0), 150);
  EXPECT_EQ(list.InsertItem(0, "a.avi"), 0);
  EXPECT_EQ(list.InsertItem(0, "b.avi"), 0);
  // Index 5 is past the two rows present, so the row is appended and its real index 2 returned.
  EXPECT_EQ(list.InsertItem(5, "c.avi"), 2);
  EXPECT_EQ(list.GetItemText(1, 0), "a.avi");

  list.SetProgressColumn(2);
  // A row has no bar until it is given a progress.
  EXPECT_EQ(list.GetProgressBar(0), nullptr);
  EXPECT_TRUE(list.SetItemProgress(0, 40));
  EXPECT_TRUE(list.SetItemProgress(1, 100));
  CTextProgressCtrl* bar = list.GetProgressBar(0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessage(bar->GetSafeHwnd(), PBM_GETPOS), 40);
  EXPECT_TRUE(list.SetItemProgress(0, 70));
  EXPECT_EQ(list.GetProgressBar(0), bar) << "one bar a row";
  EXPECT_EQ(SendMessage(bar->GetSafeHwnd(), PBM_GETPOS), 70);
  EXPECT_FALSE(list.SetItemProgress(9, 10));
  // The list has four columns, 0 to 3, so 7 offers no place for a bar.
  list.SetProgressColumn(7);
  EXPECT_FALSE(list.SetItemProgress(0, 10));
  list.SetProgressColumn(2);

  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  SaveShot(list.grab().toImage(), "progress-list");
  EXPECT_GT(bar->width(), 100);
  // Both points are mapped to the list, so the bar's left edge must meet that of column 2.
  EXPECT_EQ(bar->mapTo(&list, QPoint(0, 0)).x(),
            list.viewport()->mapTo(&list, QPoint(0, 0)).x() + list.header()->sectionPosition(2));
}
