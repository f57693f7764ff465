// The skinned list: the scroll-bar arithmetic, the bars driven by the mouse on the fake clock,
// the stripes, the headings and the skin bitmaps they are drawn from.
#include "support/FakeClock.h"
#include "widgets/SkinFixture.h"
#include "widgets/WidgetTestSupport.h"

#include "widgets/ColorRef.h"
#include "widgets_aux/NumberedResources.h"
#include "widgets_aux/SkinHeaderCtrl.h"
#include "widgets_aux/SkinHorizontalScrollbar.h"
#include "widgets_aux/SkinListCtrl.h"
#include "widgets_aux/SkinVerticalScrollbar.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the scroll-bar arithmetic first as free functions on plain numbers, then through a live
// list. Table rows pair inputs with an expected result, and the loops print enough of the inputs
// to find the row that failed. The SkinList fixture builds a dialog, a list and the two bars the
// list hands out; its tests press, move and release on a bar, then read the outcome from the
// list's scroll position and the bar's thumb. FakeClock is constructed before the widgets, and
// tests advance it to step through the repeat of a held arrow.
struct ThumbCase {
  ScrollTrack track;
  int position, limit, thumb;
};

TEST(ScrollTrack, ThumbFollowsTheScrollPositionWithinItsClamps) {
  // A row holds track, position, limit and expected thumb. On the 200 pixel bar the thumb starts
  // at 25 and moves 1.25 pixels a unit, so position 50 gives 25 + 62.5, cut to 87. On the 300
  // pixel vertical bar it runs from 36 to 238: position 10 of 20 is halfway, 137, and position 25
  // exceeds the limit and is held at 238.
  const ThumbCase cases[] = {
      {HorizontalTrack(200), 0, 100, 25},    {HorizontalTrack(200), 50, 100, 87},
      {HorizontalTrack(200), 100, 100, 149}, // 150 lies past the right arrow
      {HorizontalTrack(200), 30, 0, 25},     // no range: lowest
      {HorizontalTrack(60), 0, 10, 25},      // too short a bar: the low clamp wins
      {VerticalTrack(300), 10, 20, 137},     {VerticalTrack(300), 20, 20, 238},
      {VerticalTrack(300), 0, 0, 36},        {VerticalTrack(300), 25, 20, 238},
  };
  for (const ThumbCase& c : cases)
    EXPECT_EQ(ThumbFromScroll(c.track, c.position, c.limit), c.thumb)
        << c.track.span << " " << c.position << "/" << c.limit;
}

TEST(ScrollTrack, ADraggedThumbAsksForTheScrollPositionUnderIt) {
  const ScrollTrack bar = HorizontalTrack(200); // 1.25 pixels a unit over a limit of 100
  EXPECT_EQ(ScrollFromThumb(bar, 25, 100), 0);
  // The way back drops the fraction as well: (87 - 25) / 1.25 is 49.6, so 49. Position 50 draws
  // the thumb at 87, yet 87 reads back as 49, so the two functions are not exact inverses.
  EXPECT_EQ(ScrollFromThumb(bar, 87, 100), 49);
  // 150 is one pixel past the highest drawn thumb, and the full limit needs it: 125 / 1.25 is 100,
  // while 149 would give 99.2.
  EXPECT_EQ(ScrollFromThumb(bar, 150, 100), 100);
  EXPECT_EQ(ScrollFromThumb(bar, 10, 100), -12); // the list clamps
  // With no range, or on a bar too short for the thumb to travel, the answer is empty rather than
  // 0, so a caller has to test it before use.
  EXPECT_EQ(ScrollFromThumb(bar, 87, 0), std::nullopt);
  EXPECT_EQ(ScrollFromThumb(HorizontalTrack(70), 30, 100), std::nullopt);
  EXPECT_EQ(ScrollFromThumb(VerticalTrack(300), 137, 20), 10);
}

TEST(ScrollTrack, HitPartsOfBothBars) {
  struct Case {
    bool horizontal;
    QPoint point;
    ScrollPart part;
  };
  // Points sit on both sides of the part boundaries. On the horizontal bar x = 25 still belongs to
  // the arrow and 26 to the channel. The vertical bar has caps beyond its arrows that count as
  // channel, at y = 5 and y = 289. The last argument of the hit functions is the thumb's position,
  // 87 and 100 here.
  const Case cases[] = {
      {true, {5, 5}, ScrollPart::LowArrow},     {true, {25, 5}, ScrollPart::LowArrow},
      {true, {26, 5}, ScrollPart::Channel},     {true, {174, 5}, ScrollPart::HighArrow},
      {true, {90, 5}, ScrollPart::Thumb},       {true, {100, 15}, ScrollPart::Thumb},
      {true, {150, 5}, ScrollPart::Channel},    {true, {-1, 5}, ScrollPart::Outside},
      {true, {150, 25}, ScrollPart::Outside},   {false, {5, 5}, ScrollPart::Channel},
      {false, {5, 11}, ScrollPart::LowArrow},   {false, {5, 36}, ScrollPart::LowArrow},
      {false, {5, 263}, ScrollPart::HighArrow}, {false, {5, 289}, ScrollPart::Channel},
      {false, {5, 110}, ScrollPart::Thumb},     {false, {5, 300}, ScrollPart::Outside},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.horizontal ? HorizontalHit(c.point, 200, 12, 87)
                           : VerticalHit(c.point, 12, 300, 100),
              c.part)
        << c.horizontal << " " << c.point.x() << "," << c.point.y();
}

TEST(ScrollTrack, WhatAReleaseDoes) {
  using P = ScrollPart;
  using S = ScrollStep;
  struct Case {
    ScrollRelease release;
    ScrollStep step;
  };
  // The two numbers ending a release are the thumb's position and the pointer. Paging goes towards
  // the pointer: 120 lies past the thumb at 50 and pages high, 40 lies before it and pages low.
  // The vertical arrow that was not held falls back to this rule, as 270 is past 50.
  const Case cases[] = {
      {{P::LowArrow, true, false, false, false, 50, 5}, S::LineLow},
      {{P::HighArrow, false, false, true, false, 50, 190}, S::LineHigh},  // horizontal: any arrow
      {{P::HighArrow, false, false, false, false, 50, 270}, S::PageHigh}, // vertical, not held
      {{P::Channel, false, false, true, false, 50, 120}, S::PageHigh},
      {{P::Channel, false, false, true, false, 50, 40}, S::PageLow},
      {{P::Outside, false, false, true, false, 50, 400}, S::PageHigh},
      {{P::Channel, false, false, true, true, 50, 120}, S::None}, // after a thumb drag
      {{P::Thumb, false, false, true, false, 50, 60}, S::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepOnRelease(c.release), c.step) << int(c.release.part) << " " << c.release.pointer;
}

class SkinBitmaps : public GeneratedSkin {};

TEST_F(SkinBitmaps, EveryBitmapOfTheListHasItsSize) {
  // The 26 x 12 pieces match the 12 pixel height of the horizontal bar, the 12 x 26 ones the 12
  // pixel width of the vertical bar. Bitmap 139 is a single row, the vertical channel at whatever
  // height it is needed.
  const struct {
    unsigned id;
    QSize size;
  } bitmaps[] = {{121, {3, 21}},  {123, {3, 21}}, {125, {3, 21}},  {130, {26, 12}},
                 {131, {26, 12}}, {134, {1, 12}}, {135, {26, 12}}, {254, {12, 11}},
                 {245, {12, 26}}, {139, {12, 1}}, {138, {12, 26}}, {140, {12, 26}}};
  for (const auto& b : bitmaps)
    EXPECT_EQ(LoadImageResource(ResourceKind::Bitmap, b.id).size(), b.size) << b.id;
}

// A list of 100 rows whose columns are wider than it, in a dialog, on the fake clock.
class SkinList : public GeneratedSkin {
protected:
  // The base class goes first. A failed ASSERT in here also keeps the test body from running, so
  // the tests may use list, vbar and hbar without checking them.
  void SetUp() override {
    GeneratedSkin::SetUp();
    // The dialog is the Qt parent and deletes the list, so the fixture has no teardown of its own.
    list = new CSkinListCtrl(&dialog);
    dialog.resize(460, 300);
    list->setGeometry(20, 20, 400, 220);
    // The widths add up to 620 in a list 400 wide, which gives the horizontal bar a range to
    // scroll.
    ASSERT_TRUE(list->SetHeadings("Name,160;Address,140;Channel,120;Remark,200"));
    Fill(100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    vbar = list->GetVerticalBar();
    hbar = list->GetHorizontalBar();
    ASSERT_TRUE(vbar && hbar);
  }

  // Clears the list first, so a test can call it again for another row count. The fourth column
  // stays without text.
  void Fill(int rows) {
    list->DeleteAllItems();
    for (int i = 0; i < rows; ++i) {
      list->InsertItem(i, QStringLiteral("Camera %1").arg(i + 1));
      list->SetItemText(i, 1, QStringLiteral("192.168.1.%1").arg(i + 10));
      list->SetItemText(i, 2, QString::number(i % 4 + 1));
    }
  }
  int Row() const { return list->GetScrollPos(Qt::Vertical); }
  // 30 pixels above the bottom is inside the lower arrow: in the 300 pixel hit table the arrow
  // holds y = 263, 37 from the bottom, and has ended at 289, 11 from it.
  QPoint DownArrow() const { return {6, vbar->height() - 30}; }
  void Press(QWidget* bar, QPoint p) { QTest::mousePress(bar, Qt::LeftButton, {}, p); }
  void Release(QWidget* bar, QPoint p) { QTest::mouseRelease(bar, Qt::LeftButton, {}, p); }

  // Declared ahead of the dialog, so it is destroyed after the widgets whose timers run on it.
  FakeClock clock;
  QWidget dialog;
  CSkinListCtrl* list = nullptr;
  CSkinVerticalScrollbar* vbar = nullptr;
  CSkinHorizontalScrollbar* hbar = nullptr;
};

TEST_F(SkinList, BarsSitAgainstTheListsRightAndBottomEdgesAndFollowIt) {
  EXPECT_EQ(vbar->parentWidget(), &dialog);
  // The bar starts at the list's right edge, 20 + 400, and is 12 taller than the list to cover the
  // corner beside the horizontal bar: 220 + 12. The horizontal bar is one pixel wider than the
  // list.
  EXPECT_EQ(vbar->geometry(), QRect(420, 20, 12, 232));
  EXPECT_EQ(hbar->geometry(), QRect(20, 240, 401, 12));
  list->setGeometry(30, 30, 300, 150);
  EXPECT_EQ(vbar->geometry(), QRect(330, 30, 12, 162));
  EXPECT_EQ(hbar->geometry(), QRect(30, 180, 301, 12));
  // The bars are children of the dialog, not of the list, so Qt does not hide them along with it;
  // the list has to pass its visibility on.
  list->hide();
  EXPECT_FALSE(vbar->isVisible());
  EXPECT_FALSE(hbar->isVisible());
  list->show();
  EXPECT_TRUE(vbar->isVisible() && hbar->isVisible());
}

TEST_F(SkinList, ArrowScrollsOneLineAtAQuickReleaseAndRepeatsWhileHeld) {
  Press(vbar, DownArrow());
  // One millisecond short of the first delay, so the line that follows comes from the release
  // alone.
  clock.Advance(249);
  EXPECT_EQ(Row(), 0);
  Release(vbar, DownArrow());
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(clock.RunningTimers(), 0u);

  Press(vbar, DownArrow());
  clock.Advance(250);
  EXPECT_EQ(Row(), 1) << "the first delay scrolls nothing";
  clock.Advance(50);
  EXPECT_EQ(Row(), 2);
  // Repeats come every 50 ms after the first delay, so 100 ms add two lines, and the release below
  // adds one more.
  clock.Advance(100);
  EXPECT_EQ(Row(), 4);
  Release(vbar, DownArrow());
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(clock.RunningTimers(), 0u);

  Press(vbar, {6, 20}); // up arrow
  Release(vbar, {6, 20});
  EXPECT_EQ(Row(), 4);

  // The horizontal bar scrolls a line for any arrow it is released over.
  const int step = list->horizontalScrollBar()->singleStep();
  ASSERT_GT(step, 0);
  // The press lands on the channel and the release on the right arrow, which shows that the part
  // under the release decides.
  Press(hbar, {100, 6});
  Release(hbar, {hbar->width() - 5, 6});
  EXPECT_EQ(list->GetScrollPos(Qt::Horizontal), step);
}

TEST_F(SkinList, AClickOnTheChannelPagesTowardsThePointer) {
  const int page = list->verticalScrollBar()->pageStep();
  // A page of one row could not be told from an arrow's single line.
  ASSERT_GT(page, 1);
  Press(vbar, {6, 150});
  EXPECT_EQ(Row(), 0) << "paging happens at the release";
  Release(vbar, {6, 150});
  EXPECT_EQ(Row(), page);
  Press(vbar, {6, 5}); // the top cap lies above the thumb
  Release(vbar, {6, 5});
  EXPECT_EQ(Row(), 0);

  const int before = list->GetScrollPos(Qt::Horizontal);
  Press(hbar, {300, 6});
  Release(hbar, {300, 6});
  EXPECT_GT(list->GetScrollPos(Qt::Horizontal), before);
  EXPECT_GT(hbar->ThumbPosition(), 25);
}

TEST_F(SkinList, DraggingTheThumbScrollsToItsPlace) {
  const int limit = list->GetScrollLimit(Qt::Vertical);
  const int start = vbar->ThumbPosition();
  ASSERT_EQ(start, 36);
  // The thumb is taken 13 pixels below its top and stays 13 pixels above the pointer while
  // dragged: a pointer at 80 puts it at 67.
  Press(vbar, {6, start + 13});
  for (int y : {80, 120, 150}) {
    QTest::mouseMove(vbar, {6, y});
    EXPECT_EQ(vbar->ThumbPosition(), y - 13);
    EXPECT_EQ(Row(), *ScrollFromThumb(vbar->Track(), y - 13, limit)) << y;
  }
  Release(vbar, {6, 150});
  EXPECT_EQ(Row(), *ScrollFromThumb(vbar->Track(), 137, limit)) << "no page after a drag";
  // During the drag the thumb follows the pointer; after the release it snaps to the place
  // computed from the whole row reached.
  EXPECT_EQ(vbar->ThumbPosition(), ThumbFromScroll(vbar->Track(), Row(), limit));

  Press(hbar, {25 + 13, 6});
  // The pointer goes past the end of the track, so this checks that both thumb and scroll position
  // stop at their limits.
  QTest::mouseMove(hbar, {hbar->width(), 6});
  Release(hbar, {hbar->width(), 6});
  EXPECT_EQ(list->GetScrollPos(Qt::Horizontal), list->GetScrollLimit(Qt::Horizontal));
  EXPECT_EQ(hbar->ThumbPosition(), hbar->Track().highest);
}

TEST_F(SkinList, KeysAndTheWheelMoveTheThumbs) {
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(Row(), list->GetScrollLimit(Qt::Vertical));
  EXPECT_EQ(vbar->ThumbPosition(), vbar->Track().highest);
  // 120 units are one wheel notch in Qt, and a positive angle scrolls back, so five notches lead
  // away from the end just reached.
  QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, 120 * 5), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_LT(Row(), list->GetScrollLimit(Qt::Vertical));
  EXPECT_EQ(vbar->ThumbPosition(),
            ThumbFromScroll(vbar->Track(), Row(), list->GetScrollLimit(Qt::Vertical)));
}

TEST_F(SkinList, AFewRowsStripeDownToThePageAndShowNoThumb) {
  // 180 pixels of columns and three rows fit into the list, so neither direction has a range and
  // both thumbs rest at their lowest place, 36 and 25.
  list->SetHeadings("Name,120;Size,60");
  Fill(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->GetScrollLimit(Qt::Vertical), 0);
  EXPECT_FALSE(vbar->HasScrollRange());
  EXPECT_EQ(vbar->ThumbPosition(), 36);
  EXPECT_EQ(hbar->ThumbPosition(), 25);

  const QImage rows = list->viewport()->grab().toImage();
  // Rows 0 to 6 are sampled below, so that many have to fit on the page. Rows 3 to 6 hold no item
  // and are stripes only.
  ASSERT_GT(list->GetCountPerPage(), 6);
  for (int i = 0; i < 7; ++i) {
    const QRect band = list->RowBand(i);
    // Four pixels from the right edge lies beyond the last column, where no text can disturb the
    // colour.
    EXPECT_EQ(rows.pixelColor(rows.width() - 4, band.center().y()),
              ColorRefToQColor(CSkinListCtrl::RowColour(i)))
        << "row " << i;
  }
  // No thumb: the vertical bar shows its channel where the thumb would be.
  const QImage bar = vbar->grab().toImage();
  EXPECT_EQ(bar.pixelColor(6, 36 + 13),
            LoadImageResource(ResourceKind::Bitmap, 139).pixelColor(6, 0));
}

TEST_F(SkinList, SetHeadingsReplacesTheColumns) {
  struct Case {
    const char* spec;
    std::vector<std::pair<QString, int>> columns;
  };
  // The cases run on one list, so each call also has to remove the columns left by the one before.
  // A closing semicolon adds no empty column.
  const Case cases[] = {
      {"Name,120;Size,60;", {{"Name", 120}, {"Size", 60}}},
      {"Name,120;Size,60", {{"Name", 120}, {"Size", 60}}},
      {"Channel,90", {{"Channel", 90}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(list->SetHeadings(c.spec));
    ASSERT_EQ(list->GetColumnCount(), int(c.columns.size())) << c.spec;
    for (int i = 0; i < int(c.columns.size()); ++i) {
      EXPECT_EQ(list->headerItem()->text(i), c.columns[i].first);
      EXPECT_EQ(list->GetColumnWidth(i), c.columns[i].second);
      EXPECT_EQ(list->headerItem()->textAlignment(i) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
  }
}

TEST_F(SkinList, HeaderIsPaintedFromTheSkin) {
  CSkinHeaderCtrl* header = list->GetSkinHeader();
  EXPECT_EQ(header->height(), CSkinHeaderCtrl::kHeight);
  const QImage face = header->viewport()->grab().toImage();
  const QImage band = LoadImageResource(ResourceKind::Bitmap, 123);
  // Between the titles the header shows the band's first column.
  EXPECT_EQ(face.pixelColor(150, 3), band.pixelColor(0, 3));
  // The first column starts with bitmap 125, every column ends with bitmap 121.
  EXPECT_EQ(face.pixelColor(0, 10), LoadImageResource(ResourceKind::Bitmap, 125).pixelColor(0, 10));
  EXPECT_EQ(face.pixelColor(158, 10),
            LoadImageResource(ResourceKind::Bitmap, 121).pixelColor(0, 10));
  // Looks for one fully white pixel in the first heading, since the blended edges of glyphs do not
  // match exactly.
  bool white = false;
  for (int x = 0; x < 160 && !white; ++x)
    for (int y = 0; y < 19 && !white; ++y)
      white = face.pixelColor(x, y) == Qt::white;
  EXPECT_TRUE(white) << "the first title is written in white";
}

TEST_F(SkinList, Picture) {
  list->verticalScrollBar()->setValue(3);
  list->SetItemSelected(4, TRUE);
  QCoreApplication::processEvents();
  const QImage shot = dialog.grab().toImage();
  SaveShot(shot, "SkinListCtrl");
  // The vertical bar sits at (420, 20) in the dialog, so dialog pixel (425, 150) is the bar's own
  // pixel (5, 130).
  EXPECT_EQ(shot.pixelColor(425, 150), vbar->grab().toImage().pixelColor(5, 130));
}

} // namespace
