// The shortcut bar's alarm button in each of the four languages: its caption stands clear of the
// bell, inside the button. Pictures: alarm_button_<table>.png in the working folder.
#include "foundation/LanTable.h"
#include "liveview/LiveBarRules.h"
#include "liveview/ShortcutsDlg.h"
#include "support/TestPaths.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

bool Light(QRgb pixel) { return qAlpha(pixel) > 128 && qGray(pixel) > 140; }

// The right edge of the bell: the last column of light ink in the left third of frame 0.
int BellRight(const QImage& strip, int frameWidth) {
  int right = -1;
  for (int x = 0; x < frameWidth / 3; ++x)
    for (int y = 0; y < strip.height(); ++y)
      if (Light(strip.pixel(x, y)))
        right = x;
  return right;
}

struct LanguageGuard {
  ~LanguageGuard() {
    CLanTable::Global() = CLanTable();
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(QString());
  }
};

} // namespace

TEST(ShortcutsBarRules, ACaptionBesideAnIconIsCentredInTheRoomRightOfIt) {
  struct Case {
    int buttonWidth, iconRight, text15; // the text's width at height 15
    int offsetX, height;
  };
  // Text widths shrink by 4 pixels a font step in this table.
  const Case cases[] = {
      {90, 20, 48, 10, 15}, // room 24..86: at x 31 instead of the centred 21
      {90, 20, 62, 10, 15}, // just fits: at x 24 instead of 14
      {90, 20, 66, 10, 14}, // one step smaller: 62 wide at x 24
      {90, 20, 90, 16, 11}, // never below 11: 74 wide, starts at x 24 and leaves the room
      {90, 0, 30, 0, 15},   // no icon: centred between the gaps, as the button centres it
  };
  for (const Case& c : cases) {
    const CAPTION_PLACE place = CaptionBesideIcon(c.buttonWidth, c.iconRight, 15,
                                                  [&](int h) { return c.text15 - 4 * (15 - h); });
    EXPECT_EQ(place.fontHeight, c.height) << c.text15;
    EXPECT_EQ(place.offsetX, c.offsetX) << c.text15;
  }
}

TEST(ShortcutsBar, TheAlarmCaptionNeverTouchesTheBellInAnyLanguage) {
  LanguageGuard guard;
  Skin::SetFolder(VZ_SKIN_DIR);
  const QImage strip(Skin::MainPath("alarm.png"));
  ASSERT_FALSE(strip.isNull());
  for (const char* table :
       {"LanTable-cn.xml", "LanTable-en.xml", "LanTable-ptg.xml", "LanTable-ru.xml"}) {
    CLanTable::Global() = CLanTable();
    ASSERT_TRUE(CLanTable::Global().Load(table));
    CShortcutsDlg bar;
    bar.resize(990, 40);
    bar.OnInitDialog();
    CPngButton* button = bar.Button(CShortcutsDlg::IDC_ALARM);
    ASSERT_EQ(button->Caption(), GetLanText(10915));
    const int bell = BellRight(strip, button->FrameWidth());
    ASSERT_GT(bell, 5) << "the bell is drawn";
    const QRect caption = button->CaptionRect();
    EXPECT_GE(caption.left(), bell + 3) << table << ": the caption starts clear of the bell";
    EXPECT_TRUE(button->rect().contains(caption)) << table << ": inside the button";
    // In the picture: between the bell and the letters only the face shows.
    const QImage shown = button->grab().toImage();
    EXPECT_TRUE(shown.save(QDir::current().absoluteFilePath(
        QString("alarm_button_%1.png").arg(QString(table).section('.', 0, 0)))));
    for (int x = bell + 1; x <= bell + 2; ++x)
      for (int y = 0; y < shown.height(); ++y)
        EXPECT_EQ(Light(shown.pixel(x, y)), Light(strip.pixel(x, y)))
            << table << " ink beside the bell at " << x << "," << y;
  }
}
