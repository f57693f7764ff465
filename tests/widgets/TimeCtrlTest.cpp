// The LCD clock: the glyphs, a rendered face probed where each segment lies, its one timer, and
// the PC information dialog around it.

#include "foundation/LanTable.h"
#include "platform/WindowMessages.h"
#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlWindow.h"
#include "widgets/LcdDigit.h"
#include "widgets/TimeCtrl.h"

#include <QPolygon>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Flags top, bottom, middle, upper left, lower left, upper right, lower right as '1'/'0'.
QString Flags(int value) {
  // The character at index i is bit i of the mask, so the string reads from the lowest bit
  // upwards. LcdSegments(1) must have just bits 5 and 6 set to give "0000011", the two right-hand
  // segments.
  QString out;
  for (int i = 0; i < 7; ++i)
    out += (LcdSegments(value) >> i) & 1u ? u'1' : u'0';
  return out;
}

TEST(TimeCtrlTest, GlyphsLightTheirSegments) {
  const char* expected[] = {"1101111", "0000011", "1110110", "1110011", "0011011", "1111001",
                            "1111101", "1000011", "1111111", "1111011", "1011111", "0111101",
                            "0110100", "0110111", "1111100", "1011100"};
  for (int v = 0; v < 16; ++v)
    EXPECT_EQ(Flags(v), expected[v]) << v;
  // Values on either side of the sixteen glyphs give an empty mask, so such a digit lights
  // nothing.
  EXPECT_EQ(LcdSegments(16), 0u);
  EXPECT_EQ(LcdSegments(-1), 0u);
}

// The colour at the middle of each segment of the digit in l..r, t..b.
QString Probe(const QImage& face, int l, int t, int r, int b, QColor lit) {
  QString out;
  for (int segment = 0; segment < 7; ++segment) {
    // The colour is compared exactly, so the last two arguments have to describe the same segment
    // shape as the face draws; otherwise the centre of the box could miss the segment.
    const QRect box = LcdSegmentPolygon(segment, l, t, r, b, 3, 1).boundingRect();
    out += face.pixelColor(box.center()) == lit ? u'1' : u'0';
  }
  return out;
}

TEST(TimeCtrlTest, TheFaceShowsTheTimeDateAndLoad) {
  CLanTable::Global().Load("LanTable-en.xml");
  CTimeCtrl clock;
  // Load and time come from replaceable callbacks. Fixing both makes the picture independent of
  // the machine and the moment.
  clock.CpuUsage = [] { return 7; };
  const QColor fore = ColorRefToQColor(clock.ForegroundColour());
  EXPECT_EQ(fore, QColor(14, 84, 230));
  // Each digit is 12 wide and the pairs start 39 apart: 8, 47 and 86. The colons at x 41 and 80
  // sit in the gaps between the pairs.
  const int lefts[] = {8, 24, 47, 63, 86, 102};
  const struct {
    QTime time;
    int digits[6];
  } cases[] = {{QTime(23, 59, 59), {2, 3, 5, 9, 5, 9}}, {QTime(0, 0, 0), {0, 0, 0, 0, 0, 0}},
               {QTime(10, 7, 41), {1, 0, 0, 7, 4, 1}}};
  for (const auto& c : cases) {
    // The lambda holds c by reference, which is valid because Render runs in the same round and
    // the next round replaces the lambda first.
    clock.Now = [&] { return QDateTime(QDate(2026, 3, 4), c.time); };
    const QImage face = clock.Render(QSize(130, 90));
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Probe(face, lefts[i], 8, lefts[i] + 12, 28, fore), Flags(c.digits[i]))
          << c.time.toString().toStdString() << " digit " << i;
    for (QPoint colon : {QPoint(41, 13), QPoint(41, 22), QPoint(80, 13), QPoint(80, 22)})
      EXPECT_EQ(face.pixelColor(colon), fore);
    EXPECT_EQ(face.pixelColor(QPoint(41, 18)), ColorRefToQColor(clock.BackgroundColour()));
    // Text in both lines, nothing below them.
    const QColor back = ColorRefToQColor(clock.BackgroundColour());
    // Counts the pixels that differ from the background in rows top to bottom, both included.
    // Asking for more than 20 proves there is text without depending on the font.
    const auto inked = [&](int top, int bottom) {
      int n = 0;
      for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < face.width(); ++x)
          n += face.pixelColor(x, y) != back ? 1 : 0;
      return n;
    };
    EXPECT_GT(inked(38, 53), 20);
    EXPECT_GT(inked(63, 78), 20);
    EXPECT_EQ(inked(80, 89), 0);
  }
}

class CountingClock : public CTimeCtrl {
public:
  int paints = 0;

protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    CTimeCtrl::paintEvent(event);
  }
};

TEST(TimeCtrlTest, OneTimerRepaintsTwiceASecond) {
  CountingClock clock;
  clock.resize(130, 90);
  clock.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&clock));
  EXPECT_FALSE(clock.TimerStarted());
  clock.StartTimer();
  clock.StartTimer();
  EXPECT_TRUE(clock.TimerStarted());
  QTest::qWait(10);
  const int before = clock.paints;
  clock.OnTimer(2);
  // Gives a wrongly requested repaint time to arrive. This wait must stay well below the timer's
  // period, or a regular tick would raise the count as well.
  QTest::qWait(10);
  EXPECT_EQ(clock.paints, before) << "only timer 1 repaints";
  // Two more paints are needed because a timer that fired once could account for a single one.
  EXPECT_TRUE(WaitUntil([&] { return clock.paints >= before + 2; }, 10000))
      << "the timer keeps repainting";
}

TEST(TimeCtrlTest, TheDigitWrapsAndTellsItsParent) {
  MessageRecorder recorder;
  QWidget parent;
  CLcdDigit digit(&parent);
  SetDlgCtrlID(&digit, 77);
  // The messages go to the recorder instead of the real parent, and wParam carries the control ID
  // set above.
  SetNotifyWindow(&digit, recorder.GetSafeHwnd());
  digit.resize(20, 30);
  digit.SetRange(3, 5); // 0 is clamped to 3
  EXPECT_EQ(digit.Value(), 3);
  parent.show();
  ASSERT_TRUE(WaitUntil([&] { return !recorder.messages.empty(); }, 10000));
  EXPECT_EQ(recorder.messages[0].message, WM_LCD7_SHOWN);
  EXPECT_EQ(recorder.messages[0].wParam, WPARAM(77));
}

} // namespace
