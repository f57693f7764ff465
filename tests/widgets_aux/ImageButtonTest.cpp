// The owner-drawn image button: placement and colour rules, states by real mouse and key events,
// and what it paints.

#include "widgets_aux/ImageButton.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/SysColors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The 16 x 16 image is centred at (100 - 16) / 2 = 42 and (40 - 16) / 2 = 12. With a title,
// placement 0 puts it 3 from the left with the caption from x = 19, 1 puts it 3 from the top, and
// 2 puts it 3 from the right, at 100 - 3 - 16 = 81. Without a title, placement 2 leaves y at 0. A
// press moves the image by one pixel each way but not the caption rectangle.
TEST(ImageButtonRules, PlaceImageTable) {
  const QRect item(0, 0, 100, 40);
  struct Case {
    int placement;
    bool title, pressed;
    QPoint image;
    QRect caption;
  } cases[] = {
      {0, false, false, {42, 12}, item},
      {0, true, false, {3, 12}, QRect(QPoint(19, 0), QPoint(99, 39))},
      {1, false, false, {42, 12}, item},
      {1, true, false, {42, 3}, QRect(QPoint(0, 16), QPoint(99, 39))},
      {2, true, false, {81, 12}, QRect(QPoint(3, 0), QPoint(80, 39))},
      {2, false, false, {42, 0}, item},
      {0, false, true, {43, 13}, item},
  };
  for (const Case& c : cases) {
    const ImagePlacement at =
        PlaceImage(c.placement, QSize(16, 16), c.title, item, item, c.pressed);
    EXPECT_EQ(at.image.topLeft(), c.image) << c.placement << c.title;
    EXPECT_EQ(at.caption, c.caption) << c.placement << c.title;
  }
}

// All channels move by the same amount, which is cut to what the tightest channel allows. For
// RGB(250, 10, 10) and 20, red has room for 5, so each channel gains 5. White cannot get lighter
// and stays as it is.
TEST(ImageButtonRules, ShiftColourKeepsHue) {
  struct Case {
    COLORREF from;
    int offset;
    COLORREF to;
  } cases[] = {{RGB(250, 10, 10), 20, RGB(255, 15, 15)},
               {RGB(5, 100, 200), -20, RGB(0, 95, 195)},
               {RGB(10, 20, 30), 0, RGB(10, 20, 30)},
               {RGB(255, 255, 255), 50, RGB(255, 255, 255)},
               {RGB(100, 100, 100), -255, RGB(0, 0, 0)}};
  for (const Case& c : cases)
    EXPECT_EQ(ShiftColour(c.from, c.offset), c.to) << c.offset;
}

// 0 means success, 1 a resource that was not found, 3 a state index outside 0 to 5, 4 a bad
// placement and 5 an offset outside -255 to 255. A cursor id of 0 is accepted.
TEST(ImageButton, SetterCodes) {
  CImageButton button;
  EXPECT_EQ(button.SetImagePlacement(3), 4);
  EXPECT_EQ(button.SetImagePlacement(2), 0);
  EXPECT_EQ(button.SetStateColour(6, 0), 3);
  COLORREF c = 0;
  EXPECT_EQ(button.GetStateColour(6, &c), 3);
  EXPECT_EQ(button.ShiftStateColour(6, 1), 3);
  EXPECT_EQ(button.ShiftStateColour(0, 300), 5);
  EXPECT_EQ(button.ShiftStateColour(0, -256), 5);
  EXPECT_EQ(button.SetStateColour(2, RGB(250, 10, 10)), 0);
  EXPECT_EQ(button.ShiftStateColour(2, 20), 0);
  EXPECT_EQ(button.GetStateColour(2, &c), 0);
  EXPECT_EQ(c, RGB(255, 15, 15));
  EXPECT_EQ(button.SetCursorFromResource(987654), 1);
  EXPECT_EQ(button.SetCursorFromResource(0), 0);
  EXPECT_EQ(button.AttachMenu(987654, 1, {}), 1);
}

TEST(ImageButton, CheckMessagesOnlyInCheckMode) {
  CImageButton button;
  EXPECT_EQ(SendMessage(button.GetSafeHwnd(), BM_SETCHECK, 1), 0);
  EXPECT_EQ(SendMessage(button.GetSafeHwnd(), BM_GETCHECK), 0);
  // The mask 0x30 keeps the two dialog code bits that tell a default push button from an ordinary
  // one.
  EXPECT_EQ(SendMessage(button.GetSafeHwnd(), WM_GETDLGCODE) & 0x30, DLGC_UNDEFPUSHBUTTON);
  // For BM_SETSTYLE the value 1 is the default push button style and 0 the plain one, so the two
  // calls switch the default state on and off.
  SendMessage(button.GetSafeHwnd(), BM_SETSTYLE, 1, 1);
  EXPECT_TRUE(button.IsDefaultButton());
  EXPECT_EQ(SendMessage(button.GetSafeHwnd(), WM_GETDLGCODE) & 0x30, DLGC_DEFPUSHBUTTON);
  SendMessage(button.GetSafeHwnd(), BM_SETSTYLE, 0, 1);
  EXPECT_FALSE(button.IsDefaultButton());

  CImageButton check;
  check.PreSubclassWindow(BS_CHECKBOX);
  // Any nonzero check value is stored as 1, so 2 reads back as 1. The click further down then
  // toggles it to unchecked.
  EXPECT_EQ(SendMessage(check.GetSafeHwnd(), BM_SETCHECK, 2), 0);
  EXPECT_EQ(SendMessage(check.GetSafeHwnd(), BM_GETCHECK), 1);
  check.resize(60, 24);
  check.show();
  QTest::mouseClick(&check, Qt::LeftButton);
  EXPECT_FALSE(check.GetCheckState());
}

TEST(ImageButton, ImageBIsShownOnlyWhileIdle) {
  QImage a(8, 8, QImage::Format_RGB32), b(8, 8, QImage::Format_RGB32);
  a.fill(Qt::red);
  b.fill(Qt::blue);
  CImageButton button;
  button.SetImageBitmaps(a, b);
  // Bitmap B is used only when both flags are false; either flag alone brings back A. Without B, A
  // serves for the idle state too, and without A nothing is shown, even if B is given.
  const QImage* idle = button.ShownBitmap(false, false);
  EXPECT_EQ(QColor(idle->pixel(0, 0)), QColor(Qt::blue));
  EXPECT_EQ(QColor(button.ShownBitmap(true, false)->pixel(0, 0)), QColor(Qt::red));
  EXPECT_EQ(QColor(button.ShownBitmap(false, true)->pixel(0, 0)), QColor(Qt::red));
  button.SetImageBitmaps(a);
  EXPECT_EQ(QColor(button.ShownBitmap(false, false)->pixel(0, 0)), QColor(Qt::red));
  button.SetImageBitmaps(QImage(), b);
  EXPECT_EQ(button.ShownBitmap(false, false), nullptr);
}

TEST(ImageButton, GreyIconCopy) {
  QImage icon(2, 1, QImage::Format_ARGB32);
  icon.setPixel(0, 0, qRgb(200, 100, 50));
  icon.setPixel(1, 0, qRgb(0, 0, 0));
  CImageButton button;
  button.SetImageIcons(icon, {}, true);
  const QImage* grey = button.ShownIcon(false, false);
  // The grey value is cut to a whole number, not rounded: 59.8 + 58.7 + 5.7 = 124.2 becomes 124.
  // Comparing with qRgb() also checks that the pixels stay opaque.
  const int g = int(0.299 * 200 + 0.587 * 100 + 0.114 * 50);
  EXPECT_EQ(grey->pixel(0, 0), qRgb(g, g, g));
  EXPECT_EQ(grey->pixel(1, 0), qRgb(0, 0, 0));
}

// A plain struct, not a test fixture class, so that one test can build a fresh window for each
// pass of a loop. The window owns the button and deletes it.
struct Fixture {
  QWidget window;
  CImageButton* button;
  Fixture() {
    window.resize(200, 80);
    button = new CImageButton(&window);
    button->setGeometry(20, 20, 120, 40);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
  }
  QImage shot() { return button->grab().toImage(); }
};

TEST(ImageButton, HoverFollowsMouseButNotAPressFromOutside) {
  Fixture f;
  HoverAt(f.button, QPoint(10, 10));
  EXPECT_TRUE(f.button->IsHovered());
  // Hover must be cleared first, or the drag check below would see the state left by the plain
  // mouse move.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(f.button, &leave);
  EXPECT_FALSE(f.button->IsHovered());
  // the left button went down elsewhere and moves onto the button
  QMouseEvent drag(QEvent::MouseMove, QPointF(10, 10), f.button->mapToGlobal(QPointF(10, 10)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.button, &drag);
  EXPECT_FALSE(f.button->IsHovered());
  f.button->SetFlatLook(false);
  HoverAt(f.button, QPoint(10, 10));
  EXPECT_FALSE(f.button->IsHovered());
}

TEST(ImageButton, DoubleClickIsTwoClicks) {
  Fixture f;
  QSignalSpy clicks(f.button, &QAbstractButton::clicked);
  QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
  // The double click event has to act as a press, so that the release after it completes the
  // second click.
  QTest::mouseDClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_TRUE(f.button->hasFocus());
}

TEST(ImageButton, PressedShiftsImageAndTextOutsideCheckModeOnly) {
  QImage square(10, 10, QImage::Format_RGB32);
  square.fill(Qt::darkGreen);
  for (bool checkMode : {false, true}) {
    Fixture f;
    if (checkMode)
      f.button->PreSubclassWindow(BS_CHECKBOX);
    f.button->SetImageBitmaps(square);
    f.button->SetFlatBorder(false);
    const QImage idle = f.shot();
    f.button->setDown(true);
    const QImage down = f.shot();
    // The 10 x 10 image is centred in 120 x 40 and covers x 55 to 64 and y 15 to 24. Moved by one
    // it uncovers (55, 15) and covers (65, 25). In check mode it stays in place, so both results
    // turn round.
    EXPECT_EQ(QColor(idle.pixel(55, 15)), QColor(Qt::darkGreen));
    EXPECT_EQ(QColor(down.pixel(55, 15)) == QColor(Qt::darkGreen), checkMode);
    EXPECT_EQ(QColor(down.pixel(65, 25)) == QColor(Qt::darkGreen), !checkMode);
  }
}

TEST(ImageButton, WhitePixelsOfBitmapAShowTheBackground) {
  Fixture f;
  QImage bitmap(10, 10, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  // The painter is a temporary and ends with this statement, so the drawing is finished before the
  // bitmap is handed over.
  QPainter(&bitmap).fillRect(3, 3, 4, 4, Qt::black);
  f.button->SetImageBitmaps(bitmap);
  f.button->SetStateColour(CImageButton::BackIdle, RGB(10, 200, 10));
  // The window is active and the button may hold the focus, so both backgrounds get the same
  // colour and the check does not depend on it.
  f.button->SetStateColour(CImageButton::BackFocus, RGB(10, 200, 10));
  const QImage shot = f.shot();
  EXPECT_EQ(QColor(shot.pixel(55, 15)), QColor(10, 200, 10)); // a white pixel
  // The bitmap starts at (55, 15), so its black square covers x 58 to 61 and y 18 to 21.
  EXPECT_EQ(QColor(shot.pixel(59, 19)), QColor(Qt::black));
}

TEST(ImageButton, DisabledTextIsDrawnTwiceInHighlightAndShadow) {
  Fixture f;
  QFont sharp = f.button->font();
  // Smoothed glyph edges would blend the colours, and the checks below need pixels in nearly the
  // pure highlight and shadow colours.
  sharp.setStyleStrategy(QFont::NoAntialias);
  f.button->setFont(sharp);
  f.button->setText("Setup");
  f.button->setEnabled(false);
  const QImage shot = f.shot();
  SaveShot(shot, "image_button_disabled");
  bool highlight = false, shadow = false;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      // the highlight copy shows where the shadow copy leaves it: lighter than the face
      highlight |= qGray(shot.pixel(x, y)) > qGray(GetSysColor(COLOR_BTNFACE).rgb()) + 8;
      shadow |= std::abs(qGray(shot.pixel(x, y)) - qGray(GetSysColor(COLOR_BTNSHADOW).rgb())) <= 2;
    }
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(shadow);
}

TEST(ImageButton, AttachedMenuPostsTheChosenCommand) {
  // MF_END closes a level of the menu. "Tools" is the only top entry and opens a submenu, which
  // ends with "&Beta".
  RegisterMenuTemplate(
      "700", {{MF_POPUP | MF_END, 0, "Tools"}, {0, 701, "&Alpha"}, {MF_END, 702, "&Beta"}});
  Fixture f;
  RecordingParent receiver;
  ASSERT_EQ(f.button->AttachMenu(700, 1, receiver.GetSafeHwnd()), 0);
  bool shownWhileOpen = false;
  // Set up before the click, because the menu runs its own event loop and the click returns only
  // once the menu has closed. The key B picks "&Beta" by its mnemonic, which gives command 702.
  QTimer::singleShot(50, [&] {
    shownWhileOpen = f.button->IsMenuShown();
    if (QWidget* popup = QApplication::activePopupWidget())
      QTest::keyClick(popup, Qt::Key_B);
  });
  QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(shownWhileOpen);
  EXPECT_FALSE(f.button->IsMenuShown());
  EXPECT_EQ(receiver.Take(), (std::vector<Message>{{WM_COMMAND, 702, 0}}));
}

// QDesktopServices calls the handler by slot name through the meta object, so the class needs
// Q_OBJECT and the moc file included at the end.
class LinkCatcher : public QObject {
  Q_OBJECT
public slots:
  void open(const QUrl& url) { opened << url; }

public:
  QList<QUrl> opened;
};

TEST(ImageButton, ClickOpensTheLink) {
  LinkCatcher catcher;
  QDesktopServices::setUrlHandler("vzlink", &catcher, "open");
  Fixture f;
  f.button->SetLink("vzlink://help/page");
  QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
  // The handler is registered for the whole process, so it is removed while the catcher still
  // exists.
  QDesktopServices::unsetUrlHandler("vzlink");
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened[0].toString(), "vzlink://help/page");
}

TEST(ImageButton, TooltipFollowsActivation) {
  CImageButton button;
  button.SetTooltip(nullptr);
  EXPECT_FALSE(button.HasTooltipTool());
  const QString tip = "Next page";
  // Passing false stores the text without showing it, so toolTip() stays empty until
  // EnableTooltip() turns it on.
  button.SetTooltip(&tip, false);
  EXPECT_TRUE(button.toolTip().isEmpty());
  button.EnableTooltip(true);
  EXPECT_EQ(button.toolTip(), tip);
}

TEST(ImageButton, PictureOfTheStates) {
  QWidget window;
  window.resize(420, 60);
  QImage arrow(16, 16, QImage::Format_RGB32);
  // White counts as see-through when a button paints its bitmap, so only the arrow will show over
  // the face.
  arrow.fill(Qt::white);
  {
    QPainter p(&arrow);
    p.setBrush(QColor(40, 110, 180));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(3, 2), QPoint(13, 8), QPoint(3, 14)}));
  }
  CImageButton* buttons[4];
  for (int i = 0; i < 4; ++i) {
    buttons[i] = new CImageButton(&window);
    buttons[i]->setGeometry(10 + i * 100, 10, 90, 36);
    buttons[i]->setText(QStringList{"Idle", "Hover", "Pressed", "Disabled"}[i]);
    buttons[i]->SetImageBitmaps(arrow);
  }
  window.show();
  // Hover, down and disabled are set after the window is shown, one state per button, with button
  // 0 left idle for comparison.
  HoverAt(buttons[1], QPoint(5, 5));
  buttons[2]->setDown(true);
  buttons[3]->setEnabled(false);
  const QImage shot = window.grab().toImage();
  SaveShot(shot, "image_button_states");
  EXPECT_TRUE(buttons[1]->IsHovered());
}

} // namespace

#include "ImageButtonTest.moc"
