/*
 * Pins how text from a skin's INI file turns into rectangles, colours and heights. The first tests
 * hand strings straight to the parsers, and ResolveEdges then gives negative coordinates a meaning
 * by adding a client size. The SkinFiles tests write an INI file into the fixture's temporary
 * "main/" folder and read it back by bare file name, which relies on SetUp having pointed
 * Skin::SetFolder there first.
 */
#include "SkinFixture.h"

#include "widgets/SkinLayout.h"

#include <QWidget>

TEST(SkinLayout, ReadsLayoutValuesFieldByField) {
  struct Case {
    const char* value;
    LayoutRect expected;
  };
  // Each field stands alone: a bad or missing one becomes 0 without shifting its neighbours. "15x"
  // keeps its leading digits, while "a" has none and gives 0.
  const Case cases[] = {
      {"10,20,110,50", {10, 20, 110, 50}},
      {"10,20", {10, 20, 0, 0}},
      {"15x,1,2,3", {15, 1, 2, 3}},
      {"a,1,2,3", {0, 1, 2, 3}},
      {" -110, 5 ,-10,25", {-110, 5, -10, 25}},
      {"1,,3,4", {1, 0, 3, 4}},
      {"", {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseLayoutRect(c.value), c.expected) << c.value;
}

TEST(SkinLayout, NegativeValuesCountFromTheFarEdgeOnlyInEdgeRelativePanels) {
  // Left and right count from the width, top and bottom from the height: 400 - 110 = 290 and 400 -
  // 10 = 390, then 60 - 20 = 40 and 60 - 5 = 55.
  const QSize client(400, 60);
  EXPECT_EQ(ResolveEdges(ParseLayoutRect("-110,5,-10,25"), client), (LayoutRect{290, 5, 390, 25}));
  EXPECT_EQ(ResolveEdges(ParseLayoutRect("10,-20,110,-5"), client), (LayoutRect{10, 40, 110, 55}));
  // Zero is not negative, so right stays 0 while left becomes 290, and the width is 0 - 290 =
  // -290.
  const LayoutRect vanishing = ResolveEdges(ParseLayoutRect("-110,5,0,25"), client);
  EXPECT_EQ(vanishing.right, 0);
  EXPECT_LT(vanishing.width(), 0);

  QWidget parent;
  QWidget control(&parent);
  ApplyControlRect(&control, ParseLayoutRect("10,20,110,50"));
  EXPECT_EQ(control.geometry(), QRect(10, 20, 100, 30));
  ApplyControlRect(&control, vanishing);
  EXPECT_TRUE(control.size().isEmpty()) << "a negative width leaves nothing to see";
}

TEST(SkinLayout, ColoursAreRedGreenBlueOptionallyInParenthesesBehindAWord) {
  // The parts arrive in the order red, green, blue. 511 keeps 255 in its low byte and 256 keeps 0,
  // so a large part wraps and is not clamped.
  EXPECT_EQ(ParseSkinColor("255,128,0"), RGB(255, 128, 0));
  EXPECT_EQ(ParseSkinColor("RGB(255,128,0)"), RGB(255, 128, 0));
  EXPECT_EQ(ParseSkinColor("colour(255, 128, 0) trailing"), RGB(255, 128, 0));
  EXPECT_EQ(ParseSkinColor("(255,128,0)"), RGB(0, 128, 0)) << "a leading '(' opens nothing";
  EXPECT_EQ(ParseSkinColor("511,256,1"), RGB(255, 0, 1)) << "low 8 bits of each";
  EXPECT_EQ(ParseSkinColor(""), COLORREF(0)) << "missing is black";
}

class SkinFiles : public OwnSkin {};

TEST_F(SkinFiles, ReadsRectanglesColoursAndHeightsFromThePanelsFile) {
  // The section and key spellings differ in case from those looked up below, and one key has
  // blanks around its "=". Neither may stop a match.
  writeMain("panel.ini", "[wnd_postion]\r\nBTN_OK = 10,20,110,50\r\nBTN_EDGE=-110,5,-10,25\r\n"
                         "[Font]\r\nFONTCOLOR=34,45,58\r\n"
                         "[Screen]\r\nMaxWindow_Size=271,193\r\nMinWindow_Size=271\r\n");
  EXPECT_EQ(ReadControlRect("panel.ini", "BTN_OK", LayoutMode::Absolute),
            (LayoutRect{10, 20, 110, 50}));
  EXPECT_EQ(ReadControlRect("panel.ini", "btn_edge", LayoutMode::EdgeRelative, QSize(400, 60)),
            (LayoutRect{290, 5, 390, 25}));
  // The same key as above, but Absolute mode returns the negative numbers untouched.
  EXPECT_EQ(ReadControlRect("panel.ini", "BTN_EDGE", LayoutMode::Absolute),
            (LayoutRect{-110, 5, -10, 25}));
  EXPECT_EQ(ReadControlRect("panel.ini", "BTN_MISSING", LayoutMode::Absolute), LayoutRect{});
  EXPECT_EQ(ReadControlRect("panel.ini", "", LayoutMode::Absolute), LayoutRect{});
  EXPECT_EQ(ReadControlRect("absent.ini", "BTN_OK", LayoutMode::Absolute), LayoutRect{});
  EXPECT_EQ(ReadSkinColor("panel.ini", "FONT", "FONTCOLOR"), RGB(34, 45, 58));
  EXPECT_EQ(ReadSkinColor("panel.ini", "FONT", "TIPCOLOR"), COLORREF(0));
  // The height is the second number of the pair, so "271,193" gives 193 and "271" alone gives 0.
  EXPECT_EQ(ReadSkinHeight("panel.ini", "MaxWindow_Size"), 193) << "mixed-case section";
  EXPECT_EQ(ReadSkinHeight("panel.ini", "MinWindow_Size"), 0);
}

TEST_F(SkinFiles, AnEditedFileTakesEffectAtTheNextRead) {
  writeMain("panel.ini", "[WND_POSTION]\r\nBTN_OK=1,2,3,4\r\n");
  EXPECT_EQ(ReadControlRect("panel.ini", "BTN_OK", LayoutMode::Absolute), (LayoutRect{1, 2, 3, 4}));
  // The new text has the same length as the old, so a reader that kept values and compared only
  // file sizes would still return 1,2,3,4.
  writeMain("panel.ini", "[WND_POSTION]\r\nBTN_OK=5,6,7,8\r\n");
  EXPECT_EQ(ReadControlRect("panel.ini", "BTN_OK", LayoutMode::Absolute), (LayoutRect{5, 6, 7, 8}));
}

TEST_F(SkinFiles, LiveViewToolBarKeysFollowTheLanguage) {
  writeMain("bottom_config.ini", "[WND_POSTION]\r\n"
                                 "BTN_CONNECT=10,2,98,58\r\n"
                                 "BTN_LOG=-100,2,-10,58\r\nBTN_LOG_RS=-140,2,-10,58\r\n"
                                 "BTN_GROUP_TALK=10,2,50,58\r\nBTN_GROUP_TALK_PTG=20,2,90,58\r\n");
  const QSize client(1000, 60);
  // Language 1 reads the plain key. For 3 the "_RS" key is read, so BTN_LOG gives 1000 - 140 = 860
  // and 1000 - 10 = 990.
  EXPECT_EQ(ReadPreviewToolRect("BTN_CONNECT", 1, client), (LayoutRect{10, 2, 98, 58}));
  EXPECT_EQ(ReadPreviewToolRect("BTN_CONNECT", 3, client), LayoutRect{})
      << "Russian reads BTN_CONNECT_RS instead, not as a fallback";
  EXPECT_EQ(ReadPreviewToolRect("BTN_LOG", 3, client), (LayoutRect{860, 2, 990, 58}));
  EXPECT_EQ(ReadPreviewToolRect("BTN_GROUP_TALK", 3, client), (LayoutRect{10, 2, 50, 58}))
      << "group talk has no Russian key";
  // Language 2 picks the "_PTG" key, while 0 reads the plain one.
  EXPECT_EQ(ReadPreviewToolRect("BTN_GROUP_TALK", 2, client), (LayoutRect{20, 2, 90, 58}));
  EXPECT_EQ(ReadPreviewToolRect("BTN_GROUP_TALK", 0, client), (LayoutRect{10, 2, 50, 58}));
}
