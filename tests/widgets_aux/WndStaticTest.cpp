// The focusable static: a click gives it the focus and the dark background; the focus moving on
// gives back the normal one.
#include "widgets_aux/WndStatic.h"
#include "widgets/WidgetTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// The colour is checked twice at each stage, once through GetBkColor and once as a pixel of the
// grabbed widget, so a colour that is stored but never painted fails too. The line edit gives the
// focus another place to be, before the clicks and after them.
TEST(WndStatic, ClickFocusDarkensAndFocusLossRestores) {
  QWidget window;
  window.resize(220, 70);
  auto* label = new CWndStatic(&window);
  label->setText("Camera 1");
  label->setGeometry(10, 10, 100, 24);
  auto* edit = new QLineEdit(&window);
  edit->setGeometry(120, 10, 90, 24);
  window.show();
  window.activateWindow();
  // Qt gives a widget the keyboard focus only in the active window, so hasFocus() would stay false
  // without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();

  EXPECT_EQ(label->GetBkColor(), CWndStatic::kNormal);
  EXPECT_EQ(label->grab().toImage().pixelColor(98, 2), QColor(90, 90, 90));
  QTest::mouseClick(label, Qt::RightButton, {}, QPoint(50, 12));
  EXPECT_FALSE(label->hasFocus()) << "a right click does not take the focus";

  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(50, 12));
  EXPECT_TRUE(label->hasFocus());
  EXPECT_EQ(label->GetBkColor(), CWndStatic::kFocused);
  const QImage focused = label->grab().toImage();
  SaveShot(window.grab().toImage(), "wnd-static-focused");
  EXPECT_EQ(focused.pixelColor(98, 2), QColor(18, 18, 18));

  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(label->GetBkColor(), CWndStatic::kNormal);
  EXPECT_EQ(label->grab().toImage().pixelColor(98, 2), QColor(90, 90, 90));
  // A colour set by hand is painted while the label has no focus.
  label->SetBkColor(RGB(0, 0, 120));
  EXPECT_EQ(label->grab().toImage().pixelColor(98, 2), QColor(0, 0, 120));
}
