// The colour combo box: swatch geometry, the strip of item 0, colours that follow their items,
// white for an item without a colour, and the look of a focused item.
#include "widgets_aux/ColorSelectComboBox.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/SysColors.h"

#include "support/WaitUntil.h"
#include <QAbstractItemView>
#include <QPainter>

#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

} // namespace

TEST(ColorComboRules, SwatchAndStrip) {
  EXPECT_EQ(ColorSwatchRect(QRect(0, 0, 200, 20)), QRect(2, 2, 30, 16));
  const QRect swatch(2, 2, 30, 16);
  // A segment is the swatch width divided by count - 1, rounded down: 30 / 2 = 15, 30 / 3 = 10, 30
  // / 4 = 7. The swatch covers x 2 to 31, so a segment that would start at 32 is left out and one
  // that starts at 30 is cut. A single item is its own case, since the divisor would be 0.
  const struct {
    int count;
    std::vector<int> lefts;
    int lastRight;
  } cases[] = {
      {3, {2, 17}, 31},            // 15 wide: the third segment lies past the swatch
      {4, {2, 12, 22}, 31},        // 10 wide
      {5, {2, 9, 16, 23, 30}, 31}, // 7 wide, the last cut to 2
      {1, {2}, 31},                // one item fills the swatch
  };
  for (const auto& c : cases) {
    const std::vector<QRect> segments = ColorStripSegments(swatch, c.count);
    std::vector<int> lefts;
    for (const QRect& s : segments)
      lefts.push_back(s.left());
    EXPECT_EQ(lefts, c.lefts) << c.count;
    EXPECT_EQ(segments.back().right(), c.lastRight) << c.count;
  }
}

TEST(ColorComboRules, FocusedItemsAreDarkWithTheComplementaryText) {
  const ColorItemLook plain = ColorItemColours(false, false);
  const ColorItemLook focused = ColorItemColours(true, false);
  EXPECT_EQ(focused.background, RGB(52, 52, 52));
  // The expected text is worked out from the plain look, each channel as 255 minus its value, so
  // the check holds for whatever text colour the system palette gives.
  EXPECT_EQ(focused.text, RGB(255 - GetRValue(plain.text), 255 - GetGValue(plain.text),
                              255 - GetBValue(plain.text)));
  const QColor grey = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
  EXPECT_EQ(ColorItemColours(false, true).text, RGB(grey.red(), grey.green(), grey.blue()));
}

class ColorCombo : public testing::Test {
protected:
  void SetUp() override {
    box.resize(220, 26);
    // An index of -1 appends, and AddColor() returns the index the item got. The tests rely on
    // this order: white, red, blue.
    EXPECT_EQ(box.AddColor(-1, "All", RGB(255, 255, 255)), 0);
    EXPECT_EQ(box.AddColor(-1, "Red", kRed, 11), 1);
    EXPECT_EQ(box.AddColor(-1, "Blue", kBlue, 12), 2);
  }
  // Paints one item straight into an image, without a window. The rectangle is 200 x 20 as in the
  // geometry test, so the swatch covers x 2 to 31 and y 2 to 17.
  QImage Item(int index, bool focus) {
    QImage image(200, 20, QImage::Format_RGB32);
    QPainter p(&image);
    box.DrawItem(&p, image.rect(), index, focus);
    return image;
  }
  CColorSelectComboBox box;
};

// The colour table is by index: an item inserted takes its index's colour, and the items after
// it keep the colours of their old indices, not their own.
TEST_F(ColorCombo, TheColourTableIsByIndex) {
  EXPECT_EQ(box.ItemColor(1), kRed);
  EXPECT_EQ(box.itemData(1).toULongLong(), 11u);
  // The table goes from white, red, blue to white, green, blue. "Red" moves to row 2 and reads
  // blue, and "Blue" moves to row 3, past the end of the table, and reads white.
  EXPECT_EQ(box.AddColor(1, "Green", kGreen), 1);
  EXPECT_EQ(box.itemText(2), "Red");
  EXPECT_EQ(box.ItemColor(1), kGreen);
  EXPECT_EQ(box.ItemColor(2), kBlue) << "the entries of later items are not moved";
  EXPECT_EQ(box.ItemColor(3), RGB(255, 255, 255));
  box.addItem("Plain");
  EXPECT_EQ(box.ItemColor(4), RGB(255, 255, 255)) << "no colour of its own: white";
  EXPECT_EQ(box.ItemColor(99), RGB(255, 255, 255));
}

TEST_F(ColorCombo, SwatchesShadeFromTheColourDownToBlack) {
  const QImage red = Item(1, false);
  SaveShot(red, "color-combo-item");
  // Rows 2 and 17 are the first and the last row of the swatch. The last one only has to come
  // close to black, with green and blue equal.
  EXPECT_EQ(at(red, 16, 2), QColor(255, 0, 0)) << "the top is the colour";
  EXPECT_LT(at(red, 16, 17).red(), 40) << "the bottom is near black";
  EXPECT_EQ(at(red, 16, 17).green(), at(red, 16, 17).blue());
  EXPECT_EQ(at(red, 36, 10), box.palette().color(QPalette::Base)) << "the gap before the text";

  // Three items make segments 15 wide: white on x 2 to 16 and red on 17 to 31. Blue would start at
  // 32, so the last swatch column is still red.
  const QImage strip = Item(0, false);
  EXPECT_EQ(at(strip, 8, 2), QColor(255, 255, 255)) << "segment 0: item 0's colour";
  EXPECT_EQ(at(strip, 20, 2), QColor(255, 0, 0)) << "segment 1: red";
  EXPECT_EQ(at(strip, 31, 2), QColor(255, 0, 0)) << "the blue segment lies past the swatch";

  const QImage focused = Item(2, true);
  // x = 100 lies to the right of the short text and shows the bare background. Focus changes this
  // but not the swatch.
  EXPECT_EQ(at(focused, 100, 10), QColor(52, 52, 52));
  EXPECT_EQ(at(focused, 16, 2), QColor(0, 0, 255));
}

TEST_F(ColorCombo, PicksAnItemWithTheKeyboardAndShowsIt) {
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(box.currentIndex(), 1);
  const QImage image = box.grab().toImage();
  SaveShot(image, "color-combo-box");
  // Where the swatch sits inside the closed box depends on the style, so the left part is searched
  // for one pure red pixel instead of reading a fixed point.
  bool red = false;
  for (int x = 0; x < 60 && !red; ++x)
    for (int y = 0; y < 26 && !red; ++y)
      red = at(image, x, y) == QColor(255, 0, 0);
  EXPECT_TRUE(red) << "the closed box shows the current item's swatch";
  box.showPopup();
  QAbstractItemView* list = box.view();
  ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
  SaveShot(list->grab().toImage(), "color-combo-list");
  box.hidePopup();
}
