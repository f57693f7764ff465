// The dark theme's check boxes stand out from the dark fields: a light edge, and a bright tick
// once ticked, in tree rows and in plain check boxes.
#include "widgets/SkinTheme.h"
#include "widgets/SkinPalette.h"

#include <QCheckBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Pixels of the area brighter than the field, and pixels of the accent's hue.
struct Marks {
  int light = 0;
  int accent = 0;
};
Marks MarksIn(const QImage& picture, const QRect& area) {
  Marks m;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      m.light += qGray(c.rgb()) > 110;
      m.accent += c.blue() > 150 && c.red() < 120;
    }
  return m;
}

} // namespace

TEST(SkinTheme, CheckBoxesShowTheirEdgeAndTheirTick) {
  ApplySkinTheme();
  QTreeWidget tree;
  tree.setHeaderHidden(true);
  tree.resize(200, 80);
  auto* unticked = new QTreeWidgetItem(&tree, {QString()});
  unticked->setCheckState(0, Qt::Unchecked);
  auto* ticked = new QTreeWidgetItem(&tree, {QString()});
  ticked->setCheckState(0, Qt::Checked);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  const QImage picture = tree.viewport()->grab().toImage();
  const auto box = [&](QTreeWidgetItem* item) {
    const QRect row = tree.visualItemRect(item);
    return QRect(row.left(), row.top(), row.height(), row.height());
  };
  const Marks off = MarksIn(picture, box(unticked));
  const Marks on = MarksIn(picture, box(ticked));
  EXPECT_GT(off.light, 12) << "the edge of an unticked box";
  EXPECT_EQ(off.accent, 0);
  EXPECT_GT(on.accent, 6) << "the tick";

  QCheckBox check;
  check.setChecked(true);
  check.resize(40, 24);
  check.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&check));
  EXPECT_GT(MarksIn(check.grab().toImage(), QRect(0, 0, 24, 24)).accent, 6);
}
