// Which recording failures are told: once per cause in its place, again after another cause or a
// recording that began there; and the folder that keeps a record file from being written.
#include "events/RecordNotices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

TEST(RecordNoticesTest, ACauseThatRepeatsIsToldOnceUntilItChangesOrARecordingBegins) {
  struct Step {
    const char* scope;
    const char* cause; // null: a recording began in the file named by scope (device "dev")
    bool told;
  };
  const Step steps[] = {
      {"/rec/Gate", "60118", true},  {"/rec/Gate", "60118", false},
      {"/rec/Gate", "60118", false}, {"/rec/Yard", "60118", true},
      {"dev", "60112", true},        {"dev", "60112", false},
      {"/rec/Gate", "60103", true},  {"/rec/Gate", "60118", true},
      {"/rec/Gate", "60118", false}, {"/rec/Yard/2026_01_05/P_01/10_00_00.asf", nullptr, false},
      {"/rec/Yard", "60118", true},  {"/rec/Gate", "60118", false},
      {"dev", "60112", true},
  };
  RecordNotices notices;
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    if (!step.cause) {
      notices.Began(step.scope, "dev");
      continue;
    }
    EXPECT_EQ(notices.Tell(step.scope, step.cause), step.told) << step.scope << " " << step.cause;
  }
}

TEST(RecordNoticesTest, TheFolderThatKeepsAFileFromBeingWrittenIsFoundFromTheDiskDown) {
  struct Case {
    const char* name;
    std::function<void(const QString& disk)> make;
    const char* broken; // below the disk, "" for none
  };
  const Case cases[] = {
      {"all there", [](const QString& d) { QDir().mkpath(d + "Gate/day/P_01"); }, ""},
      {"nothing made yet", [](const QString&) {}, ""},
      {"device folder is a file",
       [](const QString& d) {
         QFile file(d + "Gate");
         file.open(QIODevice::WriteOnly);
       },
       "Gate"},
      {"day folder is a file",
       [](const QString& d) {
         QDir().mkpath(d + "Gate");
         QFile file(d + "Gate/day");
         file.open(QIODevice::WriteOnly);
       },
       "Gate/day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tmp;
    const QString disk = tmp.path() + "/rec/";
    QDir().mkpath(disk);
    c.make(disk);
    const QString file = disk + "Gate/day/P_01/10_00_00.asf";
    const QString expected = *c.broken ? disk + c.broken : QString();
    EXPECT_EQ(UnwritableFolderOf(file, disk), expected);
    EXPECT_EQ(UnwritableFolderOf(file, QString()), expected) << "off any disk";
  }
}
