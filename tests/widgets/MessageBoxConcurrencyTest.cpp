// Boxes asked for on worker threads: the widget is always made on the UI thread.
#include "widgets/MyMessageBox.h"

#include "foundation/DbHelpers.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Answers every message box that shows, from inside its modal loop, with answer(box).
class BoxAnswerer {
public:
  explicit BoxAnswerer(std::function<void(MyMessageBox*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<MyMessageBox*>(w);
        if (box && box->isVisible()) {
          ++shown;
          threads.push_back(box->thread());
          texts << qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
          answer_(box);
        }
      }
    });
    timer_.start(5);
  }
  int shown = 0;
  std::vector<QThread*> threads;
  QStringList texts;

private:
  std::function<void(MyMessageBox*)> answer_;
  QTimer timer_;
};

} // namespace

TEST(MessageBoxConcurrency, WorkerWaitsForTheAnswerGivenOnTheUiThread) {
  std::atomic<int> result{0};
  BoxAnswerer answerer([&](MyMessageBox* box) {
    EXPECT_EQ(result, 0) << "the worker is still waiting";
    QTest::mouseClick(box->GetDlgItem(MyMessageBox::kNoId), Qt::LeftButton);
  });
  std::thread worker([&] { result = MyMessageBox::Show("Overwrite?", "caption", 3); });
  ASSERT_TRUE(WaitUntil([&] { return result != 0; }));
  worker.join();
  EXPECT_EQ(result, IDNO);
  EXPECT_EQ(answerer.threads, std::vector<QThread*>{qApp->thread()});
}

TEST(MessageBoxConcurrency, DatabaseErrorOnAWorkerNeverWaitsAndShowsOneBox) {
  const DbErrorSink previous = SetDbErrorSink({});
  MyMessageBox::InstallDbErrorBox();
  SetAppConnection(nullptr);
  // Two threads fail alike at the same time: neither waits, and one box tells of it.
  std::thread a([] { ExecuteSql("delete from Log"); });
  std::thread b([] { ExecuteSql("delete from Log"); });
  a.join();
  b.join();
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no widget before the UI thread runs";
  {
    BoxAnswerer answerer([](MyMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    ASSERT_TRUE(WaitUntil([&] { return answerer.shown > 0; }));
    QTest::qWait(50); // time for a second box, which must not come
    EXPECT_EQ(answerer.shown, 1);
    EXPECT_EQ(answerer.threads, std::vector<QThread*>{qApp->thread()});
    EXPECT_EQ(answerer.texts, QStringList{"No database connection"});

    // Once the box is gone, a new failure is shown again.
    std::thread c([] { ExecuteSql("delete from Log"); });
    c.join();
    ASSERT_TRUE(WaitUntil([&] { return answerer.shown == 2; }));
  }
  SetDbErrorSink(previous);
}
