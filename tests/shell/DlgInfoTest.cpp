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
  popUp.ShowInfo("Camera 1 is offline", "ignored");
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

// A Save button in the screen's lower right corner raises a notice: the notice rises beside it,
// so a second click still lands on the button.
TEST_F(PopUpTest, ANoticeNeverCoversTheControlThatRaisedIt) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget page;
  page.setGeometry(work.right() - 400, work.bottom() - 200, 400, 200);
  QPushButton save("Save", &page);
  save.setGeometry(page.width() - 130, page.height() - 50, 110, 30);
  int saves = 0;
  QObject::connect(&save, &QPushButton::clicked, [&] {
    ++saves;
    popUp.ShowInfo("Saved");
  });
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const QPoint middle(save.width() / 2, save.height() / 2);
  QCursor::setPos(save.mapToGlobal(middle));
  QTest::mouseClick(&save, Qt::LeftButton, {}, middle);
  for (int step = 0; step < H() / 2 + 2; ++step)
    clock.Advance(CDlgInfo::kRiseMs);
  ASSERT_TRUE(popUp.IsStaying()) << "fully up";
  const QRect button(save.mapToGlobal(QPoint(0, 0)), save.size());
  EXPECT_FALSE(popUp.frameGeometry().intersects(button))
      << "notice at " << popUp.frameGeometry().x() << "," << popUp.frameGeometry().y();
  EXPECT_GE(popUp.frameGeometry().left(), work.left());
  EXPECT_EQ(QApplication::widgetAt(button.center()), &save) << "the second click finds the button";
  QTest::mouseClick(&save, Qt::LeftButton, {}, middle);
  EXPECT_EQ(saves, 2);
}

// A first notice raised with the pointer elsewhere stands in the corner; the second, after a
// click on a Save button in that corner, must not cover the button, whether the first has fallen
// away (and is hidden) or is still up.
TEST_F(PopUpTest, TheSecondNoticeIsPlacedAnewAwayFromTheButtonPressed) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  struct Road {
    const char* name;
    bool firstFallen;
  } roads[] = {{"after the first fell", true}, {"while the first is up", false}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    PopUp notice;
    QWidget page;
    page.setGeometry(work.right() - 400, work.bottom() - 200, 400, 200);
    QPushButton save("Save", &page);
    save.setGeometry(page.width() - 130, page.height() - 50, 110, 30);
    QLineEdit name(&page); // the operator types here first, away from the corner
    name.setGeometry(10, 10, 150, 24);
    QObject::connect(&save, &QPushButton::clicked, [&] { notice.ShowInfo("Saved"); });
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    name.setFocus();

    QCursor::setPos(work.topLeft() + QPoint(5, 5));
    notice.ShowInfo("Camera 1 is online");
    clock.Advance((H() / 2 + 2) * CDlgInfo::kRiseMs);
    ASSERT_TRUE(notice.IsStaying());
    const QRect button(save.mapToGlobal(QPoint(0, 0)), save.size());
    ASSERT_TRUE(notice.frameGeometry().intersects(button)) << "the first stands in the corner";
    if (road.firstFallen) {
      clock.Advance(CDlgInfo::kStayMs + (H() / 2 + 4) * CDlgInfo::kFallMs);
      ASSERT_FALSE(notice.IsFalling());
      EXPECT_FALSE(notice.isVisible()) << "a notice that has fallen is hidden";
    }

    const QPoint middle(save.width() / 2, save.height() / 2);
    QCursor::setPos(save.mapToGlobal(middle));
    QTest::mouseClick(&save, Qt::LeftButton, {}, middle);
    clock.Advance((H() / 2 + 3) * CDlgInfo::kRiseMs); // a fallen notice rises from -2
    ASSERT_TRUE(notice.IsStaying());
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(notice.frameGeometry().intersects(button))
        << "notice at " << notice.frameGeometry().x() << "," << notice.frameGeometry().y();
    EXPECT_EQ(Text(notice), "Saved");
  }
}

TEST(NoticePlace, RightOfTheWorkAreaUnlessThatCoversAControl) {
  const QRect work(0, 0, 1280, 760);
  const std::pair rows{680, 800};
  struct Case {
    QList<QRect> avoid;
    int left;
  } cases[] = {
      {{}, 1020},
      {{QRect(100, 700, 80, 30)}, 1020},             // elsewhere
      {{QRect(1150, 700, 110, 30)}, 1150 - 8 - 260}, // under it: to its left
      {{QRect(10, 700, 1260, 30)}, 1020},            // nowhere clear: the corner
      {{QRect(1150, 700, 110, 30), QRect(800, 600, 100, 100)}, 800 - 8 - 260}, // clear of both
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoticeLeft(work, 260, rows, c.avoid), c.left);
}
