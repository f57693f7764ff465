// The bitmap tab strip: hit and hot rules, selection and its message, and what it paints.
#include "widgets/WidgetTestSupport.h"

#include "widgets/SkinLayout.h"
#include "widgets_aux/NumberedResources.h"
#include "widgets_aux/SkinTab.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests the strip at two levels: free functions that find a tab or place an icon from rectangles,
// and a live strip inside a parent that records its messages. Every face is one flat colour, so a
// single pixel tells which image was drawn for a tab. The fixture writes the faces to a temporary
// folder and loads them by path; one test registers them as numbered resources instead. Tests
// hover or click, then read the hot tab, the selection, the recorded messages or a grabbed
// picture.
const QColor kNormal(40, 90, 200), kHot(40, 190, 90), kSelected(210, 60, 50), kKey(255, 0, 255);
const QColor kBackground(30, 34, 40), kIcon(250, 220, 0);

// A tab face of one colour whose top-left corner is transparent, a pixel taller than its tab's
// overhang reaches.
QImage Face(QColor colour, QSize size) {
  // For a tab 30 high the image has 35 rows, 0 to 34. Row 33 is the last one drawn, so row 34
  // carries the face colour just to show that it is cut off.
  QImage image(size.width(), size.height() + CSkinTab::kImageOverhang + 1, QImage::Format_RGB32);
  image.fill(colour);
  // The temporary painter ends with this statement, so nothing is painting on the image when it is
  // returned.
  QPainter(&image).fillRect(0, 0, 6, 6, kKey);
  return image;
}

TEST(SkinTabRules, TheLowestIndexHoldingThePointWins) {
  // QRect built from two points includes both corners: (79, 29) is inside the first tab and y = 30
  // is below it. The last two tabs share x = 150 to 159, and a point on no tab gives -1.
  const std::vector<QRect> tabs = {QRect(QPoint(0, 0), QPoint(79, 29)),
                                   QRect(QPoint(80, 0), QPoint(159, 29)),
                                   QRect(QPoint(150, 0), QPoint(229, 29))};
  const struct {
    QPoint point;
    int tab;
  } cases[] = {{{0, 0}, 0},    {{79, 29}, 0},   {{80, 10}, 1},  {{155, 10}, 1}, // overlap
               {{160, 10}, 2}, {{240, 10}, -1}, {{40, 30}, -1}, {{-1, 5}, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(SkinTabAt(tabs, c.point), c.tab) << c.point.x() << "," << c.point.y();
}

TEST(SkinTabRules, IconsAreCentredOnTheTabsWidthFromTheStripsLeftEdge) {
  // An icon is 24 wide, so x is (80 - 24) / 2 = 28 and (30 - 24) / 2 = 3, without the tab's left
  // edge. The top does count: y is the tab's top plus 2, so 5 gives 7.
  const struct {
    QRect tab;
    QPoint icon;
  } cases[] = {{QRect(0, 0, 80, 30), {28, 2}},
               {QRect(80, 0, 80, 30), {28, 2}}, // not 108: measured from the strip
               {QRect(10, 5, 30, 24), {3, 7}}};
  for (const auto& c : cases)
    EXPECT_EQ(SkinTabIconPosition(c.tab), c.icon) << c.tab.x();
}

// Three tabs of 80 x 30 on a dark dialog, the last two overlapping by ten pixels.
class SkinTabStrip : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    parent.setAutoFillBackground(true);
    // Set before the strip exists, because the strip keeps the picture it took of what lies under
    // it.
    SetBackground(kBackground);
    parent.resize(320, 80);
    strip = new CSkinTab(&parent);
    strip->setGeometry(10, 10, 300, 40);
    // The count comes before rectangles and images, since calls with an index outside the count
    // are ignored.
    strip->SetTabCount(3);
    const int lefts[] = {0, 80, 150};
    for (int i = 0; i < 3; ++i) {
      strip->SetTabRect(i, lefts[i], 0, lefts[i] + 80, 30);
      strip->LoadTabBitmaps(i, Save("n", i, Face(kNormal, {80, 30})),
                            Save("h", i, Face(kHot, {80, 30})),
                            Save("s", i, Face(kSelected, {80, 30})));
    }
    // Larger than the 24 pixels an icon is drawn at, so the paint test can see the size being
    // applied.
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(kIcon);
    strip->SetTabIcon(0, Save("i", 0, icon));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Empties the record, so a test sees only messages from its own actions.
    parent.Take();
  }

  QString Save(const char* kind, int i, const QImage& image) {
    const QString path = dir.filePath(QStringLiteral("%1%2.bmp").arg(kind).arg(i));
    image.save(path);
    return path;
  }
  void SetBackground(QColor colour) {
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, colour);
    parent.setPalette(pal);
  }
  QImage Shot() { return strip->grab().toImage(); }
  void Click(QPoint p) { QTest::mouseClick(strip, Qt::LeftButton, {}, p); }
  void Leave() {
    // Sends the event straight to the strip, without depending on where the real pointer is.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(strip, &leave);
  }

  QTemporaryDir dir;
  RecordingParent parent;
  CSkinTab* strip = nullptr;
};

TEST_F(SkinTabStrip, HotFollowsTheMouseAndAGapKeepsTheLastTabHot) {
  EXPECT_EQ(strip->GetHotTab(), -1);
  HoverAt(strip, {40, 10});
  EXPECT_EQ(strip->GetHotTab(), 0);
  HoverAt(strip, {155, 10});
  EXPECT_EQ(strip->GetHotTab(), 1) << "the overlap belongs to the lower index";
  HoverAt(strip, {156, 12});
  EXPECT_EQ(strip->GetHotTab(), 1) << "moving within the overlap does not flip it";
  HoverAt(strip, {270, 10});
  EXPECT_EQ(strip->GetHotTab(), 1) << "a gap keeps the last tab hot";
  Leave();
  EXPECT_EQ(strip->GetHotTab(), -1);
}

TEST_F(SkinTabStrip, AClickSelectsAndTellsTheParentOnce) {
  // The steps build on each other: the second expects no message because the first has already
  // selected tab 2. The last number of a message is the index of the new tab.
  const struct {
    QPoint point;
    int selected;
    std::vector<Message> posted;
  } steps[] = {
      {{200, 10}, 2, {{WM_SKINTAB_SELCHANGE, 0, 2}}},
      {{210, 20}, 2, {}}, // the selected tab again
      {{270, 10}, 2, {}}, // a gap
      {{155, 10}, 1, {{WM_SKINTAB_SELCHANGE, 0, 1}}},
      {{10, 10}, 0, {{WM_SKINTAB_SELCHANGE, 0, 0}}},
  };
  for (const auto& step : steps) {
    Click(step.point);
    EXPECT_EQ(strip->GetSelectedTab(), step.selected) << step.point.x();
    EXPECT_EQ(parent.Take(), step.posted) << step.point.x();
  }
}

TEST_F(SkinTabStrip, PaintsHotSelectedAndNormalFacesOverWhatLayUnderIt) {
  // Tab 2 is selected and tab 0 hot, which leaves tab 1 normal, so one picture holds all three
  // faces. At x = 155 tab 2 is painted on top, although the mouse there would hit tab 1.
  Click({200, 10});
  HoverAt(strip, {40, 10});
  QImage shot = Shot();
  SaveShot(parent.grab().toImage(), "SkinTab");
  EXPECT_EQ(shot.pixelColor(60, 20), kHot);
  EXPECT_EQ(shot.pixelColor(120, 20), kNormal);
  EXPECT_EQ(shot.pixelColor(155, 20), kSelected) << "the selected tab lies on top";
  EXPECT_EQ(shot.pixelColor(82, 2), kBackground) << "magenta is transparent";
  EXPECT_EQ(shot.pixelColor(100, 33), kNormal) << "faces reach 4 pixels below their tab";
  EXPECT_EQ(shot.pixelColor(100, 34), kBackground);
  EXPECT_EQ(shot.pixelColor(28 + 12, 2 + 12), kIcon);
  EXPECT_EQ(shot.pixelColor(28 + 24, 2 + 12), kHot) << "icons are 24 pixels wide";

  // The picture under the strip was taken once: a new dialog colour does not show through.
  SetBackground(Qt::white);
  strip->update();
  shot = Shot();
  EXPECT_EQ(shot.pixelColor(82, 2), kBackground);
  EXPECT_EQ(shot.pixelColor(290, 38), kBackground);
}

TEST_F(SkinTabStrip, ANewCountDropsEveryImageAndBadIndexesAreIgnored) {
  // Index 2 was valid before this call and is the first one out of range after it. The pixel
  // checked below lies where tab 0 had its icon, so both face and icon must be gone.
  strip->SetTabCount(2);
  strip->SetTabRect(5, 0, 0, 10, 10);
  strip->SetTabBitmaps(-1, 1, 2, 3);
  strip->LoadTabBitmaps(2, "x", "y", "z");
  strip->SetTabIcon(7, "none");
  EXPECT_EQ(strip->GetTabCount(), 2);
  EXPECT_EQ(Shot().pixelColor(40, 15), kBackground);
}

TEST_F(SkinTabStrip, BitmapResourcesAreTakenByNumber) {
  RegisterImageResource(ResourceKind::Bitmap, 901, Face(kNormal, {80, 30}));
  RegisterImageResource(ResourceKind::Bitmap, 902, Face(kHot, {80, 30}));
  RegisterImageResource(ResourceKind::Bitmap, 903, Face(kSelected, {80, 30}));
  strip->SetTabBitmaps(2, 901, 902, 903);
  // Each state uses its own image: without a hot one the tab shows the background while hovered
  // and does not fall back to the normal face.
  strip->SetTabBitmaps(1, 901, 999, 903); // no hot image: nothing drawn while hot
  HoverAt(strip, {200, 10});
  QImage shot = Shot();
  EXPECT_EQ(shot.pixelColor(220, 20), kHot);
  HoverAt(strip, {100, 10});
  shot = Shot();
  EXPECT_EQ(shot.pixelColor(100, 20), kBackground);
  EXPECT_EQ(shot.pixelColor(200, 20), kNormal);
}

} // namespace
