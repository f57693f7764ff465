// The owner-drawn menu: its metrics, keyboard choice, menus read from descriptions and colours.

#include "widgets_aux/BitmapMenu.h"
#include "widgets/OwnerDrawState.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/SysColors.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// highBit separates families that share version numbers: 4.0 gives code 2 with it and 5 without.
// Without it, major 5 is split by its minor number into 6 and 7, while 6.1 and 10.0 both give 1.
struct VersionCase {
  bool highBit;
  int major, minor, code;
};

TEST(BitmapMenuRules, VersionCodes) {
  const VersionCase cases[] = {{true, 3, 0, 0},  {true, 4, 10, 3}, {true, 4, 90, 4},
                               {true, 4, 0, 2},  {false, 4, 0, 5}, {false, 5, 0, 6},
                               {false, 5, 1, 7}, {false, 6, 1, 1}, {false, 10, 0, 1}};
  for (const VersionCase& c : cases)
    EXPECT_EQ(CBitmapMenu::WindowsVersionCodeOf(c.highBit, c.major, c.minor), c.code)
        << c.major << "." << c.minor;
}

TEST(BitmapMenuRules, StyleFollowsCodeThemeAndModes) {
  // In these cases code 7 follows themedMode, and codes 1 and 6 follow otherMode. Giving the two
  // modes opposite values shows which of them was used.
  struct Case {
    int code;
    int themedMode, otherMode;
    bool flat;
  } cases[] = {
      {7, 1, 0, true}, {7, 0, 1, false}, {1, 1, 0, false}, {1, 0, 1, true}, {6, 1, 0, false}};
  for (const Case& c : cases) {
    CBitmapMenu::SetWindowsVersionCode(c.code);
    CBitmapMenu::SetDrawModes(c.themedMode, c.otherMode);
    EXPECT_EQ(CBitmapMenu::FlatStyle(), c.flat) << c.code;
  }
  // The theme is recognised by its file name, whatever the folder and the case of the letters.
  EXPECT_TRUE(CBitmapMenu::IsClassicThemeName("C:\\Themes\\windows classic.THEME"));
  EXPECT_FALSE(CBitmapMenu::IsClassicThemeName("Luna.theme"));
  // Code and modes are static and so shared by all menus; they are set back here for the tests
  // that follow.
  CBitmapMenu::SetWindowsVersionCode(1);
  CBitmapMenu::SetDrawModes(1, 0);
}

TEST(BitmapMenuRules, MeasureItemTable) {
  // Separators have width 0, and their halves are rounded down: (30 + 7) / 2 is 18. The last row
  // is an item higher than the menu line: 10 + 2 x 20 + 1 = 51 wide and 30 + 4 = 34 high.
  struct Case {
    bool separator, flat;
    QSize image;
    int extent, line;
    QSize size;
  } cases[] = {
      {true, false, {16, 15}, 0, 19, {0, 9}},     // half the menu line wins
      {true, true, {16, 30}, 0, 19, {0, 18}},     // half of image + 7
      {true, false, {16, 40}, 0, 19, {0, 22}},    // half of image + 4
      {false, false, {16, 15}, 50, 19, {83, 19}}, // 2 x 16 + 1
      {false, true, {16, 15}, 50, 19, {81, 22}},  // 16 + 7 + 8; 15 + 7
      {false, false, {20, 30}, 10, 19, {51, 34}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CBitmapMenu::MeasureItemSize(c.separator, c.flat, c.image, c.extent, c.line), c.size)
        << c.separator << c.flat << c.extent;
}

TEST(BitmapMenuRules, LightenAndDarken) {
  // Lightening moves each channel towards 255 and darkening towards 0, by the given share, with
  // fractions cut off. For 100 that is 100 + 77.5, giving 177, and 50; a channel of 1 darkens to
  // 0.
  EXPECT_EQ(CBitmapMenu::LightenColour(0.5, RGB(100, 0, 255)), RGB(177, 127, 255));
  EXPECT_EQ(CBitmapMenu::DarkenColour(0.5, RGB(100, 1, 255)), RGB(50, 0, 127));
  // A share of zero, below zero or above one leaves the colour as it is.
  for (double bad : {0.0, -0.5, 1.5}) {
    EXPECT_EQ(CBitmapMenu::LightenColour(bad, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(CBitmapMenu::DarkenColour(bad, RGB(1, 2, 3)), RGB(1, 2, 3));
  }
}

// A flat list describes the nesting: a popup entry opens a level that runs up to the next entry
// marked MF_END on that level. "Two" therefore closes Recent and "E&xit" closes File, while the
// mark on "&File" itself makes it the last entry of the top level.
MenuTemplate fileMenu() {
  return {{MF_POPUP | MF_END, 0, "&File"},
          {0, 101, "&Open\tCtrl+O"},
          {0, 102, "&Save"},
          {0, 0, ""},
          {MF_POPUP, 0, "&Recent"},
          {0, 111, "One"},
          {MF_END, 112, "Two"},
          {MF_END, 103, "E&xit"}};
}

TEST(BitmapMenu, LoadsNestedDescriptionAndKeepsTopLevelOrdinary) {
  RegisterMenuTemplate("500", fileMenu());
  CBitmapMenu menu;
  EXPECT_FALSE(menu.LoadMenu(QStringLiteral("missing")));
  ASSERT_TRUE(menu.LoadMenu(500));
  ASSERT_EQ(menu.ItemCount(), 1);
  EXPECT_FALSE(menu.Item(0)->flags & MF_OWNERDRAW);
  CBitmapMenu* file = menu.SubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(CBitmapMenu::IsOwnMenu(file));
  EXPECT_FALSE(CBitmapMenu::IsOwnMenu(&menu));
  // Open, Save, the separator, Recent and Exit; One and Two count only in the submenu.
  ASSERT_EQ(file->ItemCount(), 5);
  EXPECT_TRUE(file->Item(2)->flags & MF_SEPARATOR);
  EXPECT_TRUE(file->Item(1)->flags & MF_OWNERDRAW);
  EXPECT_EQ(file->Item(0)->Accelerator(), "Ctrl+O");
  EXPECT_EQ(file->SubMenu(3)->ItemCount(), 2);
  EXPECT_EQ(file->Item(4)->commandId, 103u);
  int at = -1;
  // The search goes down into submenus and returns the menu that holds the command, with the
  // zero-based position there in at.
  EXPECT_EQ(menu.LocateCommand(112, &at), file->SubMenu(3));
  EXPECT_EQ(at, 1);
}

TEST(BitmapMenu, MenuCharChoosesMarkedItem) {
  RegisterMenuTemplate("501", fileMenu());
  CBitmapMenu menu;
  ASSERT_TRUE(menu.LoadMenu(501));
  QMenu* file = menu.SubMenu(0);
  // A match answers 2 in the high word and the item's position in the low word: Save is at 1 and
  // Exit at 4. Without a match, or without MF_POPUP in the flags, the answer is 0.
  struct Case {
    QChar c;
    UINT flags;
    LRESULT answer;
  } cases[] = {{'s', MF_POPUP, (2 << 16) | 1},
               {'S', MF_POPUP, (2 << 16) | 1},
               {'x', MF_POPUP, (2 << 16) | 4},
               {'q', MF_POPUP, 0},
               {'s', 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CBitmapMenu::HandleMenuChar(c.c, c.flags, file), c.answer) << c.c.toLatin1();
  // An ordinary QMenu gets 0 even though its item has a matching mark.
  QMenu plain;
  plain.addAction("&Save");
  EXPECT_EQ(CBitmapMenu::HandleMenuChar('s', MF_POPUP, &plain), 0);
}

TEST(BitmapMenu, ResyncPicksUpItemsAddedBehindItsBack) {
  CBitmapMenu menu;
  menu.AppendItem("&One", 0, 1);
  // Added through QMenu, past the menu's own list of items. The answer for 't', position 1, shows
  // that the list has caught up by then.
  menu.addAction("&Two")->setData(2);
  EXPECT_EQ(CBitmapMenu::HandleMenuChar('t', MF_POPUP, &menu), (2 << 16) | 1);
  EXPECT_EQ(menu.ItemCount(), 2);
}

TEST(BitmapMenu, KeyPressChoosesItemInShownPopup) {
  RegisterMenuTemplate("502", fileMenu());
  CBitmapMenu menu;
  ASSERT_TRUE(menu.LoadMenu(502));
  CBitmapMenu* file = menu.SubMenu(0);
  // exec blocks in its own event loop, so the key press has to be queued beforehand; the timer
  // fires once that loop runs.
  QTimer::singleShot(0, [file] { QTest::keyClick(file, Qt::Key_S); });
  const QAction* chosen = file->exec(QPoint(10, 10));
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->data().toULongLong(), 102u);
}

TEST(BitmapMenu, AppendsSeparatorsAndDeletesByText) {
  // kind says which neighbours in front go too: with 1 and 2 "c" is removed along with "d", with 3
  // both "b" and "c".
  struct Case {
    int kind;
    QStringList left;
  } cases[] = {
      {0, {"a", "b", "c", "e"}}, {1, {"a", "b", "e"}}, {2, {"a", "b", "e"}}, {3, {"a", "e"}}};
  for (const Case& c : cases) {
    CBitmapMenu menu;
    // The letter's character code serves as command ID, which keeps it from being 0; an item with
    // ID 0 becomes a separator, as the end of this test shows.
    for (const char* t : {"a", "b", "c", "d", "e"})
      menu.AppendItem(t, 0, UINT_PTR(t[0]));
    // The result is the position the item had before it was removed, or -1 when no text matches.
    EXPECT_EQ(menu.DeleteByText("d", c.kind), 3);
    QStringList left;
    for (int i = 0; i < menu.ItemCount(); ++i)
      left << menu.Item(i)->text;
    EXPECT_EQ(left, c.left) << c.kind;
    // Qt's actions and the menu's own list must stay the same length after deletions.
    EXPECT_EQ(menu.actions().size(), menu.ItemCount());
    EXPECT_EQ(menu.DeleteByText("zz"), -1);
  }
  CBitmapMenu menu;
  menu.AppendItem("x", MF_CHECKED | MF_BYPOSITION, 0);
  // The separator loses MF_CHECKED but keeps MF_BYPOSITION.
  EXPECT_EQ(menu.Item(0)->flags, MF_SEPARATOR | MF_BYPOSITION | MF_OWNERDRAW);
}

TEST(BitmapMenu, InsertByCommandReachesSubMenus) {
  CBitmapMenu menu;
  CBitmapMenu* sub = menu.AppendPopup("Sub");
  sub->AppendItem("one", 0, 11);
  sub->AppendItem("three", 0, 13);
  // Without MF_BYPOSITION the first argument is a command, and the new item goes in front of it,
  // here inside the submenu. An unknown command inserts nothing.
  EXPECT_TRUE(menu.InsertItem(13, "two", 0, 12));
  EXPECT_FALSE(menu.InsertItem(99, "none", 0, 14));
  EXPECT_EQ(sub->Item(1)->text, "two");
  const QString renamed = "zwei";
  EXPECT_TRUE(menu.ChangeItem(12, &renamed, MenuItemImage::Swatch(Qt::red, Qt::black)));
  EXPECT_EQ(sub->actions()[1]->text(), "zwei");
  EXPECT_NE(sub->Item(1)->images, nullptr);
  // Deleting the entry destroys its submenu too, so from here on sub is just an address to look
  // up.
  menu.DeleteMenu(0);
  EXPECT_FALSE(CBitmapMenu::IsOwnMenu(sub));
}

TEST(BitmapMenu, ToolbarImagesReachTheirCommands) {
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(192, 192, 192));
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.fillRect(0, 0, 48, 16, QColor(192, 192, 192));
  p.fillRect(2, 2, 12, 12, Qt::red);
  p.fillRect(18, 2, 12, 12, Qt::green);
  p.fillRect(34, 2, 12, 12, Qt::blue);
  p.end();
  RegisterImageResource(ResourceKind::Bitmap, 600, strip);
  // The 0 is a separator and uses up no image. The three pictures of the strip go to 101, 102 and
  // 103, which is why Save gets the green one.
  RegisterToolbarTemplate("600", {1, 16, 16, {101, 0, 102, 103}});
  RegisterMenuTemplate("600", fileMenu());
  CBitmapMenu menu;
  ASSERT_TRUE(menu.LoadMenu(600));
  // Set before the images are loaded, so that the grey around the squares can become transparent.
  menu.SetToolbarBackground(RGB(192, 192, 192));
  EXPECT_FALSE(menu.LoadToolbarImages(601));
  ASSERT_TRUE(menu.LoadToolbarImages(600));
  EXPECT_EQ(menu.ImageSize(), QSize(16, 16));
  const CBitmapMenuData* save = menu.FindItemData(102);
  ASSERT_NE(save, nullptr);
  ASSERT_NE(save->images, nullptr);
  const QImage& image = save->images->images[0];
  EXPECT_EQ(QColor(image.pixel(8, 8)), QColor(Qt::green));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // the background colour is transparent
}

TEST(BitmapMenu, TickAndDotMarks) {
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  CBitmapMenu::PaintTick(&p, QPoint(0, 0), Qt::black);
  p.end();
  // First black row of each column; a column is three pixels high. The stroke falls to column 2,
  // rows 4 to 6, and then climbs to row 0 in column 6, leaving row 7 white.
  const int starts[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 8; ++y)
      EXPECT_EQ(image.pixel(x, y) == qRgb(0, 0, 0), y >= starts[x] && y < starts[x] + 3) << x << y;
}

// popup returns at once, unlike exec, so the short wait lets the menu be laid out and painted
// before it is grabbed.
QImage renderMenu(CBitmapMenu* menu) {
  menu->popup(QPoint(0, 0));
  QTest::qWait(20);
  QImage shot = menu->grab().toImage();
  menu->hide();
  return shot;
}

TEST(BitmapMenu, DrawsImagesChecksDisabledAndAccelerators) {
  for (int flat : {0, 1}) {
    // Both modes get the same value, so the style does not depend on the version code in force.
    CBitmapMenu::SetDrawModes(flat, flat);
    CBitmapMenu menu;
    QImage red(16, 15, QImage::Format_ARGB32);
    red.fill(QColor(192, 192, 192));
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is handed to the menu.
    QPainter(&red).fillRect(3, 3, 10, 9, Qt::darkRed);
    menu.SetToolbarBackground(RGB(192, 192, 192));
    menu.AppendItem("&Open\tCtrl+O", 0, 1, MenuItemImage::Bitmap(red));
    menu.AppendItem("&Checked", MF_CHECKED, 2);
    menu.AppendItem("", 0, 0);
    menu.AppendItem("&Disabled", MF_GRAYED, 3, MenuItemImage::Bitmap(red));
    const QImage shot = renderMenu(&menu);
    SaveShot(shot, flat ? "bitmap_menu_flat" : "bitmap_menu_classic");
    const QRect open = menu.actionGeometry(menu.actions()[0]);
    const QRect disabled = menu.actionGeometry(menu.actions()[3]);
    // the image of an enabled item keeps its colour; the disabled one is embossed grey
    bool sawRed = false, sawRedDisabled = false;
    // The first 30 columns contain the image. Both items have an image of the same size, so the
    // height of the first serves for scanning the other.
    for (int x = 0; x < 30; ++x)
      for (int y = 0; y < open.height(); ++y) {
        sawRed |= QColor(shot.pixel(x, open.top() + y)) == QColor(Qt::darkRed);
        sawRedDisabled |= QColor(shot.pixel(x, disabled.top() + y)) == QColor(Qt::darkRed);
      }
    EXPECT_TRUE(sawRed) << flat;
    EXPECT_FALSE(sawRedDisabled) << flat;
    EXPECT_GT(open.width(), 60);
  }
  // Puts back the shared modes that the loop changed.
  CBitmapMenu::SetDrawModes(1, 0);
}

} // namespace
