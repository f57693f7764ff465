// The map toolbar: the zoom clamps, edit mode with its message, and the full-screen toggle,
// pressed with the mouse as the operator does.
#include "emap/MapToolDlg.h"
#include "device/tree/BoxAnswers.h"
#include "foundation/LanTable.h"
#include "support/LookCheck.h"
#include "support/TestPaths.h"
#include "widgets/SkinLayout.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

// Checks the level arithmetic of the zoom buttons as a plain function, then presses the buttons of
// a shown toolbar. The toolbar reaches the map only through hooks: it reads the level with
// ZoomLevel, keeps a new one with StoreZoomLevel, and asks for redraws, pin locking and the tree
// column with the other three. The fixture answers the first two from its own level field and logs
// each call of the others in a list, so the tests can compare which calls came and in what order.
TEST(MapToolZoom, StepsAndClamps) {
  using T = CMapToolDlg;
  // The flag says whether the map has to be redrawn for a new level. At the ends 1 and 10 the
  // level stays and the flag is false, as it is for a button that has nothing to do with zoom.
  // Real size goes to level 5, which is 100 percent, and auto size to level 3, which is 60
  // percent.
  const struct {
    UINT button;
    int level;
    MapZoomStep step;
  } cases[] = {
      {T::IDC_ZOOM_LOWER, 5, {4, true}},   {T::IDC_ZOOM_LOWER, 2, {1, true}},
      {T::IDC_ZOOM_LOWER, 1, {1, false}},  {T::IDC_ZOOM_RAISE, 5, {6, true}},
      {T::IDC_ZOOM_RAISE, 9, {10, true}},  {T::IDC_ZOOM_RAISE, 10, {10, false}},
      {T::IDC_REAL_SIZE, 9, {5, true}},    {T::IDC_AUTO_SIZE, 7, {3, true}},
      {T::IDC_FULL_SCREEN, 7, {7, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapToolZoom(c.button, c.level), c.step) << c.button << " at " << c.level;
}

class MapToolDlgTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    // Built only after the texts and the skin are set, since its tooltips and pictures come from
    // them.
    bar = std::make_unique<CMapToolDlg>();
    bar->resize(400, CMapToolDlg::kHeight);
    bar->ZoomLevel = [this] { return level; };
    bar->StoreZoomLevel = [this](int l) { level = l; };
    bar->SetZoom = [this](int l) { zooms << l; };
    bar->SetPinsMovable = [this](BOOL m) { movable << m; };
    bar->ShowTreeColumn = [this](BOOL s) { columns << s; };
    bar->show();
  }
  void TearDown() override { Skin::SetFolder(QString()); }
  void Press(UINT id) {
    QTest::mouseClick(&bar->Button(id), Qt::LeftButton, {}, bar->Button(id).rect().center());
  }

  std::unique_ptr<CMapToolDlg> bar;
  int level = 5;
  QList<int> zooms;
  QList<BOOL> movable;
  QList<BOOL> columns;
};

TEST_F(MapToolDlgTest, TheZoomButtonsWearTheSignOfTheirStep) {
  // Both buttons are drawn at the same size, so their pictures can be compared pixel by pixel; a
  // plus has more ink than a minus.
  const QImage lower = bar->Button(CMapToolDlg::IDC_ZOOM_LOWER).grab().toImage();
  const QImage raise = bar->Button(CMapToolDlg::IDC_ZOOM_RAISE).grab().toImage();
  ASSERT_EQ(lower.size(), raise.size());
  EXPECT_GT(look::ExtraInk(raise, lower), 0) << "the button that raises the level wears the +";
}

TEST_F(MapToolDlgTest, ZoomButtonsStopAtTheEndsWithoutARedraw) {
  // The first press goes from 2 to 1 and is logged; the second finds the level at its end.
  level = 2;
  Press(CMapToolDlg::IDC_ZOOM_LOWER);
  Press(CMapToolDlg::IDC_ZOOM_LOWER);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(zooms, QList<int>{1}) << "the press at level 1 redraws nothing";
  level = 9;
  Press(CMapToolDlg::IDC_ZOOM_RAISE);
  Press(CMapToolDlg::IDC_ZOOM_RAISE);
  Press(CMapToolDlg::IDC_REAL_SIZE);
  // Five presses give three entries: 1 from the first pair, 10 from the second, and 5 from real
  // size.
  EXPECT_EQ(zooms, QList<int>({1, 10, 5}));
  EXPECT_EQ(level, 5);
  // The auto size button is hidden, although the level function still answers for it.
  EXPECT_FALSE(bar->Button(CMapToolDlg::IDC_AUTO_SIZE).isVisible());
}

TEST_F(MapToolDlgTest, EditModeTogglesAndLeavingItAlwaysTellsSo) {
  BoxAnswers boxes;
  CPngButton& edit = bar->Button(CMapToolDlg::IDC_EDIT);
  EXPECT_EQ(edit.toolTip(), "Enter edit mode");
  Press(CMapToolDlg::IDC_EDIT);
  EXPECT_TRUE(bar->IsEditMode());
  EXPECT_TRUE(edit.GetChecked());
  EXPECT_EQ(edit.toolTip(), "Leave edit mode");
  EXPECT_TRUE(boxes.Take().isEmpty());
  const QImage picture = bar->grab().toImage();
  picture.save(QDir::tempPath() + "/vz-emap-toolbar.png");
  Press(CMapToolDlg::IDC_EDIT);
  EXPECT_FALSE(bar->IsEditMode());
  EXPECT_FALSE(edit.GetChecked());
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: Edit mode is off: the pins are locked."});
  // Enters edit mode a second time without the mouse, so that the quiet way out has something to
  // leave.
  bar->OnEditMode();
  bar->LeaveEditModeQuietly();
  EXPECT_TRUE(boxes.Take().isEmpty()) << "hiding the panel leaves edit mode silently";
  // Two rounds of locking and unlocking: the quiet way out skips the box but must still lock the
  // pins.
  EXPECT_EQ(movable, QList<BOOL>({TRUE, FALSE, TRUE, FALSE}));
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(69, 106, 187));
}

TEST_F(MapToolDlgTest, FullScreenHidesThenShowsTheTreeColumn) {
  // A level other than the starting 5 shows that the redraw uses the current level and does not
  // reset it.
  level = 7;
  Press(CMapToolDlg::IDC_FULL_SCREEN);
  Press(CMapToolDlg::IDC_FULL_SCREEN);
  EXPECT_EQ(columns, QList<BOOL>({FALSE, TRUE}));
  EXPECT_EQ(zooms, QList<int>({7, 7})) << "the picture is centred in the new width";
}
