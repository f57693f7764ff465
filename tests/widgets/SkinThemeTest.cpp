// The dark theme's check boxes and radio buttons stand out from the dark fields: a light edge, and
// a bright tick once ticked, in tree rows and in plain check boxes.
#include "widgets/SkinTheme.h"
#include "WidgetTestSupport.h"
#include "widgets/ColorRef.h"
#include "widgets/SkinPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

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

// Radio buttons too: an edge around the empty circle and a bright dot in the chosen one, on the
// dark theme, on a light page and written white on a transparent ground alike.
TEST(SkinTheme, RadioButtonsShowTheirEdgeAndTheirMark) {
  ApplySkinTheme();
  QPalette light = QApplication::style()->standardPalette();
  // A panel's radio buttons may be written white on whatever lies behind them.
  const QString transparent = QStringLiteral("color: white; background: transparent;");
  for (const char* look : {"dark", "light", "transparent"}) {
    SCOPED_TRACE(look);
    const bool dark = look != std::string("light");
    QWidget page;
    if (!dark)
      page.setPalette(light);
    page.resize(120, 60);
    auto* off = new QRadioButton(&page);
    auto* on = new QRadioButton(&page);
    if (look == std::string("transparent"))
      for (QRadioButton* radio : {off, on})
        radio->setStyleSheet(transparent);
    off->setGeometry(0, 0, 24, 24);
    on->setGeometry(0, 30, 24, 24);
    on->setChecked(true);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QStyleOptionButton option;
    option.initFrom(off);
    const QRect indicator = off->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option);
    const QImage offPicture = off->grab().toImage();
    const QImage onPicture = on->grab().toImage();
    const QColor field = offPicture.pixelColor(indicator.center());
    int edge = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
      for (int x = indicator.left(); x <= indicator.right(); ++x)
        edge += ContrastRatio(offPicture.pixelColor(x, y), field) >= 2.5;
    EXPECT_GT(edge, 12) << "the edge of an empty radio button";
    int dot = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
      for (int x = indicator.left(); x <= indicator.right(); ++x)
        dot += onPicture.pixelColor(x, y) != offPicture.pixelColor(x, y);
    EXPECT_GT(dot, 8) << "the chosen one's mark";
    EXPECT_GE(ContrastRatio(onPicture.pixelColor(indicator.center()), field), 2.5);
    if (dark) {
      EXPECT_GT(MarksIn(onPicture, indicator).accent, 6);
    }
    SaveShot(page.grab().toImage(), QString("radio-%1").arg(look));
  }
}

// The indicator's colours stand out from its inside on every palette: the program's dark one,
// the style's light one, and a page with transparent fields and white text, enabled or not.
TEST(SkinTheme, IndicatorColoursStandOutOnEveryPalette) {
  QPalette transparent = SkinThemePalette();
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled})
      transparent.setColor(group, role, Qt::transparent);
  transparent.setColor(QPalette::Active, QPalette::Text, Qt::white);
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  const struct {
    const char* name;
    QPalette palette;
  } palettes[] = {{"dark", SkinThemePalette()},
                  {"light", fusion->standardPalette()},
                  {"transparent", transparent}};
  for (const auto& p : palettes)
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(p.name) + (enabled ? " enabled" : " disabled"));
      const IndicatorColours c = IndicatorColoursOn(p.palette, enabled);
      EXPECT_EQ(c.fill.alpha(), 255);
      EXPECT_GE(ContrastRatio(c.edge, c.fill), enabled ? 3.0 : 2.0);
      EXPECT_GE(ContrastRatio(c.mark, c.fill), enabled ? 3.0 : 2.0);
    }
}
