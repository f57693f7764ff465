/*
 * Tests the logger with a fake clock, which makes time stamps, day folders and file names
 * predictable to the second. Open creates the folders and selects the file, and Write appends to
 * the file of the last successful Open, whatever the date has become since. The tests read the
 * files back as raw bytes, so line ends and encoding are checked too. AppendErrorLog works without
 * a logger and picks its file anew in each call.
 */
#include "foundation/Log.h"

#include "platform/Folders.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The marker keeps a file that cannot be opened apart from one that is merely empty.
QByteArray readLog(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct LogFixture : testing::Test {
  QTemporaryDir tmp;
  // Hour, minute and second have one digit each, so the expected names also show the zero padding:
  // 090507.
  FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7))};
  TLog log;
  // This folder does not exist at the start of a test, so Open has to create it along with the day
  // folder.
  QString root() const { return tmp.path() + "/DiskServerLog"; }
};

} // namespace

TEST_F(LogFixture, OpenMakesTheFolderTheDayFolderAndAnEmptyFileNamedByTheSecond) {
  ASSERT_EQ(log.Open(root()), 1);
  const QString file = root() + "/2026-12-13/20261213090507.txt";
  EXPECT_EQ(log.FilePath(), file);
  EXPECT_EQ(log.DayFolder(), root() + "/2026-12-13/");
  EXPECT_TRUE(QFileInfo(file).isFile());
  EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(LogFixture, FolderMayEndWithEitherSeparator) {
  for (const QString suffix : {"/", "\\", ""}) {
    TLog other;
    ASSERT_EQ(other.Open(root() + suffix), 1) << suffix.toStdString();
    EXPECT_EQ(other.FilePath(), root() + "/2026-12-13/20261213090507.txt");
  }
}

TEST_F(LogFixture, EntryHasTheExactBytes) {
  ASSERT_EQ(log.Open(root()), 1);
  EXPECT_NE(log.Write(2, u"disk %s full, %d%% used", QString("D"), 97), 0);
  // 61 seconds turn 09:05:07 into 09:06:08, which shows that the time is taken at each Write and
  // not at Open.
  clock.Advance(61'000);
  log.Write(-1, "plain");
  EXPECT_EQ(readLog(log.FilePath()), "[2026-12-13 09:05:07]2 disk D full, 97% used\r\n\r\n"
                                     "[2026-12-13 09:06:08]-1 plain\r\n\r\n");
}

TEST_F(LogFixture, TheCallersTextIsDataNotAFormat) {
  ASSERT_EQ(log.Open(root()), 1);
  // Without arguments a text is written as it stands, percent signs included. In the next call the
  // inserted argument is not scanned again, so its "%%" stays two characters.
  log.Write(2, "100% of %s %n %d");
  log.Write(2, u"%s", QString("%s %%"));
  EXPECT_EQ(readLog(log.FilePath()), "[2026-12-13 09:05:07]2 100% of %s %n %d\r\n\r\n"
                                     "[2026-12-13 09:05:07]2 %s %%\r\n\r\n");
}

TEST_F(LogFixture, WideTextsAreWrittenAsUtf8AndLongOnesKeepTheirLineEnds) {
  ASSERT_EQ(log.Open(root()), 1);
  log.Write(2, u"磁盘已满 Диск");
  log.Write(3, QString(2000, 'x'));
  const QByteArray bytes = readLog(log.FilePath());
  const QByteArray first = "[2026-12-13 09:05:07]2 磁盘已满 Диск\r\n\r\n";
  ASSERT_TRUE(bytes.startsWith(first));
  const QByteArray second = bytes.mid(first.size());
  // The bracketed time takes 21 bytes. Of the following 1,023, four go to level, blank and CR LF,
  // so 1,019 of the 2,000 letters survive; the last 2 are the blank line's CR LF.
  EXPECT_EQ(second.size(), 21 + TLog::kTextMax + 2) << "level, blank, message and CR LF fit 1,023";
  EXPECT_TRUE(second.endsWith("xxx\r\n\r\n"));
}

TEST_F(LogFixture, ASecondOpenInTheSameSecondKeepsTheFirstFilesEntries) {
  ASSERT_EQ(log.Open(root()), 1);
  log.Write(2, "first");
  ASSERT_EQ(log.Open(root()), 1);
  log.Write(2, "second");
  EXPECT_EQ(readLog(log.FilePath()), "[2026-12-13 09:05:07]2 first\r\n\r\n"
                                     "[2026-12-13 09:05:07]2 second\r\n\r\n");
}

TEST_F(LogFixture, AfterMidnightEntriesStillGoToTheFileOfTheLastOpen) {
  ASSERT_EQ(log.Open(root()), 1);
  clock.Advance(15LL * 3600 * 1000); // 00:05:07 the next day
  log.Write(2, "late");
  EXPECT_EQ(readLog(root() + "/2026-12-13/20261213090507.txt"),
            "[2026-12-14 00:05:07]2 late\r\n\r\n");
  // Write never starts a new day folder; that takes another Open.
  EXPECT_FALSE(QDir(root() + "/2026-12-14").exists());
  ASSERT_EQ(log.Open(root()), 1);
  EXPECT_EQ(log.FilePath(), root() + "/2026-12-14/20261214000507.txt");
}

TEST_F(LogFixture, AFailedOpenLeavesTheLoggerAsItWas) {
  TLog never;
  EXPECT_EQ(never.Open(""), 0);
  EXPECT_NE(never.Write(2, "nowhere"), 0) << "a logger never opened writes nothing";
  EXPECT_TRUE(never.FilePath().isEmpty());

  ASSERT_EQ(log.Open(root()), 1);
  const QString before = log.FilePath();
  // A plain file in the place of a parent folder makes the root impossible to create. The second
  // case gets further, as the root exists and only the day folder's name is taken. After both, the
  // logger must still point to its earlier file.
  QFile blocker(tmp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(log.Open(tmp.path() + "/file/sub"), 0) << "the root cannot be made below a file";
  ASSERT_TRUE(QDir().mkpath(tmp.path() + "/blocked"));
  QFile dayAsFile(tmp.path() + "/blocked/2026-12-13");
  ASSERT_TRUE(dayAsFile.open(QIODevice::WriteOnly));
  dayAsFile.close();
  EXPECT_EQ(log.Open(tmp.path() + "/blocked"), 0) << "the day folder cannot be made";
  EXPECT_EQ(log.FilePath(), before);
  EXPECT_EQ(log.DayFolder(), root() + "/2026-12-13/");
}

TEST_F(LogFixture, ErrorLogAppendsTimeTextAndLineFeed) {
  const QString path = tmp.path() + "/errors.log";
  // A length of 0 takes the whole text, while 6 keeps just "second" of the longer one.
  EXPECT_EQ(AppendErrorLog("first", 0, path.toUtf8().constData()), 0);
  EXPECT_EQ(AppendErrorLog("second and more", 6, path.toUtf8().constData()), 0);
  EXPECT_EQ(readLog(path), "[2026-12-13 09:05:07]first\n[2026-12-13 09:05:07]second\n");
  EXPECT_EQ(AppendErrorLog("x", 0, (tmp.path() + "/none/x.log").toUtf8().constData()), -1);
  EXPECT_EQ(AppendErrorLog("default"), 0);
  // Without a path the entry goes to the program folder. The whole file is compared, so an
  // errorlog.log left there earlier would make this fail.
  EXPECT_EQ(readLog(Folders::ProgramPath("errorlog.log")), "[2026-12-13 09:05:07]default\n");
}
