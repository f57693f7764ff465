// The empty zoom-preview panel: its size and its one static text in dialog units of Arial 9.
#include "widgets_aux/PreZoomWndDlg.h"
#include "widgets/WidgetTestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

// Converts the expected dialog-unit rectangles to pixels with the font set here and compares them
// with the live panel, so the expected sizes follow the metrics of the installed font.
TEST(PreZoomWndDlg, TemplateGeometryInDialogUnits) {
  QFont font("Arial");
  font.setPointSize(9);
  // Position and size are the same numbers, so x doubles as the expected width.
  const QRect unit = DialogUnitsToPixels(QRect(4, 8, 4, 8), font);
  EXPECT_EQ(unit.width(), unit.x()) << "4 horizontal units are one average character";
  EXPECT_EQ(unit.height(), QFontMetrics(font).height());

  QWidget parent;
  CPreZoomWndDlg dialog(&parent);
  EXPECT_FALSE(dialog.isWindow()) << "a child panel";
  EXPECT_EQ(dialog.size(), DialogUnitsToPixels(QRect(0, 0, 124, 107), font).size());
  EXPECT_EQ(dialog.Label()->text(), "Static");
  EXPECT_EQ(dialog.Label()->geometry(), DialogUnitsToPixels(QRect(21, 37, 25, 8), font));
  EXPECT_GT(dialog.width(), 100);
  parent.resize(dialog.size());
  parent.show();
  SaveShot(parent.grab().toImage(), "pre-zoom-dialog");
}
