#pragma once
// Tests of the user dialogs: a program folder and database of the test's own, whose UserList
// table comes from the shipped SQL script, with the generated skin and the English texts; and
// helpers that run modal dialogs and answer the message boxes they show.

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/QStringPrinter.h"
#include "platform/Folders.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Seeded rows are hashed with few iterations: the check reads the count from the value.
inline constexpr int kTestHashIterations = 1000;

struct UserSpec {
  QString name;
  QString password;
  bool clearPassword = false; // stored as an older installation stored it
  int rights = 0x740;
  int level = 2;
  int remember = 0;
  int defaultUser = 0;
};

class UserDbTest : public testing::Test {
protected:
  void SetUp() override {
    Folders::SeedProgramDir();
    Skin::SetFolder(VZ_SKIN_DIR);
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
    db::Error error;
    connection = db::Connection::Open(home.path("SoftData.ini"), "k", db::OpenMode::Create, &error);
    ASSERT_TRUE(connection) << error.message.toStdString();
    ASSERT_TRUE(connection->Execute(UserListSchema()));
    SetAppConnection(connection);
    previousSink = SetDbErrorSink([this](const QString& m) { dbErrors << m; });
  }
  void TearDown() override {
    SetDbErrorSink(previousSink);
    SetAppConnection(nullptr);
    Skin::SetFolder(QString());
  }

  // The table as the English script creates it.
  static QString UserListSchema() {
    QFile file(QString(VZ_RESOURCE_DIR) + "/SoftData_en.ini");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll().mid(2);
    const QString script =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const auto match = QRegularExpression(R"(CREATE TABLE \[UserList\] \([^;]*\))").match(script);
    EXPECT_TRUE(match.hasMatch());
    return match.captured();
  }

  int AddUser(const UserSpec& u) {
    const QString stored =
        u.clearPassword ? u.password : HashPassword(u.password, kTestHashIterations);
    const qint64 id = ExecuteInsert("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,"
                                    "DefaultUser,UserLevel) values(?,?,?,?,?,?)",
                                    {u.name, stored, u.rights, u.remember, u.defaultUser, u.level});
    EXPECT_GT(id, 0);
    return int(id);
  }
  UserRow Row(int id) const {
    for (const UserRow& row : ReadUserRows())
      if (row.UserID == id)
        return row;
    ADD_FAILURE() << "no user " << id;
    return {};
  }
  int RowCount() const { return GetTableRowCount("UserList"); }

  TempHome home;
  std::shared_ptr<db::Connection> connection;
  DbErrorSink previousSink;
  QStringList dbErrors;
};

// What RunModal returns for a dialog that its driver left open.
inline constexpr int kStillOpen = 100;

// Runs the dialog's DoModal; drive runs once the dialog shows. A dialog that drive leaves open
// is ended with kStillOpen. A dialog that ends before it shows never runs drive.
template <class Dialog> int RunModal(Dialog& dialog, const std::function<void()>& drive) {
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!dialog.isVisible())
      return;
    timer.stop();
    drive();
    if (dialog.isVisible())
      dialog.done(kStillOpen);
  });
  timer.start();
  return dialog.DoModal();
}

// While it lives, every message box that shows is answered with its left button and recorded
// as "caption: text".
class BoxAnswerer {
public:
  BoxAnswerer() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }
  QStringList boxes;

private:
  void answer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<MyMessageBox*>(w);
      if (!box || !box->isVisible())
        continue;
      const auto* text = static_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId));
      boxes << box->windowTitle() + ": " + text->text();
      QTest::mouseClick(box->GetDlgItem(IDOK), Qt::LeftButton);
    }
  }
  QTimer timer_;
};

// "caption: text" of a box with language texts.
inline QString BoxText(int textId, int captionId = 10122) {
  return GetLanText(captionId) + ": " + GetLanText(textId);
}

// Runs f once on the first visible top-level widget of type T, from whatever loop runs then.
template <class T> class WhenShown {
public:
  explicit WhenShown(std::function<void(T*)> f) : f_(std::move(f)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
          timer_.stop();
          f_(t);
          ran = true;
          return;
        }
    });
    timer_.start();
  }
  bool ran = false;

private:
  std::function<void(T*)> f_;
  QTimer timer_;
};

// Replaces the text of a line edit as a user does: select all, then type.
inline void TypeInto(QWidget* edit, const QString& text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  for (const QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(edit, char(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}
