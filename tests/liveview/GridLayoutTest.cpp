// The layouts of the video grid, each drawn as a map of its base grid (one character a base cell,
// the character naming the window that covers it), the hit test and the grid's small rules.
#include "liveview/GridLayout.h"
#include "liveview/GridRules.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QStringList>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr char kSymbols[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// A uniform layout's map: n x n cells, cell k names window k.
QStringList Uniform(int n) {
  QStringList rows;
  for (int r = 0; r < n; ++r) {
    QString row;
    for (int c = 0; c < n; ++c)
      row += r * n + c < 36 ? QChar(kSymbols[r * n + c]) : QChar('#'); // '#': past window 35
    rows << row;
  }
  return rows;
}

struct LayoutCase {
  int count;
  int style;
  QStringList map; // empty: uniform
};

const std::vector<LayoutCase>& Cases() {
  static const std::vector<LayoutCase> cases = {
      {1, 0, {"0"}},
      {4, 1, {"01", "23"}},
      {6, 0, {"001", "002", "345"}},
      {7, 0, {"0011", "0011", "2234", "2256"}},
      {8, 0, {"0001", "0002", "0003", "4567"}},
      {9, 0, {"012", "345", "678"}},
      {10, 0, {"00001", "00002", "00003", "00004", "56789"}},
      {10, 1, {"0011", "0011", "2345", "6789"}},
      {13, 0, {"0123", "4556", "7558", "9abc"}},
      {13, 1, {"00112", "00113", "44556", "44557", "89abc"}},
      {14, 0, {"00011", "00011", "00023", "45678", "9abcd"}},
      {16, 0, {"0123", "4567", "89ab", "cdef"}},
      {20, 0, {"000111", "000111", "000111", "234567", "89abcd", "efghij"}},
      {25, 0, {}},
      {36, 0, {}},
      {49, 0, {}},
      {64, 0, {}},
  };
  return cases;
}

int BaseOf(int count, int style) {
  for (const LayoutCase& c : Cases())
    if (c.count == count && c.style == style)
      return c.map.isEmpty() ? int(std::lround(std::sqrt(double(count)))) : int(c.map.size());
  return 0;
}

} // namespace

// Over a square of 840 pixels (a multiple of every base size) each window covers exactly the base
// cells its character marks, shrunk by the margins.
TEST(GridLayoutTest, EveryLayoutPlacesItsWindowsAsDrawn) {
  constexpr int kSide = 840;
  for (const LayoutCase& c : Cases()) {
    const int n = BaseOf(c.count, c.style);
    const QStringList map = c.map.isEmpty() ? Uniform(n) : c.map;
    const int unit = kSide / n;
    QRect cells[kMaxGridCells];
    ASSERT_TRUE(BuildGridLayout(c.style, cells, 0, 0, kSide, kSide, c.count, QMargins(2, 2, 2, 2)))
        << c.count;
    const int windows = std::min(c.count, 36);
    for (int w = 0; w < windows; ++w) {
      QRect box;
      for (int r = 0; r < n; ++r)
        for (int col = 0; col < n; ++col)
          if (map[r][col] == QChar(kSymbols[w]))
            box |= QRect(col * unit, r * unit, unit, unit);
      ASSERT_FALSE(box.isNull()) << c.count << "/" << c.style << " window " << w;
      EXPECT_EQ(cells[w], box.marginsRemoved(QMargins(2, 2, 2, 2)))
          << c.count << "/" << c.style << " window " << w;
    }
    // Cells past the 36 windows exist and do not overlap the others.
    for (int k = windows; k < c.count; ++k)
      for (int w = 0; w < windows; ++w)
        EXPECT_FALSE(cells[k].intersects(cells[w])) << c.count << " cell " << k;
  }
}

TEST(GridLayoutTest, RemaindersGoToTheLastColumnAndRow) {
  QRect cells[kMaxGridCells];
  ASSERT_TRUE(BuildGridLayout(0, cells, 0, 0, 1000, 700, 9, QMargins()));
  const std::vector<int> widths = {cells[0].width(), cells[1].width(), cells[2].width()};
  const std::vector<int> heights = {cells[0].height(), cells[3].height(), cells[6].height()};
  EXPECT_EQ(widths, (std::vector<int>{333, 333, 334}));
  EXPECT_EQ(heights, (std::vector<int>{233, 233, 234}));
  EXPECT_EQ(cells[8].right(), 999);
  EXPECT_EQ(cells[8].bottom(), 699);
}

TEST(GridLayoutTest, UnknownCountsAndStylesBuildNothing) {
  for (const auto& [count, style] : std::vector<std::pair<int, int>>{
           {0, 0}, {2, 0}, {5, 0}, {12, 0}, {65, 0}, {10, 2}, {13, -1}}) {
    QRect cells[kMaxGridCells];
    cells[0] = QRect(1, 2, 3, 4);
    EXPECT_FALSE(BuildGridLayout(style, cells, 0, 0, 800, 600, count, QMargins(2, 2, 2, 2)))
        << count << "/" << style;
    EXPECT_EQ(cells[0], QRect(1, 2, 3, 4));
  }
  QRect cells[4];
  BuildUniformGrid(0, cells, 0, 0, 10, 10, 2);
  EXPECT_TRUE(cells[0].isNull());
}

TEST(GridLayoutTest, HitTestFindsTheWindowOfACell) {
  struct Hit {
    int count;
    QPoint point;
    int window;
  };
  // 800 x 800: 4 windows of 400, 64 cells of 100 (cell 36 + k holds window k again).
  const std::vector<Hit> hits = {
      {4, {10, 10}, 0},   {4, {790, 10}, 1},    {4, {10, 790}, 2},   {4, {500, 500}, 3},
      {4, {399, 10}, -1}, {4, {400, 10}, -1},   {4, {402, 10}, 1},   {4, {-5, 10}, -1},
      {64, {50, 50}, 0},  {64, {350, 450}, 35}, {64, {450, 450}, 0}, {64, {750, 750}, 27},
      {6, {50, 50}, 0},   {6, {700, 400}, 2},   {6, {400, 700}, 4},
  };
  for (const Hit& h : hits) {
    QRect cells[kMaxGridCells];
    ASSERT_TRUE(BuildGridLayout(0, cells, 0, 0, 800, 800, h.count, QMargins(2, 2, 2, 2)));
    EXPECT_EQ(HitTestCells(cells, h.count, 0, h.point), h.window)
        << h.count << " at " << h.point.x() << "," << h.point.y();
  }
}

TEST(GridRulesTest, SelectionAdvancesAndGoesBack) {
  struct Case {
    const char* playing; // '1' for a window that plays, by index
    int index;
    int count;
    int next;
    int back;
  };
  const std::vector<Case> cases = {
      {"0000", 0, 4, 1, 0},    // an empty grid: on to the next; back to 0
      {"1100", 1, 4, 2, 2},    // the next is free; back: after the playing window itself
      {"1010", 0, 4, 1, 1},    //
      {"1111", 1, 4, -1, 2},   // every later window plays: the selection stays
      {"1110", 0, 4, 3, 1},    // the first free window after the next
      {"1100", 3, 4, 3, 2},    // the last cell: at most the last cell
      {"0010", 3, 4, 3, 3},    //
      {"0000", 35, 64, 35, 0}, // never past the last of the 36 windows
  };
  for (const Case& c : cases) {
    const std::string playing = c.playing;
    const auto plays = [&](int j) { return j < int(playing.size()) && playing[size_t(j)] == '1'; };
    EXPECT_EQ(NextSelection(c.index, c.count, plays), c.next) << c.playing << " " << c.index;
    EXPECT_EQ(PreviousSelection(c.index, plays), c.back) << c.playing << " " << c.index;
  }
}

TEST(GridLayoutTest, FitRectToAspectCentresTheLargestRectangleOfTheRatio) {
  const std::vector<std::tuple<QRect, int, int, QRect>> cases = {
      {QRect(0, 0, 400, 300), 4, 3, QRect(0, 0, 400, 300)},     // the ratio already
      {QRect(10, 20, 400, 400), 4, 3, QRect(10, 70, 400, 300)}, // narrower: full width
      {QRect(0, 0, 800, 300), 4, 3, QRect(200, 0, 400, 300)},   // wider: full height
      {QRect(0, 0, 1920, 1080), 16, 9, QRect(0, 0, 1920, 1080)},
      {QRect(0, 0, 640, 480), 0, 3, QRect(0, 0, 640, 480)}, // no ratio: unchanged
      {QRect(), 4, 3, QRect()},
  };
  for (const auto& [rect, a, b, fitted] : cases) {
    EXPECT_EQ(FitRectToAspect(rect, a, b), fitted) << rect.width() << "x" << rect.height();
    if (!rect.isEmpty()) {
      EXPECT_TRUE(rect.contains(FitRectToAspect(rect, a, b)));
    }
  }
}

TEST(GridRulesTest, NeighboursWrapAtTheLayoutsLastWindow) {
  for (const auto& [index, count, step, neighbour] :
       std::vector<std::tuple<int, int, int, int>>{{0, 4, 1, 1},
                                                   {3, 4, 1, 0},
                                                   {0, 4, -1, 3},
                                                   {2, 9, -1, 1},
                                                   {0, 1, 1, 0},
                                                   {35, 64, 1, 0},
                                                   {0, 64, -1, 35}})
    EXPECT_EQ(NeighbourWindow(index, count, step), neighbour) << index << " " << count;
}

TEST(GridRulesTest, StreamsAndCells) {
  for (const auto& [count, maximised, stream] : std::vector<std::tuple<int, bool, int>>{
           {1, false, 1}, {4, false, 1}, {6, false, 0}, {9, false, 0}, {36, true, 1}})
    EXPECT_EQ(DisplayStreamFor(count, maximised), stream) << count;
  EXPECT_EQ(WindowOfCell(35), 35);
  EXPECT_EQ(WindowOfCell(36), 0);
  EXPECT_EQ(WindowOfCell(63), 27);
}

// A small window's title strip keeps what tells windows apart: the whole title when it fits, then
// the channel's name (shortened in its middle, so that its start and its number stay), then the
// window's number; never a cut "Wind...".
TEST(GridRulesTest, TitlesShortenToTheChannelThenTheNumber) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  const QFontMetrics m(font);
  const auto empty = EmptyTitleForms(QStringLiteral("Window "), 12);
  const auto nine = EmptyTitleForms(QStringLiteral("Window "), 9);
  const auto channel = ChannelTitleForms(QStringLiteral("Gate-Entrance Channel 12"),
                                         QStringLiteral("Entrance Channel 12"), 12);
  const QChar ellipsis(0x2026);
  struct Case {
    const char* what;
    const std::vector<TITLE_FORM>& forms;
    int width;
    QString shown; // "~" for the channel's name shortened
  };
  const Case cases[] = {
      {"empty, room for all", empty, 200, "Window 12"},
      {"empty, just room for all", empty, m.horizontalAdvance("Window 36"), "Window 12"},
      {"empty, one pixel short", empty, m.horizontalAdvance("Window 36") - 1, "12"},
      {"empty, room for the number", empty, m.horizontalAdvance("36"), "12"},
      {"empty, no room", empty, m.horizontalAdvance("36") - 1, ""},
      // Window 9 takes the form its neighbours take in the same room.
      {"window 9, room for its own title only", nine, m.horizontalAdvance("Window 9"), "9"},
      {"window 9, room for all", nine, m.horizontalAdvance("Window 36"), "Window 9"},
      {"channel, room for all", channel, 300, "Gate-Entrance Channel 12"},
      {"channel, room for its name", channel, m.horizontalAdvance("Entrance Channel 12"),
       "Entrance Channel 12"},
      {"channel, less room", channel, m.horizontalAdvance("Entrance Channel 12") - 1, "~"},
      {"channel, a 36-window cell", channel, 45, "~"},
      {"channel, room for the number only", channel, m.horizontalAdvance("12") + 2, "12"},
  };
  for (const Case& c : cases) {
    const QString shown = FitTitle(c.forms, m, c.width);
    EXPECT_LE(m.horizontalAdvance(shown), c.width) << c.what;
    if (c.shown != "~") {
      EXPECT_EQ(shown, c.shown) << c.what;
      continue;
    }
    EXPECT_TRUE(shown.contains(ellipsis)) << c.what << ": " << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("En")) << c.what << ": " << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("12")) << c.what << ": " << shown.toStdString();
  }
}

TEST(GridRulesTest, PageCounterSteps) {
  struct Case {
    const char* step;
    int counter, count;
    GRID_PAGE_STEP expect;
  };
  const Case cases[] = {
      {"previous", 1, 4, {0, 0}}, {"previous", 3, 4, {2, 2}},
      {"previous", 0, 4, {0, 0}}, {"next", 0, 4, {1, 1}},
      {"next", 7, 4, {8, 8}},     {"next", 8, 4, {-1, 8}}, // the last of 9 pages
      {"next", 3, 9, {-1, 3}},    {"next", 2, 9, {3, 3}},
      {"next", 0, 36, {-1, 0}},   {"next", 0, 49, {-1, 0}},
      {"next", 34, 1, {35, 35}},  {"next", 3, 10, {-1, 3}}, // ceil(36 / 10) - 1
      {"resize", 0, 4, {0, 0}},   {"resize", 1, 4, {1, 1}},
      {"resize", 8, 4, {8, 8}},   {"resize", 0, 64, {0, 0}},
  };
  for (const Case& c : cases) {
    const std::string step = c.step;
    const GRID_PAGE_STEP got = step == "previous" ? PreviousPageStep(c.counter)
                               : step == "next"   ? NextPageStep(c.counter, c.count)
                                                  : ResizePageStep(c.counter, c.count);
    EXPECT_EQ(got.shown, c.expect.shown) << c.step << " " << c.counter << " of " << c.count;
    EXPECT_EQ(got.counter, c.expect.counter) << c.step << " " << c.counter << " of " << c.count;
  }
  EXPECT_EQ(LastGridPage(4), 8);
  EXPECT_EQ(LastGridPage(16), 2);
  EXPECT_EQ(LastGridPage(64), 0);
}
