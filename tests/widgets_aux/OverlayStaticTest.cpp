// The hide-area overlay: areas dragged with the mouse, selection by click, the four records and
// their reuse, and the lock protocol of its readers.
#include "OverlayTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include "widgets/ColorRef.h"

#include <QElapsedTimer>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The party that masks the areas: paints each stored area, selected ones in their colour.
class AreaView : public QWidget {
public:
  explicit AreaView(QWidget* parent) : QWidget(parent) {}
  // Must be set before the window is shown, because paintEvent reads through it.
  const COverlayStatic* overlay = nullptr;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(38, 60, 84));
    p.setPen(QColor(90, 130, 170));
    for (int x = 0; x < width(); x += 20)
      p.drawLine(x, 0, x, height());
    // Works on copies taken under the lock, so the lock is not held while painting.
    for (const HIDEAREA& a : ReadAreas(*overlay))
      if (a.inUse)
        p.fillRect(AreaRect(a), a.selected ? ColorRefToQColor(a.colour) : QColor(20, 20, 20));
  }
};

class Overlay : public testing::Test {
protected:
  void SetUp() override {
    window.resize(400, 300);
    view = new AreaView(&window);
    view->setGeometry(window.rect());
    // Created after the view, so it lies above its sibling and receives the mouse.
    overlay = new COverlayStatic(&window);
    overlay->setGeometry(window.rect());
    view->overlay = overlay;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  std::vector<QRect> InUse() const {
    std::vector<QRect> rects;
    for (const HIDEAREA& a : ReadAreas(*overlay))
      if (a.inUse)
        rects.push_back(AreaRect(a));
    return rects;
  }
  void Click(QPoint p) { QTest::mouseClick(overlay, Qt::LeftButton, {}, p); }

  QWidget window;
  AreaView* view = nullptr;
  COverlayStatic* overlay = nullptr;
};

TEST_F(Overlay, ADragOfAtLeastThreePixelsEachWayStoresItsRectangle) {
  const struct {
    QPoint from, to;
    // Raw edges of the record: 10 to 13 counts as three pixels and is kept, 10 to 12 is not. A
    // drag beyond the 400 x 300 window ends at 399, 299.
    std::optional<QRect> area; // left, top, right, bottom
  } cases[] = {
      {{10, 10}, {60, 40}, QRect(QPoint(10, 10), QPoint(60, 40))},
      {{60, 40}, {10, 10}, QRect(QPoint(10, 10), QPoint(60, 40))}, // up and to the left
      {{10, 10}, {13, 13}, QRect(QPoint(10, 10), QPoint(13, 13))},
      {{10, 10}, {12, 50}, std::nullopt},
      {{10, 10}, {50, 12}, std::nullopt},
      {{10, 10}, {10, 10}, std::nullopt},
      {{350, 250}, {500, 480}, QRect(QPoint(350, 250), QPoint(399, 299))}, // held inside
  };
  for (const auto& c : cases) {
    // Frees the record but leaves it in the list, so after the first case the next drag refills
    // the same one and back() is the area just drawn. A refused drag shows as a last record that
    // is not in use.
    overlay->ClearAreas();
    Drag(overlay, c.from, c.to);
    EXPECT_FALSE(overlay->IsDragging());
    const std::vector<HIDEAREA> areas = ReadAreas(*overlay);
    const bool stored = !areas.empty() && areas.back().inUse;
    ASSERT_EQ(stored, c.area.has_value()) << c.from.x() << "," << c.from.y();
    if (!stored) {
      EXPECT_EQ(overlay->RubberBand().topLeft(), c.from) << "a small band stays";
      continue;
    }
    const HIDEAREA& a = areas.back();
    // Compared edge by edge without AreaRect, which would take one off right and bottom.
    EXPECT_EQ(QRect(QPoint(a.left, a.top), QPoint(a.right, a.bottom)), *c.area);
    EXPECT_EQ(a.selected, 0);
    EXPECT_TRUE(overlay->RubberBand().isNull());
  }
}

TEST_F(Overlay, AClickTogglesTheSelectionOfEveryAreaUnderIt) {
  Drag(overlay, {10, 10}, {100, 100});
  Drag(overlay, {150, 150}, {50, 50}); // a press inside the first area would select it
  const struct {
    QPoint click;
    // Selection after the click, carried on from the step before. The areas span 10 to 100 and 50
    // to 150, so (70, 70) hits both and turns the first off and the second on, while (100, 100)
    // hits just the second.
    std::int32_t first, second;
  } steps[] = {{{20, 20}, 1, 0},
               {{70, 70}, 0, 1},
               {{120, 120}, 0, 0},
               {{300, 20}, 0, 0},
               {{100, 100}, 0, 1}}; // right and bottom lie outside an area
  for (const auto& step : steps) {
    Click(step.click);
    const std::vector<HIDEAREA> areas = ReadAreas(*overlay);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].selected, step.first) << step.click.x();
    EXPECT_EQ(areas[1].selected, step.second) << step.click.x();
  }
  EXPECT_EQ(ReadAreas(*overlay)[1].colour, COverlayStatic::kSelectedColour);
  EXPECT_EQ(InUse().size(), 2u) << "clicks add no area";
}

TEST_F(Overlay, AFifthAreaTakesTheFirstFreedRecord) {
  for (int i = 0; i < 4; ++i)
    Drag(overlay, {10 + 60 * i, 10}, {50 + 60 * i, 50});
  Drag(overlay, {10, 200}, {50, 250});
  EXPECT_EQ(InUse().size(), 4u) << "no fifth area while four are in use";
  // The four records are taken, so a press does not even start a drag.
  QTest::mousePress(overlay, Qt::LeftButton, {}, {300, 250});
  EXPECT_FALSE(overlay->IsDragging());
  QTest::mouseRelease(overlay, Qt::LeftButton, {}, {300, 250});

  Click({80, 20});  // selects area 1
  Click({200, 20}); // selects area 3
  overlay->DeleteSelectedAreas();
  EXPECT_EQ(InUse().size(), 2u);
  // Records 1 and 3 are free; the new area goes into 1 and must not inherit the selection that the
  // old area had when it was deleted.
  Drag(overlay, {10, 200}, {50, 250});
  const std::vector<HIDEAREA> areas = ReadAreas(*overlay);
  ASSERT_EQ(areas.size(), 4u);
  EXPECT_EQ(AreaRect(areas[1]), QRect(QPoint(10, 200), QPoint(49, 249)));
  EXPECT_EQ(areas[1].selected, 0);
  EXPECT_EQ(areas[3].inUse, 0);

  Click({20, 20});
  const QImage shot = window.grab().toImage();
  SaveShot(shot, "OverlayStatic");
  EXPECT_EQ(shot.pixelColor(20, 20), ColorRefToQColor(COverlayStatic::kSelectedColour))
      << "the reader paints the selected area in its colour";
  EXPECT_EQ(overlay->ClearAreas(), 1);
  EXPECT_TRUE(InUse().empty());
  EXPECT_EQ(ReadAreas(*overlay).size(), 4u) << "freed records stay for reuse";
}

TEST_F(Overlay, AReaderPastTheEndReleasesTheLockExactlyOnce) {
  Drag(overlay, {10, 10}, {60, 60});
  ASSERT_TRUE(COverlayStatic::LockAreas(0));
  EXPECT_NE(overlay->GetAreaAt(0), nullptr);
  EXPECT_FALSE(COverlayStatic::LockAreas(0)) << "still held while reading";
  // Asking for a record past the end hands the lock back, which is how a reader finishes.
  EXPECT_EQ(overlay->GetAreaAt(1), nullptr);
  EXPECT_EQ(overlay->GetAreaAt(-1), nullptr); // a stray call must not open the lock twice
  // One successful lock followed by a refused one shows that the two calls past the end released
  // it once.
  EXPECT_TRUE(COverlayStatic::LockAreas(0));
  EXPECT_FALSE(COverlayStatic::LockAreas(0));
  // The lock is shared between overlays, so leaving it held would get in the way of later tests.
  COverlayStatic::UnlockAreas();
}

TEST_F(Overlay, EveryOverlaySharesTheLockAndAChangeThatCannotTakeItIsDropped) {
  COverlayStatic other;
  Drag(overlay, {10, 10}, {60, 60});
  ASSERT_TRUE(COverlayStatic::LockAreas(0));
  // The other overlay has no records, so index 0 is already past its end.
  EXPECT_EQ(other.GetAreaAt(0), nullptr); // the other overlay's reader releases the one lock
  ASSERT_TRUE(COverlayStatic::LockAreas(0));

  QElapsedTimer waited;
  waited.start();
  // The test still holds the lock, so storing this area waits for it, gives up after at least 900
  // ms and drops the area.
  Drag(overlay, {100, 100}, {150, 150});
  EXPECT_GE(waited.elapsed(), 900);
  EXPECT_EQ(overlay->ClearAreas(), 0);
  // Released first, since InUse takes the lock to read.
  COverlayStatic::UnlockAreas();
  EXPECT_EQ(InUse(), std::vector<QRect>{QRect(10, 10, 50, 50)});
}

} // namespace
