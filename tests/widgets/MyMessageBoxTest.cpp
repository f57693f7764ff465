#include "widgets/MyMessageBox.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CLanTable::Global().Load("LanTable-ru.xml")); }
};

QPushButton* button(const MyMessageBox& box, int id) {
  return qobject_cast<QPushButton*>(box.GetDlgItem(id));
}

// Runs f on the first message box that shows, from inside its modal loop.
void whenBoxShows(std::function<void(MyMessageBox*)> f) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<MyMessageBox*>(w);
      if (box && box->isVisible()) {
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
  ASSERT_EQ(GetLanText(10294), QString::fromUtf8("Отмена"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    for (size_t clicked = 0; clicked < c.shown.size(); ++clicked) {
      MyMessageBox box("Delete the device?", "Prompt", c.type);
      box.show();
      EXPECT_EQ(box.windowTitle(), "Prompt");
      EXPECT_EQ(box.size(), QSize(W, 128)); // the caption strip above the template
      std::vector<int> visible;
      for (int id : {IDOK, MyMessageBox::kNoId, IDCANCEL})
        if (button(box, id)->isVisible())
          visible.push_back(id);
      std::sort(visible.begin(), visible.end(),
                [&](int a, int b) { return button(box, a)->x() < button(box, b)->x(); });
      ASSERT_EQ(visible, c.shown);
      for (size_t i = 0; i < visible.size(); ++i) {
        const QPushButton* b = button(box, visible[i]);
        EXPECT_EQ(b->text(), GetLanText(c.texts[i]));
        EXPECT_GE(b->x(), 0);
        EXPECT_LE(b->geometry().right(), W - 1);
      }
      QTest::mouseClick(button(box, c.shown[clicked]), Qt::LeftButton);
      EXPECT_FALSE(box.isVisible());
      EXPECT_EQ(box.result(), c.results[clicked]);
    }
  }
}

TEST_F(MessageBoxTest, ButtonPlaces) {
  auto x = [](int type, int id) {
    MyMessageBox box("", "", type);
    return box.GetDlgItem(id)->x();
  };
  auto right = [](int type, int id) {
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
    EXPECT_EQ(x(type, IDOK), (294 - 73 - width(type, IDCANCEL) - 60) / 2);
    EXPECT_EQ(x(type, IDCANCEL) - right(type, IDOK), 60);
  }
  EXPECT_EQ(x(2, IDOK), 45);
  EXPECT_EQ(x(2, IDCANCEL), 144);
  // Three buttons: equal gaps, the whole row centred inside the box.
  const int gap1 = x(3, MyMessageBox::kNoId) - right(3, IDOK);
  const int gap2 = x(3, IDCANCEL) - right(3, MyMessageBox::kNoId);
  EXPECT_EQ(gap1, gap2);
  EXPECT_LE(std::abs(x(3, IDOK) - (294 - right(3, IDCANCEL))), 1);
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
  auto uniform = [](const QImage& image, const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (image.pixel(x, y) != image.pixel(r.topLeft()))
          return false;
    return true;
  };
  MyMessageBox two("", "", 1);
  const QRect cancel = two.GetDlgItem(IDCANCEL)->geometry();
  EXPECT_FALSE(uniform(picture(1), cancel));
  EXPECT_TRUE(uniform(picture(0), cancel)) << "type 0 shows no cancel button there";
}

TEST_F(MessageBoxTest, DatabaseErrorsOnTheUiThreadShowOneBox) {
  const DbErrorSink previous = SetDbErrorSink({});
  MyMessageBox::InstallDbErrorBox();
  QString caption, text;
  int boxes = 0;
  whenBoxShows([&](MyMessageBox* box) {
    ++boxes;
    caption = box->windowTitle();
    text = qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
    EXPECT_FALSE(box->GetDlgItem(IDCANCEL)->isVisible());
    QTest::mouseClick(box->GetDlgItem(IDOK), Qt::LeftButton);
  });
  SetAppConnection(nullptr);
  EXPECT_FALSE(ExecuteSql("delete from Log"));
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, QString::fromUtf8("Ошибка"));
  EXPECT_EQ(text, "No database connection");
  SetDbErrorSink(previous);
}
