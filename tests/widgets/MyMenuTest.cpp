// The owner-drawn menu: item sizes, how one item is drawn in each state, a real choice by mouse
// and keys, and a picture of an open menu (my_menu.png in the test's working folder).
#include "SkinFixture.h"

#include "support/TestPaths.h"
#include "widgets/ColorRef.h"
#include "widgets/MyMenu.h"
#include "widgets/OwnerDrawState.h"

#include "platform/WindowMessages.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace {

QColor colour(COLORREF c) { return ColorRefToQColor(c); }

// Flat colours for the two skin images, so that a single pixel tells whether the strip or the
// check mark was drawn there.
const QColor kStrip(10, 200, 10), kCheck(250, 250, 0);

QImage solidRgb(QSize size, QColor c) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

// One item drawn alone, as the menu draws it into its place.
QImage drawn(const CMyMenu& menu, const MenuItemData& data, UINT state, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // Magenta marks what DrawItem leaves unpainted: a place it skips fails the comparison with the
  // background colour instead of passing by chance.
  image.fill(Qt::magenta);
  QPainter painter(&image);
  menu.DrawItem(&painter, QRect(QPoint(0, 0), size), &data, state);
  return image;
}

// The leftmost column in which a pixel has the colour, -1 when none has.
int firstColumnOf(const QImage& image, QColor c) {
  // Columns are the outer loop, so the first hit is the leftmost one whatever its row. The match
  // is exact: a blended pixel at the edge of a letter does not count.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == c)
        return x;
  return -1;
}

bool anyPixelOf(const QImage& image, QColor c) { return firstColumnOf(image, c) >= 0; }

// The leftmost column from x on with a pixel of any other colour than the background: where the
// text's ink starts.
int firstInk(const QImage& image, int x, QColor background) {
  // Callers start x behind the strip, since the strip's own colour differs from the background and
  // would be taken for ink.
  for (; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) != background)
        return x;
  return -1;
}

// An owner window for TrackPopupMenu that keeps the wParam of each WM_COMMAND, in order of
// arrival. Other messages are dropped, so the list shows just which commands the menu reported.
struct CommandSink : MessageTarget {
  QList<WPARAM> commands;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_COMMAND)
      commands.append(wParam);
    return 0;
  }
};

} // namespace

TEST(MyMenuItems, ItemsMeasureByKind) {
  EXPECT_EQ(MenuItemSize(kMenuItemNormal, 130, 20), QSize(130, 20));
  // A separator keeps the width but replaces the height, 25 here, by 4. A hidden item measures
  // nothing in both directions.
  EXPECT_EQ(MenuItemSize(kMenuItemSeparator, 120, 25), QSize(120, 4));
  EXPECT_EQ(MenuItemSize(kMenuItemHidden, 120, 25), QSize(0, 0));
  const CMyMenu menu(QImage(), 150, 21);
  MenuItemData separator("", kMenuItemSeparator);
  EXPECT_EQ(menu.MeasureItem(&separator), QSize(150, 4));
  // An item without data measures like a normal one, at the menu's own 150 by 21.
  EXPECT_EQ(menu.MeasureItem(nullptr), QSize(150, 21));
}

// Puts a strip 20 pixels wide and a check mark of 14 by 14 into the skin before each test body
// creates its menu. The pixel positions in the tests below follow from these two sizes.
class MyMenuTest : public OwnSkin {
protected:
  void SetUp() override {
    OwnSkin::SetUp();
    solidRgb({20, 25}, kStrip).save(mainPath("MenuBK.bmp"));
    solidRgb({14, 14}, kCheck).save(mainPath("MenuCheck.bmp"));
  }
};

TEST_F(MyMenuTest, ANormalItemDrawsItsTextBehindTheStripInWhite) {
  const CMyMenu menu(120, 20);
  ASSERT_EQ(menu.Background().width(), 20);
  const QImage item = drawn(menu, {"Wide", kMenuItemNormal}, 0, {120, 20});
  EXPECT_EQ(item.pixelColor(0, 0), kStrip);
  EXPECT_EQ(item.pixelColor(19, 19), kStrip);
  EXPECT_EQ(item.pixelColor(20, 0), colour(MenuColor::Background));
  EXPECT_EQ(item.pixelColor(119, 19), colour(MenuColor::Background));
  // A bar is a single upright stroke, so its first inked column lies close to where the text was
  // placed. With the strip's 20 pixels the text begins at 20 + 1 + 12 = 33; up to 2 more are
  // allowed for the blank edge a font leaves before the stroke.
  const QImage text = drawn(menu, {"|", kMenuItemNormal}, 0, {120, 20});
  const int textStart = firstInk(text, 20, colour(MenuColor::Background));
  EXPECT_GE(textStart, 20 + 1 + 12);
  EXPECT_LE(textStart, 20 + 1 + 12 + 2) << "the text starts 13 pixels behind the strip";
  EXPECT_TRUE(anyPixelOf(item, Qt::white));
  EXPECT_FALSE(anyPixelOf(item, colour(MenuColor::SelectionFill)));
}

TEST_F(MyMenuTest, TheSelectedItemIsBoxedWithBlackText) {
  const CMyMenu menu(120, 20);
  const QImage item = drawn(menu, {"Wide", kMenuItemNormal}, ODS_SELECTED, {120, 20});
  // The area behind the strip runs from column 20 to 119 and from row 0 to 19. The box lies 1
  // inside it, so its frame has corners at (21, 1) and (118, 18), and the fill starts one pixel
  // further in, at (22, 2).
  EXPECT_EQ(item.pixelColor(21, 1), colour(MenuColor::SelectionFrame));
  EXPECT_EQ(item.pixelColor(118, 18), colour(MenuColor::SelectionFrame));
  EXPECT_EQ(item.pixelColor(22, 2), colour(MenuColor::SelectionFill));
  EXPECT_EQ(item.pixelColor(20, 0), colour(MenuColor::Background)) << "the box lies 1 inside";
  EXPECT_TRUE(anyPixelOf(item, Qt::black));
  EXPECT_FALSE(anyPixelOf(item, Qt::white));
}

TEST_F(MyMenuTest, AGrayedItemIsGreyAndNeverBoxed) {
  const CMyMenu menu(120, 20);
  // Two of the three states also carry the selected bit, because the mouse or the keys may rest on
  // such an item. Grayed or disabled must win over selected: neither the fill nor the black text
  // of a selection may appear.
  for (UINT state :
       {UINT(ODS_GRAYED), UINT(ODS_GRAYED | ODS_SELECTED), UINT(ODS_DISABLED | ODS_SELECTED)}) {
    const QImage item = drawn(menu, {"Wide", kMenuItemNormal}, state, {120, 20});
    EXPECT_TRUE(anyPixelOf(item, colour(MenuColor::DisabledText))) << state;
    EXPECT_FALSE(anyPixelOf(item, colour(MenuColor::SelectionFill))) << state;
    EXPECT_FALSE(anyPixelOf(item, Qt::black)) << state;
  }
}

TEST_F(MyMenuTest, SeparatorsAndCheckMarks) {
  const CMyMenu menu(120, 20);
  // The selected state is passed on purpose: a separator must ignore it and draw just its line.
  // The line covers columns 21 to 118, leaving 1 pixel free at either end of the area behind the
  // strip.
  const QImage separator = drawn(menu, {"", kMenuItemSeparator}, ODS_SELECTED, {120, 4});
  EXPECT_EQ(separator.pixelColor(21, 2), colour(MenuColor::Separator)) << "at (1 + 3) / 2";
  EXPECT_EQ(separator.pixelColor(118, 2), colour(MenuColor::Separator));
  EXPECT_EQ(separator.pixelColor(119, 2), colour(MenuColor::Background));
  EXPECT_EQ(separator.pixelColor(21, 1), colour(MenuColor::Background));
  EXPECT_FALSE(anyPixelOf(separator, colour(MenuColor::SelectionFill)));

  const QImage checkedSeparator = drawn(menu, {"", kMenuItemSeparator}, ODS_CHECKED, {120, 4});
  // The mark is placed at (2, 2) whatever the item's height, so in a separator 4 pixels high just
  // its rows 2 and 3 are visible.
  EXPECT_EQ(checkedSeparator.pixelColor(2, 2), kCheck) << "the mark shows on a separator too";
  EXPECT_EQ(checkedSeparator.pixelColor(1, 2), kStrip);

  const QImage checked = drawn(menu, {"Wide", kMenuItemNormal}, ODS_CHECKED, {120, 20});
  EXPECT_EQ(checked.pixelColor(2, 2), kCheck);
  // The mark is 14 pixels wide and high, so from (2, 2) it ends at 2 + 14 - 1 = 15, and at (16,
  // 16) the strip shows again.
  EXPECT_EQ(checked.pixelColor(15, 15), kCheck);
  EXPECT_EQ(checked.pixelColor(16, 16), kStrip);
}

// Derives from OwnSkin directly and not from MyMenuTest, so the two image files are not written
// before its tests.
class MyMenuWithoutSkin : public OwnSkin {};

TEST_F(MyMenuWithoutSkin, MissingImagesLeaveThePlainColour) {
  const CMyMenu menu(120, 20);
  EXPECT_TRUE(menu.Background().isNull());
  EXPECT_TRUE(menu.CheckMark().isNull());
  const QImage item = drawn(menu, {"Wide", kMenuItemNormal}, ODS_CHECKED, {120, 20});
  EXPECT_EQ(item.pixelColor(2, 2), colour(MenuColor::Background));
  const QImage text = drawn(menu, {"|", kMenuItemNormal}, 0, {120, 20});
  const int textStart = firstInk(text, 0, colour(MenuColor::Background));
  // Without an image the strip counts as 0 wide, so the text moves left to 0 + 1 + 12 = 13, with
  // the same allowance of 2 for the font.
  EXPECT_GE(textStart, 13);
  EXPECT_LE(textStart, 15);
}

// A menu with one entry of each kind and state: normal, separator, hidden, checked and grayed. The
// menu is handed pointers into items_, so the list must be filled before the first AppendMenu and
// not grow afterwards, as that could move its elements.
class MyMenuOpen : public MyMenuTest {
protected:
  void SetUp() override {
    MyMenuTest::SetUp();
    items_ = {{"Open video", kMenuItemNormal},  {"", kMenuItemSeparator},
              {"Never shown", kMenuItemHidden}, {"Record", kMenuItemNormal},
              {"Delete", kMenuItemNormal},      {"Properties", kMenuItemNormal}};
    menu_ = std::make_unique<CMyMenu>(120, 20);
    menu_->AppendMenu(MF_OWNERDRAW, 101, &items_[0]);
    // The separator has the id 0 and so cannot be looked up by a command id; the tests reach it by
    // its position in actions().
    menu_->AppendMenu(MF_OWNERDRAW, 0, &items_[1]);
    menu_->AppendMenu(MF_OWNERDRAW, 102, &items_[2]);
    menu_->AppendMenu(MF_OWNERDRAW | MF_CHECKED, 103, &items_[3]);
    menu_->AppendMenu(MF_OWNERDRAW | MF_GRAYED, 104, &items_[4]);
    menu_->AppendMenu(MF_OWNERDRAW, 105, &items_[5]);
  }
  QRect itemRect(UINT id) { return menu_->actionGeometry(menu_->ItemAction(id)); }

  // Declared before menu_, so it is destroyed after it: the item data outlives the menu that was
  // given pointers to it.
  QList<MenuItemData> items_;
  std::unique_ptr<CMyMenu> menu_;
};

TEST_F(MyMenuOpen, ItemsTileTheMenuByTheirMeasures) {
  menu_->popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu_.get()));
  EXPECT_EQ(itemRect(101), QRect(0, 0, 120, 20));
  EXPECT_EQ(menu_->actionGeometry(menu_->actions()[1]), QRect(0, 20, 120, 4));
  EXPECT_FALSE(menu_->ItemAction(102)->isVisible()) << "a hidden item takes no space";
  // The entries stack by their measured heights: 20 for the first and 4 for the separator put 103
  // at 24, since the hidden one adds 0. Then 104 stands at 44 and 105 at 64, and the menu ends at
  // 84.
  EXPECT_EQ(itemRect(103), QRect(0, 24, 120, 20));
  EXPECT_EQ(itemRect(105), QRect(0, 64, 120, 20));
  EXPECT_EQ(menu_->size(), QSize(120, 84));
  menu_->close();
}

// A text longer than the width asked for widens every item: nothing is cut ("Enter edit mode").
TEST_F(MyMenuOpen, ALongTextWidensTheItems) {
  MenuItemData longer("Enter edit mode of the map, a long text", kMenuItemNormal);
  CMyMenu menu(90, 20);
  menu.AppendMenu(MF_OWNERDRAW, 201, &items_[0]);
  menu.AppendMenu(MF_OWNERDRAW, 202, &longer);
  menu.popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  const int needed = menu.fontMetrics().horizontalAdvance(longer.text);
  // The short item is measured here, not the long one: the widest text sets one width for the
  // whole menu. It must exceed the bare text because the strip and the indent take room as well.
  const QRect item = menu.actionGeometry(menu.ItemAction(201));
  EXPECT_GT(item.width(), needed);
  EXPECT_EQ(menu.actionGeometry(menu.ItemAction(202)).width(), item.width());
  menu.close();
}

TEST_F(MyMenuOpen, HoveringSelectsAnItemButNotAGrayedOne) {
  menu_->popup(QPoint(100, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu_.get()));
  QTest::mouseMove(menu_.get(), itemRect(105).center());
  QImage picture = menu_->grab().toImage();
  // Item 105 starts at row 64, so (22, 66) is 2 below its top and 2 behind the strip, the first
  // pixel inside the selection frame. In the same way (2, 26) is the corner of the mark in item
  // 103, which starts at 24.
  EXPECT_EQ(picture.pixelColor(22, 66), colour(MenuColor::SelectionFill));
  EXPECT_EQ(picture.pixelColor(2, 26), kCheck) << "the checked item";

  QTest::mouseMove(menu_.get(), itemRect(104).center());
  picture = menu_->grab().toImage();
  // Just the grayed item's rectangle is cut out, so that a selection drawn elsewhere in the menu
  // cannot affect the result.
  const QImage grayed = picture.copy(itemRect(104));
  EXPECT_FALSE(anyPixelOf(grayed, colour(MenuColor::SelectionFill)));
  EXPECT_TRUE(anyPixelOf(grayed, colour(MenuColor::DisabledText)));
  menu_->close();
}

TEST_F(MyMenuOpen, TrackingReturnsTheChosenCommandAndTellsTheOwner) {
  CommandSink owner;
  // TrackPopupMenu does not return until the menu closes, so the click has to be queued first. The
  // timer fires inside the menu's own event loop, when the menu is open and its items have their
  // places.
  QTimer::singleShot(
      0, [this] { QTest::mouseClick(menu_.get(), Qt::LeftButton, {}, itemRect(103).center()); });
  EXPECT_EQ(menu_->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 100, 100, owner.GetSafeHwnd()),
            103u);
  EXPECT_EQ(owner.commands, QList<WPARAM>{103});

  // Keys: down from the top skips the separator, the hidden and the grayed items.
  QTimer::singleShot(0, [this] {
    // The first Down selects 101, the second 103 and the third 105, which Return then chooses.
    for (int i = 0; i < 3; ++i)
      QTest::keyClick(menu_.get(), Qt::Key_Down);
    QTest::keyClick(menu_.get(), Qt::Key_Return);
  });
  EXPECT_EQ(menu_->TrackPopupMenu(TPM_RETURNCMD, 100, 100, owner.GetSafeHwnd()), 105u);
  EXPECT_EQ(owner.commands.size(), 1) << "TPM_RETURNCMD only returns it";

  QTimer::singleShot(0, [this] {
    // A click on a grayed item chooses nothing and leaves the menu open, so Escape is needed to
    // end the call. It then returns 0, and the owner's list keeps the one command from the first
    // click.
    QTest::mouseClick(menu_.get(), Qt::LeftButton, {}, itemRect(104).center());
    QTest::keyClick(menu_.get(), Qt::Key_Escape);
  });
  EXPECT_EQ(menu_->TrackPopupMenu(0, 100, 100, owner.GetSafeHwnd()), 0u);
  EXPECT_EQ(owner.commands.size(), 1);
}

TEST(MyMenuPicture, AnOpenDeviceMenuInTheGeneratedSkin) {
  Skin::SetFolder(VZ_SKIN_DIR);
  QList<MenuItemData> items = {{"Open all channels", kMenuItemNormal},
                               {"Close all channels", kMenuItemNormal},
                               {"", kMenuItemSeparator},
                               {"Start recording", kMenuItemNormal},
                               {"Snapshot", kMenuItemNormal},
                               {"", kMenuItemSeparator},
                               {"Remote configuration", kMenuItemNormal},
                               {"Delete device", kMenuItemNormal},
                               {"Properties", kMenuItemNormal}};
  CMyMenu menu(150, 20);
  // The index decides the state and the id: entry 3 is checked, entry 7 is grayed, and Snapshot at
  // index 4 gets the id 204 used below. Both separators get 0. The list must not change once its
  // elements' addresses are handed over.
  for (int i = 0; i < items.size(); ++i) {
    UINT flags = MF_OWNERDRAW;
    if (i == 3)
      flags |= MF_CHECKED;
    if (i == 7)
      flags |= MF_GRAYED;
    menu.AppendMenu(flags, items[i].type == kMenuItemSeparator ? 0 : 200 + i, &items[i]);
  }
  menu.popup(QPoint(200, 200));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  const QRect snapshot = menu.actionGeometry(menu.ItemAction(204));
  QTest::mouseMove(&menu, snapshot.center());
  const QImage picture = menu.grab().toImage();
  ASSERT_TRUE(picture.save(QDir::current().filePath("my_menu.png")));
  // Seven normal items of 20 and two separators of 4 make 148.
  EXPECT_EQ(picture.height(), 7 * 20 + 2 * 4);
  EXPECT_GE(picture.width(), 150) << "the width asked for, wider where a text needs it";
  // Measured from the item's corner and the loaded strip's width, since this skin's images need
  // not be 20 wide. The 2 pixels step over the margin and the frame into the fill.
  EXPECT_EQ(picture.pixelColor(snapshot.left() + menu.Background().width() + 2, snapshot.top() + 2),
            colour(MenuColor::SelectionFill));
  menu.close();
  // The folder is set by a static call and so outlasts this test's objects; it is replaced here so
  // that later tests do not draw with this skin.
  Skin::SetFolder(QString());
}
