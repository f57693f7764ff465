#pragma once
// The fixture of the alarm and schedule editors: the device-tree fixture's seeded database and
// cache, the plans and schedules loaded into memory, the operation log and every message box
// recorded, and the program's look for the pictures (left in the working folder).
#include "device/tree/BoxAnswers.h"
#include "device/tree/TreeFixture.h"

#include "events/LinkagePlans.h"
#include "widgets/SkinTheme.h"

#include <QCheckBox>
#include <QDir>

class AlarmConfigFixture : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    LinkagePlans().LoadTriggers();
    LinkagePlans().LoadTimeSchedules();
    RecordLog();
    previousSink = SetDbErrorSink([this](const QString& m) { dbErrors << m; });
  }
  void TearDown() override {
    SetDbErrorSink(previousSink);
    TreeFixture::TearDown();
  }
  // Every later update of the table fails as a locked file would.
  static void RefuseUpdates(const QString& table) {
    ASSERT_TRUE(ExecuteSql(QString("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON [%1] BEGIN "
                                   "SELECT RAISE(ABORT, 'the file is read-only'); END")
                               .arg(table)));
  }
  static QString Stored(const QString& table, const QString& column, int id,
                        const QString& key = "ID") {
    return GetFieldTextByKey(table, column, key, id);
  }
  // On the box's indicator, where a click ticks it.
  static void Tick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  }
  static void Picture(QWidget* w, const QString& name) {
    QDir().mkpath("look");
    EXPECT_TRUE(w->grab().save("look/" + name + ".png"));
  }

  BoxAnswers boxes;
  QStringList dbErrors;
  DbErrorSink previousSink;
};
