// The area of the device tree is named by one word in each language, in every text that speaks of
// it (the tree's menus, the device page's buttons, the area dialogs and their messages).
#include "foundation/LanTable.h"

#include <gtest/gtest.h>

namespace {

// Every text of the tree's area: asking, adding, renaming, removing, naming and choosing one.
constexpr int kAreaTexts[] = {10065, 10212, 10623, 10625, 10646, 10224, 10235, 10385,
                              10386, 10387, 10544, 10644, 10645, 10815, 10864, 11213};

} // namespace

TEST(AreaWords, EveryAreaTextUsesTheLanguagesOneWord) {
  struct Case {
    const char* table;
    QString word;  // the stem every area text holds
    QString rival; // a word once used for the same thing
  };
  const Case cases[] = {
      {"LanTable-en.xml", "area", "zone"},
      {"LanTable-cn.xml", QString::fromUtf8("区域"), QString::fromUtf8("地区")},
      {"LanTable-ptg.xml", QString::fromUtf8("área"), "zona"},
      {"LanTable-ru.xml", QString::fromUtf8("зон"), QString::fromUtf8("област")},
  };
  for (const Case& c : cases) {
    CLanTable table;
    ASSERT_TRUE(table.Load(c.table)) << c.table;
    for (int id : kAreaTexts) {
      QString text;
      ASSERT_TRUE(table.Lookup(id, text)) << c.table << " lacks " << id;
      EXPECT_TRUE(text.contains(c.word, Qt::CaseInsensitive))
          << c.table << " " << id << ": " << text.toStdString();
      EXPECT_FALSE(text.contains(c.rival, Qt::CaseInsensitive))
          << c.table << " " << id << ": " << text.toStdString();
    }
  }
}
