#include "shell/DlgInfo.h"
#include "foundation/LanTable.h"
#include "foundation/QStringPrinter.h"
#include "support/FakeClock.h"
#include "widgets/WidgetTestSupport.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The pointer is over the pop-up when the test says so.
class PopUp : public CDlgInfo {
public:
  bool over = false;

protected:
  bool IsCursorOver() const override { return over; }
};

class PopUpTest : public testing::Test {
protected:
  void SetUp() override { CLanTable::Global().Load("LanTable-en.xml"); }

  int H() const { return CDlgInfo::kSize.height(); }
  // Where the pop-up stands at a shown height: right on the work area's edge, its top that far
  // above the screen's lower edge.
  QPoint At(int shown) const {
    const QScreen* s = QGuiApplication::primaryScreen();
    const QRect work = s->availableGeometry();
    return {work.x() + work.width() - CDlgInfo::kSize.width(),
            s->geometry().y() + s->geometry().height() - shown};
  }
  QString Text(const CDlgInfo& p) const { return static_cast<QLabel*>(p.GetDlgItem(1155))->text(); }

  FakeClock clock;
  PopUp popUp;
};

} // namespace

TEST_F(PopUpTest, RisesTwoPixelsEveryFiveMillisecondsStaysFiveSecondsAndSinks) {
  EXPECT_FALSE(popUp.isVisible());
  popUp.ShowInfo("Camera 1 is offline");
  EXPECT_TRUE(popUp.isVisible());
  EXPECT_EQ(popUp.windowTitle(), GetLanText(10163));
  EXPECT_EQ(Text(popUp), "Camera 1 is offline");
  EXPECT_FALSE(popUp.GetDlgItem(1193)->isVisible());
  EXPECT_EQ(popUp.size(), CDlgInfo::kSize);

  // The rise passes the full height by one step before the stay begins: H / 2 + 1 steps.
  const int riseSteps = H() / 2 + 1;
  for (int step = 1; step <= riseSteps; ++step) {
    clock.Advance(CDlgInfo::kRiseMs);
    ASSERT_EQ(popUp.ShownHeight(), 2 * step);
    ASSERT_EQ(popUp.pos(), At(2 * step));
    ASSERT_EQ(popUp.size(), CDlgInfo::kSize);
  }
  EXPECT_TRUE(popUp.IsRising());
  clock.Advance(CDlgInfo::kRiseMs);
  EXPECT_FALSE(popUp.IsRising());
  EXPECT_TRUE(popUp.IsStaying());
  const int top = 2 * riseSteps;
  EXPECT_EQ(popUp.pos(), At(top));

  clock.Advance(CDlgInfo::kStayMs - 1);
  EXPECT_TRUE(popUp.IsStaying());
  clock.Advance(1);
  EXPECT_TRUE(popUp.IsFalling());
  EXPECT_FALSE(popUp.IsStaying());

  // Down to -2, then one more tick ends the fall below the screen.
  const int fallSteps = top / 2 + 1;
  clock.Advance(fallSteps * CDlgInfo::kFallMs);
  EXPECT_EQ(popUp.ShownHeight(), -2);
  EXPECT_EQ(popUp.pos(), At(-2));
  EXPECT_TRUE(popUp.IsFalling());
  clock.Advance(CDlgInfo::kFallMs);
  EXPECT_FALSE(popUp.IsFalling() || popUp.IsRising() || popUp.IsStaying());
  EXPECT_EQ(clock.RunningTimers(), 0u);
}

TEST_F(PopUpTest, ThePointerOverThePopUpKeepsItUpAndRaisesItAgain) {
  popUp.ShowInfo("Recording started");
  clock.Advance((H() / 2 + 2) * CDlgInfo::kRiseMs);
  ASSERT_TRUE(popUp.IsStaying());
  popUp.over = true;
  clock.Advance(3 * CDlgInfo::kStayMs);
  EXPECT_TRUE(popUp.IsStaying());
  popUp.over = false;
  clock.Advance(CDlgInfo::kStayMs);
  ASSERT_TRUE(popUp.IsFalling());

  clock.Advance(10 * CDlgInfo::kFallMs);
  const int fallen = popUp.ShownHeight();
  EXPECT_EQ(fallen, H() + 2 - 20);
  popUp.over = true;
  clock.Advance(CDlgInfo::kFallMs);
  EXPECT_TRUE(popUp.IsRising()) << "rising again, more slowly";
  EXPECT_EQ(popUp.ShownHeight(), fallen);
  popUp.over = false;
  clock.Advance(CDlgInfo::kRiseAgainMs - 1);
  EXPECT_EQ(popUp.ShownHeight(), fallen);
  clock.Advance(1);
  EXPECT_EQ(popUp.ShownHeight(), fallen + 2);
}

// A second message replaces the first and the five seconds start again.
TEST_F(PopUpTest, ASecondMessageRestartsTheStay) {
  popUp.ShowInfo("first");
  clock.Advance((H() / 2 + 2) * CDlgInfo::kRiseMs);
  clock.Advance(4000);
  popUp.ShowInfo("second");
  EXPECT_EQ(Text(popUp), "second");
  clock.Advance(CDlgInfo::kRiseMs);
  EXPECT_TRUE(popUp.IsStaying());
  clock.Advance(CDlgInfo::kStayMs - 1);
  EXPECT_TRUE(popUp.IsStaying());
  clock.Advance(1);
  EXPECT_TRUE(popUp.IsFalling());

  clock.Advance(20 * CDlgInfo::kFallMs);
  const int falling = popUp.ShownHeight();
  popUp.ShowInfo("third");
  clock.Advance(CDlgInfo::kRiseMs); // a fall step due at the same moment may come first
  EXPECT_FALSE(popUp.IsFalling());
  const int rising = popUp.ShownHeight();
  EXPECT_GE(rising, falling) << "rises from where it is";
  clock.Advance(CDlgInfo::kRiseMs);
  EXPECT_EQ(popUp.ShownHeight(), rising + 2);
}

TEST_F(PopUpTest, HideNowTakesItOffAtOnce) {
  popUp.ShowInfo("Snapshot saved");
  clock.Advance(100);
  popUp.HideNow();
  EXPECT_FALSE(popUp.isVisible());
  EXPECT_EQ(popUp.ShownHeight(), 0);
  EXPECT_EQ(clock.RunningTimers(), 0u);
  popUp.ShowInfo("again");
  clock.Advance(100);
  popUp.close();
  EXPECT_FALSE(popUp.isVisible());
  EXPECT_EQ(clock.RunningTimers(), 0u);
}

TEST_F(PopUpTest, LooksLikeANotice) {
  popUp.ShowInfo("Device 192.168.1.64 connected");
  clock.Advance(400);
  const QImage shot = popUp.grab().toImage();
  SaveShot(shot, "notification_popup");
  EXPECT_EQ(shot.pixelColor(2, shot.height() - 2), QColor(69, 106, 187));
  int white = 0;
  for (int y = CDlgInfo::kCaptionHeight; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      white += shot.pixelColor(x, y) == Qt::white;
  EXPECT_GT(white, 30) << "the message in white";
  EXPECT_EQ(popUp.PictureRect(), QRect(5, CDlgInfo::kCaptionHeight + 5, shot.width() - 10,
                                       shot.height() - CDlgInfo::kCaptionHeight - 25));
  EXPECT_FALSE(popUp.LoadPicture("/no/such/picture.png"));
}

TEST_F(PopUpTest, ALongNoticeFitsWhole) {
  for (const QString& text :
       {QString("Recording saved to /home/operator/VornZUD/Record/Entrance_Channel_1/"
                "20261215/Entrance_Channel_1_20261215163501.mp4"),
        QString("The device Parking (127.0.0.4_5000) could not be reached. Check that it is "
                "switched on, that its cable is plugged in and that its address and port are the "
                "ones entered in the device list, then try again."),
        QString::fromUtf8("Не удалось подключиться к устройству Парковка (127.0.0.4_5000): "
                          "проверьте адрес, порт, имя пользователя и пароль устройства.")}) {
    popUp.ShowInfo(text);
    const auto* label = static_cast<QLabel*>(popUp.GetDlgItem(1155));
    const QRect box = label->contentsRect();
    const QRect need = QFontMetrics(label->font())
                           .boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, label->text());
    EXPECT_TRUE(box.contains(need))
        << text.toStdString() << ": needs " << need.width() << "x" << need.height() << ", has "
        << box.width() << "x" << box.height();
    QString shown = label->text();
    EXPECT_EQ(shown.remove(QChar(0x200B)), text) << "every letter stays";
    EXPECT_GE(QFontInfo(label->font()).pixelSize(), 9);
  }
  clock.Advance(400);
  SaveShot(popUp.grab().toImage(), "notification_popup_long");
}

// A Save button in the work area's lower right corner raises a notice: the notice rises in the
// corner over it, yet takes no click, so the second click on the button still saves, and the
// pointer resting over the notice keeps it up.
TEST_F(PopUpTest, ANoticeInTheCornerNeverTakesTheClickMeantForTheControlBeneath) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  CDlgInfo notice; // the real pointer decides
  QWidget page;
  page.setGeometry(work.right() - 400, work.bottom() - 200, 400, 200);
  QPushButton save("Save", &page);
  save.setGeometry(page.width() - 130, page.height() - 50, 110, 30);
  int saves = 0;
  QObject::connect(&save, &QPushButton::clicked, [&] {
    ++saves;
    notice.ShowInfo("Saved");
  });
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const QPoint middle(save.width() / 2, save.height() / 2);
  const QRect button(save.mapToGlobal(QPoint(0, 0)), save.size());
  QCursor::setPos(button.center());
  QTest::mouseClick(&save, Qt::LeftButton, {}, middle);
  clock.Advance((H() / 2 + 2) * CDlgInfo::kRiseMs);
  ASSERT_TRUE(notice.IsStaying()) << "fully up";
  EXPECT_EQ(notice.frameGeometry().topLeft(), At(H() + 2)) << "the corner of the work area";
  ASSERT_TRUE(notice.frameGeometry().intersects(button)) << "it lies over the button";

  // The window system sends the click to what lies beneath (the whole program's test clicks
  // through one under X); here the window says so to it.
  ASSERT_NE(notice.windowHandle(), nullptr);
  EXPECT_TRUE(notice.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(notice.testAttribute(Qt::WA_TransparentForMouseEvents));
  QTest::mouseClick(&save, Qt::LeftButton, {}, middle);
  EXPECT_EQ(saves, 2);

  // The pointer over the notice's rectangle keeps it up; away from it, it falls.
  clock.Advance(3 * CDlgInfo::kStayMs);
  EXPECT_TRUE(notice.IsStaying());
  QCursor::setPos(work.topLeft() + QPoint(5, 5));
  clock.Advance(CDlgInfo::kStayMs + (H() / 2 + 4) * CDlgInfo::kFallMs);
  EXPECT_FALSE(notice.isVisible()) << "fallen and hidden";
}

// The detail a caller gives (why an import failed) is shown under the message.
TEST_F(PopUpTest, TheDetailIsShownUnderTheMessage) {
  popUp.ShowInfo("Configuration import failed.", "SoftData.ini is not a regular file");
  EXPECT_EQ(Text(popUp).remove(QChar(0x200B)),
            "Configuration import failed.\nSoftData.ini is not a regular file");
}
