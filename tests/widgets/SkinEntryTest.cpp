// The entries of a skin dialog's INI file: the field grammar, the button and label entries, and
// which keys are read.
#include "SkinFixture.h"

#include "widgets/SkinEntry.h"

TEST(NextSkinField, CutsOneFieldAndTrimsWhatRemains) {
  struct Case {
    QString value, field, rest;
  };
  const Case cases[] = {
      {"A,B", "A", "B"},
      {"A", "A", ""},
      {"", "", ""},
      {"A , B ", "A ", "B"}, // the field itself keeps its blanks
      {",B", "", "B"},
      {"RGB(255, 128, 0),0,8", "33023", "0,8"},
      {"RGB(1,2,3)", "197121", ""},
      {"RGB(300,2", "556", ""}, // no ")": the rest is the colour; parts keep their low byte
      {"rgb(255, 128, 0),0", "rgb(255", "128, 0),0"}, // lower case is no colour
      {" RGB(1,2,3),x", " RGB(1", "2,3),x"},          // nor one that does not start the value
  };
  for (const Case& c : cases) {
    QString value = c.value;
    EXPECT_EQ(NextSkinField(value), c.field) << qPrintable(c.value);
    EXPECT_EQ(value, c.rest) << qPrintable(c.value);
  }
}

TEST(SkinEntries, ButtonEntriesGiveNameRectangleTipAndType) {
  const SkinButtonEntry push = ParseSkinButtonEntry("BTN_UP,9,10,20,110,50,Up,P");
  EXPECT_EQ(push.name, "BTN_UP");
  EXPECT_EQ(push.rect, (LayoutRect{10, 20, 110, 50}));
  EXPECT_EQ(push.toolTip, "Up");
  EXPECT_FALSE(push.toggle);

  EXPECT_TRUE(ParseSkinButtonEntry("B,0,1,2,3,4,,Toggle").toggle);
  EXPECT_TRUE(ParseSkinButtonEntry("B,0,1,2,3,4,,T").toggle);
  EXPECT_FALSE(ParseSkinButtonEntry("B,0,1,2,3,4,,t").toggle) << "only an upper-case T";
  EXPECT_FALSE(ParseSkinButtonEntry("B,0,1,2,3,4,,").toggle);

  const SkinButtonEntry shortEntry = ParseSkinButtonEntry("ONLY_NAME");
  EXPECT_EQ(shortEntry.name, "ONLY_NAME");
  EXPECT_EQ(shortEntry.rect, LayoutRect{}) << "missing numbers are 0";
  EXPECT_TRUE(shortEntry.toolTip.isEmpty());

  EXPECT_EQ(ParseSkinButtonEntry("B,0, -5,+7,x,12abc").rect, (LayoutRect{-5, 7, 0, 12}));

  // Far past the old 255-character work area, nothing is cut or lost.
  const QString longName(600, QChar('N'));
  const SkinButtonEntry longEntry =
      ParseSkinButtonEntry(longName + ",0,1,2,3,4," + QString(400, QChar('t')) + ",T");
  EXPECT_EQ(longEntry.name, longName);
  EXPECT_EQ(longEntry.rect, (LayoutRect{1, 2, 3, 4}));
  EXPECT_EQ(longEntry.toolTip.size(), 400);
  EXPECT_TRUE(longEntry.toggle);
}

TEST(SkinEntries, LabelEntriesGiveNameColourRectangleAndText) {
  const SkinLabelEntry label =
      ParseSkinLabelEntry("STATIC_ZOOM,0,RGB(255, 128, 0),0,5,6,105,26,Zoom,0,0");
  EXPECT_EQ(label.name, "STATIC_ZOOM");
  EXPECT_EQ(label.color, 33023u);
  EXPECT_EQ(label.rect, (LayoutRect{5, 6, 105, 26}));
  EXPECT_EQ(label.text, "Zoom");

  EXPECT_EQ(ParseSkinLabelEntry("L,0,65280,0,1,2,3,4,T").color, RGB(0, 255, 0));

  // A colour in lower case splits at its commas and shifts every field after it.
  const SkinLabelEntry shifted = ParseSkinLabelEntry("L,0,rgb(255,128,0),0,5,6,105,26,Zoom");
  EXPECT_EQ(shifted.color, 0u);
  EXPECT_EQ(shifted.rect, (LayoutRect{0, 0, 5, 6}));
  EXPECT_EQ(shifted.text, "105");
}

class SkinEntryFile : public OwnSkin {};

TEST_F(SkinEntryFile, KeysOneToTheNumberOfKeysAreReadAndEmptyOnesSkipped) {
  writeMain("panel.ini", "[BUTTONINFO]\r\n1=FIRST,0,1,2,3,4\r\n2=SECOND,0,1,2,3,4\r\n"
                         "5=FIFTH,0,1,2,3,4\r\n"
                         "[TEXTINFO]\r\n1=\r\n2=L,0\r\n");
  // Three keys: "1", "2" and "3" are read; "3" is absent and "5" never read.
  EXPECT_EQ(ReadSkinEntries(mainPath("panel.ini"), "BUTTONINFO"),
            (QStringList{"FIRST,0,1,2,3,4", "SECOND,0,1,2,3,4"}));
  EXPECT_EQ(ReadSkinEntries(mainPath("panel.ini"), "textinfo"), QStringList{"L,0"});
  EXPECT_TRUE(ReadSkinEntries(mainPath("panel.ini"), "NONE").isEmpty());
  EXPECT_TRUE(ReadSkinEntries(mainPath("missing.ini"), "BUTTONINFO").isEmpty());
}
