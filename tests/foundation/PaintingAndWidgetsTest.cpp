/*
 * Draws with the painting helpers on a small white canvas and reads single pixels back, then feeds
 * the widget helpers short texts, tables and trees and reads the resulting state. The painting
 * tests take their canvas from one helper, and most share an image whose red first column shows
 * where a copy begins. Each painter lives in an inner block, because it must have finished with
 * the canvas before the pixels are read.
 */
#include "foundation/ImagePainting.h"
#include "foundation/WidgetHelpers.h"

#include "platform/Folders.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// 10 x 4 pixels: a red first column, blue elsewhere.
QImage markedImage() {
  QImage image(10, 4, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < 4; ++y)
    image.setPixelColor(0, y, Qt::red);
  return image;
}

// White occurs in none of the test images, so a white pixel is one that nothing painted. A second
// call gives an untouched canvas to compare with.
QImage canvas() {
  QImage c(40, 10, QImage::Format_RGB32);
  c.fill(Qt::white);
  return c;
}

} // namespace

TEST(PaintImage, TilesCopiesFromTheLeftUntilTheWidthIsCovered) {
  const QImage image = markedImage();
  QImage c = canvas();
  {
    QPainter p(&c);
    // The rectangle spans columns 0 to 24 and rows 2 to 6. Copies 10 wide start at 0, 10 and 20,
    // and the last one runs on to column 29 instead of being cut at 24. The image is only 4 high,
    // yet row 6 must be painted too.
    PaintImage(&p, QRect(0, 2, 25, 5), &image, FALSE);
  }
  for (int x : {0, 10, 20})
    EXPECT_EQ(c.pixelColor(x, 4), QColor(Qt::red)) << "a copy starts at " << x;
  EXPECT_EQ(c.pixelColor(29, 6), QColor(Qt::blue)) << "the third copy reaches past the edge";
  EXPECT_EQ(c.pixelColor(30, 4), QColor(Qt::white)) << "no fourth copy";
  EXPECT_EQ(c.pixelColor(5, 1), QColor(Qt::white));
  EXPECT_EQ(c.pixelColor(5, 7), QColor(Qt::white)) << "the rectangle's height";
}

TEST(PaintImage, StretchesTheWholeImageIntoTheRectangle) {
  QImage image(2, 2, QImage::Format_RGB32);
  image.setPixelColor(0, 0, Qt::red);
  image.setPixelColor(1, 0, Qt::green);
  image.setPixelColor(0, 1, Qt::blue);
  image.setPixelColor(1, 1, Qt::black);
  QImage c = canvas();
  {
    QPainter p(&c);
    PaintImage(&p, QRect(10, 0, 20, 10), &image, TRUE);
  }
  // Each source pixel becomes a block of 10 x 5: red covers columns 10 to 19 and rows 0 to 4,
  // green starts at column 20, blue at row 5. The samples stay away from the block borders, where
  // smoothing could mix colours.
  EXPECT_EQ(c.pixelColor(12, 2), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(28, 2), QColor(Qt::green));
  EXPECT_EQ(c.pixelColor(12, 8), QColor(Qt::blue));
  EXPECT_EQ(c.pixelColor(28, 8), QColor(Qt::black));
  EXPECT_EQ(c.pixelColor(31, 5), QColor(Qt::white));
}

TEST(PaintImage, NothingWithoutPainterImageOrWidth) {
  const QImage image = markedImage();
  const QImage none;
  QImage c = canvas();
  {
    QPainter p(&c);
    PaintImage(nullptr, QRect(0, 0, 10, 10), &image, TRUE);
    PaintImage(&p, QRect(0, 0, 10, 10), nullptr, TRUE);
    // A null image has width 0, and steps of that size would never cover a rectangle.
    PaintImage(&p, QRect(0, 0, 10, 10), &none, FALSE);
    PaintImage(&p, QRect(5, 0, 0, 10), &image, FALSE);
  }
  EXPECT_EQ(c, canvas());
}

TEST(DrawBitmapToDC, CopiesUnscaledOrStretched) {
  const QImage image = markedImage();
  QImage c = canvas();
  {
    QPainter p(&c);
    // Without a rectangle the image lands at the origin in its own size, so column 9 is its last
    // and column 10 stays white.
    EXPECT_TRUE(DrawBitmapToDC(nullptr, &image, &p, FALSE));
    // This covers columns 20 to 24 and rows 0 and 1, less than the image in both directions, so a
    // copy that ignored its size would show at (25, 1) or (21, 2).
    const QRect right(20, 0, 5, 2);
    EXPECT_TRUE(DrawBitmapToDC(&right, &image, &p, FALSE));
    EXPECT_FALSE(DrawBitmapToDC(&right, nullptr, &p, FALSE));
  }
  EXPECT_EQ(c.pixelColor(0, 3), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(9, 3), QColor(Qt::blue));
  EXPECT_EQ(c.pixelColor(10, 3), QColor(Qt::white));
  EXPECT_EQ(c.pixelColor(20, 1), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(25, 1), QColor(Qt::white)) << "only the rectangle's size is copied";
  EXPECT_EQ(c.pixelColor(21, 2), QColor(Qt::white));
  EXPECT_FALSE(DrawBitmapToDC(nullptr, &image, nullptr, FALSE));
}

TEST(LoadExeFolderBitmap, LoadsFromTheProgramFolder) {
  ASSERT_TRUE(markedImage().save(Folders::ProgramPath("marked.bmp")));
  QImage loaded;
  EXPECT_TRUE(LoadExeFolderBitmap(&loaded, "marked.bmp"));
  EXPECT_EQ(loaded.size(), QSize(10, 4));
  // The bitmap still holds the first load here, which is what the size check after this call
  // relies on.
  EXPECT_FALSE(LoadExeFolderBitmap(&loaded, "missing.bmp"));
  EXPECT_EQ(loaded.size(), QSize(10, 4)) << "a failed load keeps the bitmap";
}

TEST(InsertListColumns, ParsesTitlesAndWidthsInOrder) {
  // A title runs up to the next comma and its width from there to the next semicolon. In
  // "A,1;B;C,3" the second title therefore starts after "1;" and takes in the semicolon, giving
  // "B;C". A title that no comma follows yields no column, and a width that is not a number counts
  // as 0.
  struct Case {
    const char* spec;
    QStringList titles;
    QList<int> widths;
  } cases[] = {
      {"Name,120;Address,80;Port,50", {"Name", "Address", "Port"}, {120, 80, 50}},
      {"Name,120;", {"Name"}, {120}},
      {"Name,x", {"Name"}, {0}},
      {"Name", {}, {}},
      {"", {}, {}},
      {"A,1;B;C,3", {"A", "B;C"}, {1, 3}}, // the walk goes by commas
  };
  for (const Case& c : cases) {
    QStringList titles;
    QList<int> widths;
    for (const ListColumn& column : ParseListColumns(c.spec)) {
      titles << column.title;
      widths << column.width;
    }
    EXPECT_EQ(titles, c.titles) << c.spec;
    EXPECT_EQ(widths, c.widths) << c.spec;
  }
}

TEST(InsertListColumns, FillsAListAndStopsAtTheFirstFailure) {
  QTreeWidget list;
  EXPECT_TRUE(InsertListColumns("Name,120;Port,50", &list));
  ASSERT_EQ(list.columnCount(), 2);
  EXPECT_EQ(list.headerItem()->text(0), "Name");
  EXPECT_EQ(list.headerItem()->text(1), "Port");
  EXPECT_EQ(list.columnWidth(0), 120);
  EXPECT_EQ(list.columnWidth(1), 50);
  EXPECT_FALSE(InsertListColumns("Name,1", static_cast<QTreeWidget*>(nullptr)));

  int calls = 0;
  // The callback accepts index 0 and refuses index 1, so the third column must not be offered and
  // the count stays at 2.
  EXPECT_FALSE(InsertListColumns("A,1;B,2;C,3", [&](int index, const ListColumn&) {
    ++calls;
    return index < 1;
  }));
  EXPECT_EQ(calls, 2);
}

TEST(WidthsFittingHeadings, WidenToTheHeadingAndGiveBackSpareSpaceTheMostFirst) {
  // Each column is first widened to its heading; only if the sum exceeds the room do columns with
  // spare width shrink. In the second row 40 + 130 + 95 + 120 = 385 is 45 over 340, and the second
  // column, with 80 to spare, gives all 45. In the third row 160 is 20 over 140: the spares are
  // 10, 5 and 10, so the outer columns give 10 each and the middle one keeps its 60.
  struct Case {
    std::vector<int> widths, headings;
    int room;
    std::vector<int> fitted;
  } cases[] = {
      {{40, 130, 60, 80}, {20, 50, 95, 120}, 400, {40, 130, 95, 120}},  // room enough
      {{40, 130, 60, 80}, {20, 50, 95, 120}, 340, {40, 85, 95, 120}},   // the widest spare gives
      {{40, 60, 60}, {30, 55, 50}, 140, {30, 60, 50}},                  // then the next
      {{40, 60}, {50, 70}, 100, {50, 70}},                              // no spare: wider than room
      {{10, 10, 10}, {20, 20}, 100, {20, 20, 10}},                      // a column without heading
  };
  for (const Case& c : cases)
    EXPECT_EQ(WidthsFittingHeadings(c.widths, c.headings, c.room), c.fitted);
}

TEST(ExpandTreeItems, ExpandsTheItemAndEverythingBelowIt) {
  QTreeWidget tree;
  auto* top = new QTreeWidgetItem(&tree, {"top"});
  auto* other = new QTreeWidgetItem(&tree, {"other"});
  // The child gives this item something to unfold, so that its staying collapsed below means
  // something.
  new QTreeWidgetItem(other, {"x"});
  auto* a = new QTreeWidgetItem(top, {"a"});
  auto* a1 = new QTreeWidgetItem(a, {"a1"});
  new QTreeWidgetItem(a1, {"leaf"});
  auto* b = new QTreeWidgetItem(top, {"b"});
  new QTreeWidgetItem(b, {"b1"});
  ExpandTreeItems(&tree, top);
  // The two items at the bottom are left out because they have no children to show.
  for (QTreeWidgetItem* item : {top, a, a1, b})
    EXPECT_TRUE(item->isExpanded()) << item->text(0).toStdString();
  EXPECT_FALSE(other->isExpanded());
  ExpandTreeItems(&tree, nullptr);
}

TEST(FillComboFromList, AddsEveryItemTheLastToo) {
  QComboBox combo;
  // No comma follows the last item, so a loop that adds an item only on meeting a comma would lose
  // it.
  FillComboFromList("1x1,2x2,3x3", &combo);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(2), "3x3");
  FillComboFromList("x", nullptr);
}
