// The text progress bar: its answers to the progress-bar messages, the marquee bounce on a clock
// of the test's own, and the two-colour text it paints.
#include "widgets_aux/TextProgressCtrl.h"
#include "widgets/WidgetTestSupport.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

// Tests the bar in layers: free functions for stepping, layout and text place, then the answers to
// messages, then the marquee, then painted pixels. Messages go through the send helper, and their
// results are mostly the previous value, so a sequence also checks what the call before it stored.
// Marquee tests construct the fake clock before the bars and advance it by the interval they set.
// Paint tests choose strong colours and count matching pixels by region, which avoids depending on
// exact glyph shapes.
constexpr COLORREF kRed = RGB(200, 0, 0), kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0), kBlack = RGB(0, 0, 0);

// Returns the answer of the control directly; message parameters default to 0 for the queries that
// need none.
LRESULT send(CTextProgressCtrl& bar, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(bar.GetSafeHwnd(), message, wParam, lParam);
}

// Pixels of text drawn mostly in the one colour or the other (the edges of glyphs are blended).
bool yellowish(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 90; }
// The red of the bar passes neither colour test: 200 is too bright for dark, and not above 200 as
// yellowish demands. Bar pixels are therefore never counted as text.
bool dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// QRect's right and bottom are the last pixels inside, hence the <= in both loops.
int count(const QImage& image, const QRect& area, bool (*test)(QColor)) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      n += test(image.pixelColor(x, y));
  return n;
}

} // namespace

TEST(TextProgressRules, StepWrapsAndMarqueeReachesBeyondTheMaximum) {
  // What goes past one end carries on from the other: 95 + 10 is 105, 5 beyond the maximum, so 5;
  // 3 - 10 is -7, so 93. Landing exactly on an end does not wrap, as the starting position 100
  // shows.
  const struct {
    int position, step, min, max, target;
  } steps[] = {{95, 10, 0, 100, 5},
               {3, -10, 0, 100, 93},
               {40, 10, 0, 100, 50},
               {100, 1, 0, 100, 1},
               {0, -1, 0, 100, 99}};
  for (const auto& s : steps)
    EXPECT_EQ(ProgressStepTarget(s.position, s.step, s.min, s.max), s.target) << s.position;
  EXPECT_EQ(ProgressUpperLimit(100, false, 20), 100);
  EXPECT_EQ(ProgressUpperLimit(100, true, 20), 120);
  // The marquee limit adds the block's size in percent: 50 * 125 / 100 is 62.5, cut to 62.
  EXPECT_EQ(ProgressUpperLimit(50, true, 25), 62);
}

TEST(TextProgressRules, PartsOfTheBar) {
  const QRect inner(1, 1, 100, 20);
  const struct {
    double fraction;
    bool vertical, marquee;
    // An empty part must equal a default QRect, since the comparison looks at coordinates and not
    // just at emptiness. In the marquee rows the fraction marks the block's leading edge: at 0.6
    // the 20 percent block covers 40 to 60 of the 100 pixels, leaving 40 on either side.
    QRect before, bar, rest;
  } cases[] = {
      {0.5, false, false, {}, {1, 1, 50, 20}, {51, 1, 50, 20}},
      {0.0, false, false, {}, {}, {1, 1, 100, 20}},
      {1.0, false, false, {}, {1, 1, 100, 20}, {}},
      {0.6, false, true, {1, 1, 40, 20}, {41, 1, 20, 20}, {61, 1, 40, 20}},
      {0.1, false, true, {}, {1, 1, 10, 20}, {11, 1, 90, 20}}, // trailing edge clamped
      {1.2, false, true, {1, 1, 100, 20}, {}, {}},             // the block has left the bar
      {1.1, false, true, {1, 1, 90, 20}, {91, 1, 10, 20}, {}},
  };
  for (const auto& c : cases) {
    const ProgressParts parts = ProgressLayout(inner, c.fraction, c.vertical, c.marquee, 20);
    EXPECT_EQ(parts.before, c.before) << c.fraction;
    EXPECT_EQ(parts.bar, c.bar) << c.fraction;
    EXPECT_EQ(parts.rest, c.rest) << c.fraction;
  }
  const ProgressParts up = ProgressLayout(QRect(1, 1, 20, 100), 0.25, true, false, 20);
  // A quarter of 100 pixels is 25, so the bar's top is 1 + 75 = 76.
  EXPECT_EQ(up.bar, QRect(1, 76, 20, 25)) << "vertical bars grow from the bottom";
  EXPECT_EQ(up.rest, QRect(1, 1, 20, 75));
}

TEST(TextProgressRules, TextPlaces) {
  const QRect inner(1, 1, 200, 20);
  // Alignment 0, 1 and 2 put the text at the start, middle and end, with a 2 pixel margin at the
  // ends. The middle is 1 + (200 - 40) / 2 = 81, and the end is counted from the last inner pixel:
  // 200 - 2 - 40 = 158.
  EXPECT_EQ(ProgressTextOrigin(inner, {40, 10}, 0, false), QPoint(3, 6));
  EXPECT_EQ(ProgressTextOrigin(inner, {40, 10}, 1, false), QPoint(81, 6));
  EXPECT_EQ(ProgressTextOrigin(inner, {40, 10}, 2, false), QPoint(158, 6));
  const QRect tall(1, 1, 20, 200);
  // Turned text runs upwards from its origin, so alignment 0 starts near the bottom at 200 - 2 =
  // 198, and the end position needs the text's length below the top margin: 1 + 2 + 40 = 43.
  EXPECT_EQ(ProgressTextOrigin(tall, {40, 10}, 0, true), QPoint(6, 198));
  EXPECT_EQ(ProgressTextOrigin(tall, {40, 10}, 1, true), QPoint(6, 121));
  EXPECT_EQ(ProgressTextOrigin(tall, {40, 10}, 2, true), QPoint(6, 43));
}

TEST(TextProgressMessages, AnswersLikeTheCommonControl) {
  CTextProgressCtrl bar;
  // The answer packs the previous range, minimum in the low word and maximum in the high word.
  // PBM_SETRANGE takes its new range packed the same way, PBM_SETRANGE32 as two separate
  // parameters.
  EXPECT_EQ(send(bar, PBM_SETRANGE32, 10, 200), LRESULT(100) << 16) << "previous 0..100";
  EXPECT_EQ(send(bar, PBM_SETRANGE, 0, (300 << 16) | 20), LRESULT((200 << 16) | 10));
  PBRANGE range;
  // A first parameter of 1 asks for the minimum as the result and 0 for the maximum; the structure
  // is optional, as the last call shows.
  EXPECT_EQ(send(bar, PBM_GETRANGE, 1, LPARAM(&range)), 20);
  EXPECT_EQ(range.iLow, 20);
  EXPECT_EQ(range.iHigh, 300);
  EXPECT_EQ(send(bar, PBM_GETRANGE, 0, 0), 300);

  send(bar, PBM_SETRANGE32, 0, 100);
  // Rows depend on those before them. Setting a position answers with the old one and clamps the
  // new one, while a step wraps, so 95 goes to 5 with the default step of 10. PBM_SETSTEP answers
  // with the old step and leaves the position alone.
  const struct {
    UINT message;
    WPARAM wParam;
    LRESULT result;
    int position;
  } steps[] = {
      {PBM_SETPOS, 150, 0, 100}, {PBM_SETPOS, WPARAM(-5), 100, 0}, {PBM_SETPOS, 95, 0, 95},
      {PBM_STEPIT, 0, 95, 5},    {PBM_DELTAPOS, 30, 5, 35},        {PBM_SETSTEP, 7, 10, 35},
      {PBM_STEPIT, 0, 35, 42},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(send(bar, s.message, s.wParam), s.result) << s.message;
    EXPECT_EQ(send(bar, PBM_GETPOS), s.position) << s.message;
  }
}

TEST(TextProgressMessages, ColoursResolveTheDefaults) {
  CTextProgressCtrl bar;
  // An unset colour is reported as the palette's real colour by the getter, but as CLR_DEFAULT by
  // the first setter call. RGB is used because a COLORREF orders its bytes differently from Qt's
  // own colour value.
  EXPECT_EQ(COLORREF(send(bar, TPC_GETBARCOLOR)),
            RGB(bar.palette().highlight().color().red(), bar.palette().highlight().color().green(),
                bar.palette().highlight().color().blue()));
  EXPECT_EQ(COLORREF(send(bar, PBM_SETBARCOLOR, 0, kRed)), CLR_DEFAULT);
  EXPECT_EQ(COLORREF(send(bar, PBM_SETBARCOLOR, 0, kWhite)), kRed);
  EXPECT_EQ(COLORREF(send(bar, TPC_GETBARCOLOR)), kWhite);
  EXPECT_EQ(COLORREF(send(bar, CCM_SETBKCOLOR, 0, kBlack)), CLR_DEFAULT);
  EXPECT_EQ(COLORREF(send(bar, TPC_GETBKCOLOR)), kBlack);
  EXPECT_EQ(COLORREF(send(bar, TPC_SETTEXTCOLOR, 0, kYellow)), CLR_DEFAULT);
  EXPECT_EQ(COLORREF(send(bar, TPC_GETTEXTCOLOR)), kYellow);
  EXPECT_EQ(COLORREF(send(bar, TPC_SETTEXTBKCOLOR, 0, kRed)), CLR_DEFAULT);
  EXPECT_EQ(COLORREF(send(bar, TPC_GETTEXTBKCOLOR)), kRed);
  // Before any change the text is centred, 1, and the percentage is shown, 1; both calls answer
  // with that old setting.
  EXPECT_EQ(send(bar, TPC_ALIGNTEXT, 2), 1);
  EXPECT_EQ(send(bar, TPC_SHOWPERCENT, 0), 1);
  EXPECT_EQ(send(bar, TPC_SHOWPERCENT, 1), 0);
}

TEST(TextProgressMessages, TextIsTheWindowTextAndThePercentage) {
  CTextProgressCtrl bar;
  bar.setWindowTitle("Copy ");
  send(bar, PBM_SETPOS, 37);
  EXPECT_EQ(bar.DisplayText(), "Copy 37%");
  send(bar, TPC_SHOWPERCENT, 0);
  EXPECT_EQ(bar.DisplayText(), "Copy ");
}

TEST(TextProgressMarquee, TheBlockSlidesOutBeforeItTurns) {
  FakeClock clock;
  CTextProgressCtrl bar;
  EXPECT_EQ(send(bar, PBM_SETMARQUEE, 1, 30), 1);
  EXPECT_TRUE(bar.IsMarquee());
  EXPECT_EQ(bar.DisplayText(), "") << "the percentage goes off";
  // The maximum of 100 grows by the 20 percent block, so the position stops at 120, where the
  // block has just left the bar.
  send(bar, PBM_SETPOS, 500);
  EXPECT_EQ(send(bar, PBM_GETPOS), 120);
  send(bar, PBM_SETPOS, 118);
  std::vector<int> seen;
  // One interval at a time, to record each position. The block turns on reaching 120 and is not
  // held there for a second tick.
  for (int i = 0; i < 5; ++i) {
    clock.Advance(30);
    seen.push_back(int(send(bar, PBM_GETPOS)));
  }
  EXPECT_EQ(seen, (std::vector<int>{119, 120, 119, 118, 117}));
  // Relies on the block still moving down from the loop above: three ticks lead from 1 to 0, 1 and
  // 2.
  send(bar, PBM_SETPOS, 1);
  clock.Advance(30);
  clock.Advance(30);
  clock.Advance(30);
  EXPECT_EQ(send(bar, PBM_GETPOS), 2) << "down to the minimum, then up again";

  EXPECT_EQ(send(bar, PBM_SETMARQUEE, 0, 0), 0);
  EXPECT_EQ(clock.RunningTimers(), 0u);
  send(bar, PBM_SETPOS, 50);
  EXPECT_EQ(bar.DisplayText(), "") << "the percentage stays off";
}

TEST(TextProgressMarquee, EachBarBouncesOnItsOwn) {
  FakeClock clock;
  CTextProgressCtrl a, b;
  send(a, PBM_SETMARQUEE, 1, 10);
  send(b, PBM_SETMARQUEE, 1, 10);
  send(a, PBM_SETPOS, 120);
  send(b, PBM_SETPOS, 50);
  clock.Advance(10);
  EXPECT_EQ(send(a, PBM_GETPOS), 119);
  // Bar a turned at 120 in the same tick; had the direction been shared, b would have gone to 49.
  EXPECT_EQ(send(b, PBM_GETPOS), 51) << "a's turn does not turn b";
}

TEST(TextProgressPaint, TextInTwoColoursOverBarAndBackground) {
  CTextProgressCtrl bar;
  bar.resize(202, 22);
  QFont font = bar.font();
  // A fixed pixel size makes the strokes thick enough to contain unblended pixels, whatever the
  // default font size is.
  font.setPixelSize(16);
  bar.setFont(font);
  send(bar, PBM_SETBARCOLOR, 0, kRed);
  send(bar, CCM_SETBKCOLOR, 0, kWhite);
  send(bar, TPC_SETTEXTCOLOR, 0, kBlack);
  send(bar, TPC_SETTEXTBKCOLOR, 0, kYellow);
  send(bar, PBM_SETPOS, 50);
  const QImage image = bar.grab().toImage();
  SaveShot(image, "text-progress-50");
  // Inside the one pixel border there are 200 x 20 pixels, so half of them end at x = 100. The
  // centred text straddles that line and must change colour there.
  const QRect barHalf(1, 1, 100, 20), emptyHalf(101, 1, 100, 20);
  EXPECT_GT(count(image, barHalf, yellowish), 5) << "text on the bar";
  EXPECT_EQ(count(image, barHalf, dark), 0);
  EXPECT_GT(count(image, emptyHalf, dark), 5) << "text on the background";
  EXPECT_EQ(count(image, emptyHalf, yellowish), 0);
  EXPECT_EQ(image.pixelColor(5, 3), QColor(200, 0, 0));
  EXPECT_EQ(image.pixelColor(195, 3), QColor(Qt::white));
}

TEST(TextProgressPaint, VerticalBarsGrowUpwardsWithTurnedText) {
  CTextProgressCtrl bar;
  bar.SetVertical(true);
  bar.resize(26, 162);
  send(bar, PBM_SETBARCOLOR, 0, kRed);
  send(bar, CCM_SETBKCOLOR, 0, kWhite);
  send(bar, TPC_SETTEXTCOLOR, 0, kBlack);
  send(bar, TPC_SETTEXTBKCOLOR, 0, kYellow);
  send(bar, PBM_SETPOS, 25);
  const QImage image = bar.grab().toImage();
  SaveShot(image, "text-progress-vertical");
  EXPECT_EQ(image.pixelColor(2, 158), QColor(200, 0, 0)) << "the bar starts at the bottom";
  EXPECT_EQ(image.pixelColor(2, 100), QColor(Qt::white));
  // A quarter of the 160 inner rows is 40, so the bar fills y = 121 to 160. Text in the middle
  // stays above it and is drawn in the background's text colour.
  const QRect upper(1, 1, 24, 120), lower(1, 121, 24, 40);
  EXPECT_GT(count(image, upper, dark), 3) << "the text runs up the middle";
  EXPECT_EQ(count(image, lower, dark), 0);
  // Both start at the opposite extreme, so the first text pixel replaces them. If none is found
  // the difference is -162 and the check fails.
  int textTop = 162, textBottom = 0; // the turned text is taller than it is wide
  for (int y = 0; y < 162; ++y)
    for (int x = 1; x < 25; ++x)
      if (dark(image.pixelColor(x, y)) || yellowish(image.pixelColor(x, y))) {
        textTop = std::min(textTop, y);
        textBottom = std::max(textBottom, y);
      }
  EXPECT_GT(textBottom - textTop, 14);
}
