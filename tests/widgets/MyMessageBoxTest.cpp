/*
 * Checks the message box from its numeric type through to its result: which buttons a type shows,
 * where they stand, what they say, and what a click, a key or the close box returns. Most tests
 * read the result straight from a box that is merely shown; one runs the modal loop and answers it
 * from a timer. The last two cover database errors, which appear as one notice without stopping
 * the caller, and long texts, which make the box grow and then scroll. The language table and the
 * database error sink are global, so the fixture loads the first, and the test that replaces the
 * second puts it back.
 */
#include "widgets/MyMessageBox.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"

#include "support/VisibleNotices.h"
#include "support/WaitUntil.h"
#include "widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Loads the Russian texts before each test. A failed ASSERT in SetUp keeps the test body from
// running, so no test compares captions against an unloaded table.
class MessageBoxTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CLanTable::Global().Load("LanTable-ru.xml")); }
};

QPushButton* button(const MyMessageBox& box, int id) {
  return qobject_cast<QPushButton*>(box.GetDlgItem(id));
}

// Runs f on the first message box that shows, from inside its modal loop.
void whenBoxShows(std::function<void(MyMessageBox*)> f) {
  // The caller goes on to block in DoModal, so this helper returns at once and leaves a timer that
  // looks for a visible box every 5 ms. The lambda holds the timer and f by value because both
  // must outlive this call.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<MyMessageBox*>(w);
      if (box && box->isVisible()) {
        // Stopped before f runs: if f processes events, the timer must not fire again and answer a
        // second time. It is released with deleteLater because this code runs inside the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        f(box);
        return;
      }
    }
  });
  timer->start(5);
}

} // namespace

TEST_F(MessageBoxTest, TypesDecideButtonsTextsPlacesAndResults) {
  const int W = 294;
  // One row per type, with buttons, text ids and results in the same left-to-right order. Types 3
  // and 4 share their first two texts, but the second answer returns 7 in type 3 and 2 in type 4,
  // where it sits on the cancel button. Types 2 and 9 show and return the same as type 1.
  const struct {
    int type;
    std::vector<int> shown; // from the left
    std::vector<int> texts; // language text ids
    std::vector<int> results;
  } cases[] = {
      {0, {IDOK}, {10293}, {1}},
      {1, {IDOK, IDCANCEL}, {10293, 10294}, {1, 2}},
      {3, {IDOK, MyMessageBox::kNoId, IDCANCEL}, {10290, 10291, 10294}, {1, 7, 2}},
      {4, {IDOK, IDCANCEL}, {10290, 10291}, {1, 2}},
      {2, {IDOK, IDCANCEL}, {10293, 10294}, {1, 2}},
      {9, {IDOK, IDCANCEL}, {10293, 10294}, {1, 2}},
  };
  // Pins one text to a known word. Without it the caption checks below would also pass if both the
  // button and the table gave an empty text.
  ASSERT_EQ(GetLanText(10294), QString::fromUtf8("Отмена"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    for (size_t clicked = 0; clicked < c.shown.size(); ++clicked) {
      // A click closes the box, so each button is tried on a new one.
      MyMessageBox box("Delete the device?", "Prompt", c.type);
      box.show();
      EXPECT_EQ(box.windowTitle(), "Prompt");
      EXPECT_EQ(box.size(), QSize(W, 128)); // the caption strip above the template
      std::vector<int> visible;
      for (int id : {IDOK, MyMessageBox::kNoId, IDCANCEL})
        if (button(box, id)->isVisible())
          visible.push_back(id);
      // The loop above collects the buttons by id; sorting by x turns that into the order on
      // screen, which is what the table lists.
      std::sort(visible.begin(), visible.end(),
                [&](int a, int b) { return button(box, a)->x() < button(box, b)->x(); });
      ASSERT_EQ(visible, c.shown);
      for (size_t i = 0; i < visible.size(); ++i) {
        const QPushButton* b = button(box, visible[i]);
        EXPECT_EQ(b->text(), GetLanText(c.texts[i]));
        EXPECT_GE(b->x(), 0);
        // QRect's right() is the last column inside the rectangle, so the limit is 293 for a box
        // 294 wide.
        EXPECT_LE(b->geometry().right(), W - 1);
      }
      QTest::mouseClick(button(box, c.shown[clicked]), Qt::LeftButton);
      EXPECT_FALSE(box.isVisible());
      EXPECT_EQ(box.result(), c.results[clicked]);
    }
  }
}

TEST_F(MessageBoxTest, ButtonPlaces) {
  // These boxes are never shown: the places must already be set when the constructor returns.
  auto x = [](int type, int id) {
    MyMessageBox box("", "", type);
    return box.GetDlgItem(id)->x();
  };
  auto right = [](int type, int id) {
    // The 1 added gives the first column after the button, so subtracting it from the next
    // button's x yields the gap itself.
    MyMessageBox box("", "", type);
    return box.GetDlgItem(id)->geometry().right() + 1;
  };
  // A button is as wide as its template place, or as its text needs ("Отмена" needs more).
  auto width = [](int type, int id) {
    MyMessageBox box("", "", type);
    return box.GetDlgItem(id)->width();
  };
  // One button centred; two centred with 60 pixels between them; the template's places else.
  EXPECT_EQ(x(0, IDOK), (294 - 73) / 2);
  for (int type : {1, 4}) {
    // What both buttons and the gap leave over is split in half. A cancel button 73 wide, for
    // example, would put OK at (294 - 73 - 73 - 60) / 2 = 44.
    EXPECT_EQ(x(type, IDOK), (294 - 73 - width(type, IDCANCEL) - 60) / 2);
    EXPECT_EQ(x(type, IDCANCEL) - right(type, IDOK), 60);
  }
  EXPECT_EQ(x(2, IDOK), 45);
  EXPECT_EQ(x(2, IDCANCEL), 144);
  // Three buttons: equal gaps, the whole row centred inside the box.
  const int gap1 = x(3, MyMessageBox::kNoId) - right(3, IDOK);
  const int gap2 = x(3, IDCANCEL) - right(3, MyMessageBox::kNoId);
  EXPECT_EQ(gap1, gap2);
  // Compares the left margin with the right one. Whole pixels cannot always split the rest evenly,
  // so a difference of 1 is accepted.
  EXPECT_LE(std::abs(x(3, IDOK) - (294 - right(3, IDCANCEL))), 1);
  // The buttons of a box stand on one line at one height; the two answers of a question are
  // one size.
  for (int type : {1, 3, 4}) {
    MyMessageBox box("Delete the map?", "Prompt", type);
    const QRect ok = box.GetDlgItem(IDOK)->geometry();
    for (int id : {IDCANCEL, int(MyMessageBox::kNoId)}) {
      // Just type 3 shows the third button, so its place means nothing for the others.
      if (type != 3 && id == MyMessageBox::kNoId)
        continue;
      const QRect other = box.GetDlgItem(id)->geometry();
      EXPECT_EQ(other.top(), ok.top()) << type << " " << id;
      EXPECT_EQ(other.height(), ok.height()) << type << " " << id;
      if (type != 3) {
        EXPECT_EQ(other.width(), ok.width()) << type << " " << id;
      }
    }
    if (type == 1)
      SaveShot(box.grab().toImage(), "message_box_question");
  }
}

TEST_F(MessageBoxTest, Keyboard) {
  {
    MyMessageBox box("text", "caption", 0);
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.result(), IDCANCEL) << "Escape cancels even without a cancel button";
  }
  {
    MyMessageBox box("text", "caption", 1);
    box.show();
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), IDOK) << "Enter takes the default button";
  }
  {
    MyMessageBox box("text", "caption", 3);
    box.show();
    // QApplication::focusWidget() reports a widget of the active window, so the box must be active
    // before the focus can be followed. Tab then leads from OK to the middle button, and Space
    // presses it.
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_EQ(QApplication::focusWidget(), box.GetDlgItem(IDOK));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box.GetDlgItem(MyMessageBox::kNoId));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(box.result(), IDNO);
  }
  {
    MyMessageBox box("text", "caption", 1);
    box.show();
    box.close();
    EXPECT_EQ(box.result(), IDCANCEL) << "the close box";
  }
}

TEST_F(MessageBoxTest, DoModalReturnsTheResultOfARealClick) {
  MyMessageBox box("Save the changes?", "Prompt", 3);
  // Must be set up before DoModal, which blocks until the box is answered.
  whenBoxShows([](MyMessageBox* shown) {
    QTest::mouseClick(shown->GetDlgItem(MyMessageBox::kNoId), Qt::LeftButton);
  });
  EXPECT_EQ(box.DoModal(), IDNO);
}

TEST_F(MessageBoxTest, PaintsOnlyTheButtonsItShows) {
  auto picture = [](int type) {
    MyMessageBox box("", "", type);
    box.show();
    return box.grab().toImage();
  };
  // True when every pixel of the rectangle equals its top-left one, which means nothing was drawn
  // over the plain background there.
  auto uniform = [](const QImage& image, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (image.pixel(x, y) != image.pixel(r.topLeft()))
          return false;
    return true;
  };
  MyMessageBox two("", "", 1), one("", "", 0);
  // Where the two-button box has its cancel button and the one-button box no button.
  QRect cancel = two.GetDlgItem(IDCANCEL)->geometry();
  // The centred OK button of the one-button box may reach into the cancel button's place. Cutting
  // the rectangle off at its right edge keeps that button from making the area look painted.
  cancel.setLeft(std::max(cancel.left(), one.GetDlgItem(IDOK)->geometry().right() + 1));
  EXPECT_FALSE(uniform(picture(1), cancel));
  EXPECT_TRUE(uniform(picture(0), cancel)) << "type 0 shows no cancel button there";
}

// A write that fails on the UI thread (a full disk fails them all) never stops its caller: one
// notice per cause, not modal, shown once the caller is done.
TEST_F(MessageBoxTest, DatabaseErrorsOnTheUiThreadShowOneNoticeThatIsNotModal) {
  // Keeps the sink that was active, so that it can be put back at the end; InstallDbErrorBox then
  // sets the one under test.
  const DbErrorSink previous = SetDbErrorSink({});
  MyMessageBox::InstallDbErrorBox();
  int modalBoxes = 0; // a modal box would stop each call until it is answered
  QTimer watcher;
  // A modal box would hold its caller for ever in a test. The watcher counts and rejects it from
  // inside that box's loop, so the mistake shows as a wrong count and not as a hang.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<MyMessageBox*>(QApplication::activeModalWidget())) {
      ++modalBoxes;
      box->reject();
    }
  });
  watcher.start(5);
  // With no connection each ExecuteSql below fails with the same cause.
  SetAppConnection(nullptr);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(ExecuteSql("delete from Log"));
  EXPECT_EQ(modalBoxes, 0);
  // No event loop has run since the first failure, so a notice that waits for its caller cannot be
  // visible yet.
  EXPECT_TRUE(VisibleNotices().isEmpty()) << "shown once the caller is done";
  ASSERT_TRUE(WaitUntil([&] { return !VisibleNotices().isEmpty(); }));
  // The same cause again while its notice is still open: it must not add a second one.
  EXPECT_FALSE(ExecuteSql("delete from Log"));
  QTest::qWait(50); // time for a second notice, which must not come
  const QList<MyMessageBox*> shown = VisibleNotices();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(modalBoxes, 0);
  EXPECT_FALSE(shown[0]->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(shown[0]->windowTitle(), QString::fromUtf8("Ошибка"));
  EXPECT_EQ(qobject_cast<QLabel*>(shown[0]->GetDlgItem(MyMessageBox::kMessageId))->text(),
            "No database connection");
  EXPECT_FALSE(shown[0]->GetDlgItem(IDCANCEL)->isVisible());
  // A QPointer turns null when its object is destroyed, so it can be asked after the box is gone.
  QPointer<MyMessageBox> closed = shown[0];
  QTest::mouseClick(shown[0]->GetDlgItem(IDOK), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] {
    // Deferred deletes are sent explicitly, because Qt may hold them back while events are merely
    // processed from within a running function.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed.isNull();
  })) << "a closed notice is freed";
  SetDbErrorSink(previous);
}

// The box grows to its text up to the screen's height; beyond that the text scrolls. Every line
// stays readable, and the buttons stand below the text.
TEST_F(MessageBoxTest, GrowsToItsTextThenScrolls) {
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
  auto lines = [](int n) {
    QStringList text;
    for (int i = 1; i <= n; ++i)
      text << QString("Line %1 of the message: the disk /media/record1 cannot be written").arg(i);
    return text.join('\n');
  };
  {
    MyMessageBox box(lines(1), "Notice", 1);
    box.show();
    EXPECT_EQ(box.size(), QSize(294, 128)) << "a short text keeps the template's size";
  }
  {
    MyMessageBox box(lines(12), "Notice", 1);
    box.show();
    auto* label = qobject_cast<QLabel*>(box.GetDlgItem(MyMessageBox::kMessageId));
    EXPECT_GT(box.height(), 128);
    EXPECT_LE(box.height(), screen);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "nothing is cut";
    EXPECT_EQ(label->window(), &box);
    // Mapped into the box's coordinates, so the comparison with the buttons holds even if the
    // label's parent is not the box itself.
    const int textBottom = label->mapTo(&box, QPoint(0, label->height())).y();
    for (int id : {IDOK, IDCANCEL}) {
      EXPECT_GT(box.GetDlgItem(id)->y(), textBottom) << id;
      EXPECT_LE(box.GetDlgItem(id)->geometry().bottom(), box.height() - 1) << id;
    }
    EXPECT_TRUE(box.findChildren<QScrollArea*>().isEmpty()) << "it fits: nothing scrolls";
    box.grab().save(QDir::tempPath() + "/vz-messagebox-grown.png");
  }
  {
    MyMessageBox box(lines(200), "Notice", 0);
    box.show();
    // Two hundred lines need more than any usual screen offers, so the height stops exactly at the
    // available one and the label moves into a scroll area at its full height.
    EXPECT_EQ(box.height(), screen);
    const QList<QScrollArea*> scrolls = box.findChildren<QScrollArea*>();
    ASSERT_EQ(scrolls.size(), 1);
    auto* label = qobject_cast<QLabel*>(box.GetDlgItem(MyMessageBox::kMessageId));
    EXPECT_EQ(scrolls[0]->widget(), label);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "nothing is cut";
    QScrollBar* bar = scrolls[0]->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_LE(scrolls[0]->geometry().bottom(), box.GetDlgItem(IDOK)->y());
    EXPECT_LE(box.GetDlgItem(IDOK)->geometry().bottom(), box.height() - 1);
    // The wheel brings the last line into view.
    for (int i = 0; i < 400 && bar->value() < bar->maximum(); ++i) {
      QWheelEvent wheel(QPointF(10, 10), scrolls[0]->viewport()->mapToGlobal(QPointF(10, 10)),
                        QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(scrolls[0]->viewport(), &wheel);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    box.grab().save(QDir::tempPath() + "/vz-messagebox-scrolled.png");
  }
}
