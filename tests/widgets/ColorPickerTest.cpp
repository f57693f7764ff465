/*
 * Tests the colour button, the single colour cell and the drop-down picker that joins them,
 * largely by reading pixels from the images they draw. A click on a cell posts the cell's id to
 * its parent; the picker turns that into a colour, gives it to the button it was shown below and
 * hides. ShowBelow therefore has to come before the click, since it names the button that receives
 * the colour. A callback stands in for the colour dialog, so the custom colour test runs without a
 * user.
 */
#include "WidgetTestSupport.h"

#include "widgets/ColorBtn.h"
#include "widgets/ColorBtnDlg.h"
#include "widgets/ControlWindow.h"
#include "widgets/MapPinStatic.h"
#include "widgets/WidgetMessages.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red, while a QRgb has it in the
// third. Taking the parts out one by one avoids swapping red and blue.
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// 90 x 30: red, green and blue thirds.
QString ThreeThirds(const QTemporaryDir& dir) {
  // The constructor leaves the pixels unset, so the three fills together have to cover all 90
  // columns.
  QImage image(90, 30, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, 30, 30, Qt::red);
  p.fillRect(30, 0, 30, 30, Qt::green);
  p.fillRect(60, 0, 30, 30, Qt::blue);
  p.end();
  const QString path = dir.filePath("thirds.png");
  image.save(path);
  return path;
}

TEST(ColorBtn, ANewButtonShowsARedSwatchInASunkenFrameWithADropMark) {
  CColorBtn button;
  button.resize(60, 24);
  const QImage shot = button.DrawItem();
  SaveShot(shot.scaled(240, 96), "colorbtn");
  EXPECT_EQ(button.GetColor(), 0x0000FFu);
  // The swatch runs from (7, 7) to (53, 17), the far edges excluded.
  EXPECT_EQ(shot.pixelColor(7, 7), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(52, 16), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(6, 7), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(53, 10), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(30, 17), QColor(Qt::white));
  // The frames: light grey outside at the top left, the shadow inside.
  const QColor grey(0xB9, 0xB9, 0xB9),
      shadow = QColor(button.palette().color(QPalette::Shadow).rgb());
  // The inner frame lies 2 pixels further in with the two colours swapped: (0, 0) is grey but (2,
  // 2) shadow, and (59, 23) is shadow but (57, 21) grey.
  EXPECT_EQ(shot.pixelColor(0, 0), grey);
  EXPECT_EQ(shot.pixelColor(59, 23), shadow);
  EXPECT_EQ(shot.pixelColor(2, 2), shadow);
  EXPECT_EQ(shot.pixelColor(57, 21), grey);
  // The drop box from (51, 17) to (56, 20) and its triangle of 5, 3 and 1 pixels.
  EXPECT_EQ(shot.pixelColor(51, 17), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(shot.pixelColor(55, 17), QColor(0xF0, 0xF0, 0xF0));
  for (int x = 52; x <= 56; ++x)
    EXPECT_EQ(shot.pixelColor(x, 18), QColor(Qt::black)) << x;
  EXPECT_NE(shot.pixelColor(57, 18), QColor(Qt::black));
  for (int x = 53; x <= 55; ++x)
    EXPECT_EQ(shot.pixelColor(x, 19), QColor(Qt::black)) << x;
  EXPECT_EQ(shot.pixelColor(54, 20), QColor(Qt::black));
  EXPECT_NE(shot.pixelColor(55, 20), QColor(Qt::black));
}

TEST(ColorBtn, PictureModeShowsTheLeftThirdAndSetColorGoesBack) {
  QTemporaryDir dir;
  CColorBtn button;
  button.resize(60, 24);
  button.SetImage(ThreeThirds(dir));
  QImage shot = button.DrawItem();
  EXPECT_EQ(shot.pixelColor(8, 8), QColor(Qt::red));
  // This point is 44 pixels into a swatch 46 wide, so the whole picture squeezed in would show
  // blue here.
  EXPECT_EQ(shot.pixelColor(51, 15), QColor(Qt::red)) << "the left third stretched";
  button.SetColor(RGB(0, 0, 255));
  EXPECT_FALSE(button.IsPictureMode());
  // SetColor leaves picture mode but keeps the loaded picture.
  EXPECT_TRUE(button.HasPicture());
  EXPECT_EQ(button.DrawItem().pixelColor(30, 12), QColor(Qt::blue));
  // A file that cannot be loaded drops the earlier picture, and the swatch does not fall back to
  // the blue set above.
  button.SetImage(dir.filePath("missing.png"));
  EXPECT_FALSE(button.HasPicture());
  EXPECT_EQ(button.DrawItem().pixelColor(30, 12), QColor(Qt::white)) << "an empty swatch";
}

TEST(MapPinStatic, AReleaseOverTheCellPostsItsId) {
  RecordingParent parent;
  auto* cell = new CMapPinStatic("color", QRect(10, 10, 20, 16), &parent, 12);
  cell->SetColor(RGB(0, 128, 0));
  parent.show();
  QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(parent.Take(), (std::vector<Message>{{WM_MAPPIN_ICON_CLICKED, 12, 0}}));
  QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(5, 5));
  // The cell is 20 pixels wide, so x = 50 is outside it and the press counts for nothing.
  QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(50, 5));
  EXPECT_TRUE(parent.Take().empty()) << "released elsewhere";
  const QImage shot = cell->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(172, 168, 153));
  EXPECT_EQ(shot.pixelColor(10, 8), QColor(0, 128, 0));
}

// The picker is declared after the window because its initialiser takes the window's address; it
// is also destroyed before it.
class ColorPickerTest : public testing::Test {
protected:
  void SetUp() override {
    button = new CColorBtn(&window);
    button->setGeometry(20, 30, 60, 24);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QWidget window;
  CColorBtn* button = nullptr;
  CColorBtnDlg picker{&window};
};

TEST_F(ColorPickerTest, CellsFillTheGridAroundTheCustomColourBand) {
  ASSERT_EQ(picker.size(), QSize(168, 205));
  // The division drops a remainder: 185 / 7 gives 26, which leaves 3 pixels unused at the bottom.
  // Cell (4, 6) starts at (145, 105), and row 5 at 151, below the 20 pixel band that begins at
  // 130.
  const int cw = 168 / 7, ch = (205 - 20) / 7; // 24 and 26
  EXPECT_EQ(picker.GetCell(0, 0)->geometry(), QRect(1, 1, cw - 2, ch - 2));
  EXPECT_EQ(picker.GetCell(4, 6)->geometry(), QRect(1 + 6 * cw, 4 * ch + 1, cw - 2, ch - 2));
  EXPECT_EQ(picker.GetCell(5, 0)->geometry(), QRect(1, 5 * ch + 20 + 1, cw - 2, ch - 2));
  EXPECT_EQ(picker.GetCustomButton()->geometry(), QRect(0, 5 * ch, 168, 20));
  EXPECT_EQ(GetDlgCtrlID(picker.GetCustomButton()), CColorBtnDlg::kCustomColorId);
  EXPECT_EQ(picker.GetCell(2, 0)->GetColor(), RGB(255, 0, 0));
  EXPECT_EQ(picker.GetCell(5, 0)->GetColor(), RGB(255, 255, 255));
  EXPECT_EQ(picker.GetCell(6, 6)->GetColor(), RGB(0, 0, 0));
}

TEST_F(ColorPickerTest, AClickOnACellChoosesItsColourForTheButton) {
  QSignalSpy chosen(&picker, &CColorBtnDlg::ColorChosen);
  picker.ShowBelow(button);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  EXPECT_EQ(picker.pos(), button->mapToGlobal(QPoint(0, 24)));
  SaveShot(picker.grab().toImage(), "colorpicker");

  CMapPinStatic* cell = picker.GetCell(3, 4);
  QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(4, 4));
  // The cell's click is a posted message, so it has to be delivered before the picker's reaction
  // can be checked.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(picker.isVisible());
  EXPECT_EQ(picker.GetColor(), cell->GetColor());
  EXPECT_EQ(button->GetColor(), cell->GetColor());
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).value<COLORREF>(), cell->GetColor());
  EXPECT_EQ(button->DrawItem().pixelColor(30, 12), Colour(cell->GetColor()));
}

TEST_F(ColorPickerTest, TheCustomButtonTakesTheColourOfTheColourDialog) {
  // Captured by reference below, so the later reset changes what the same chooser returns.
  std::optional<COLORREF> answer = RGB(12, 34, 56);
  COLORREF asked = 0;
  picker.SetCustomColorChooser([&](COLORREF initial, QWidget*) {
    asked = initial;
    return answer;
  });
  picker.ShowBelow(button);
  QTest::mouseClick(picker.GetCustomButton(), Qt::LeftButton);
  EXPECT_EQ(asked, 0x0000FFu) << "starts at the current colour";
  EXPECT_EQ(button->GetColor(), RGB(12, 34, 56));
  EXPECT_FALSE(picker.isVisible());

  // An empty answer means cancelled: the button keeps its colour and the picker stays open for
  // another choice.
  answer.reset();
  picker.ShowBelow(button);
  QTest::mouseClick(picker.GetCustomButton(), Qt::LeftButton);
  EXPECT_EQ(button->GetColor(), RGB(12, 34, 56)) << "cancelled: nothing chosen";
  EXPECT_TRUE(picker.isVisible());
}

} // namespace
