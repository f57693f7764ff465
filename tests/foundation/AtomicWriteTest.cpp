// A write killed before its rename leaves its temporary file; the next write into that folder
// removes it, but never one that a live writer holds.
#include "foundation/AtomicWrite.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(AtomicWrite, TheLeftoversOfKilledWritesGoAndTheFilesOfLiveOnesStay) {
  QTemporaryDir dir;
  const auto plant = [&](const QString& name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("partial");
  };
  const struct {
    const char* name;
    bool held;
    bool removed;
  } cases[] = {
      {"clip.avi.tmp-a1B2c3", false, true},
      {".clip.avi.Xy12Zq.part", false, true}, // an export of an earlier version
      {"backup.conf.tmp-Q9w8e7", true, false},
      {"notes.tmp-toolong", false, false},
      {"clip.avi.part", false, false},
  };
  std::vector<int> holds;
  for (const auto& c : cases) {
    plant(c.name);
    if (c.held) {
      const int fd = ::open(QFile::encodeName(dir.filePath(c.name)).constData(), O_RDONLY);
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      holds.push_back(fd);
    }
  }
  ASSERT_TRUE(WriteFileAtomically(dir.filePath("clip.avi"), "whole"));
  EXPECT_EQ(FileBytes(dir.filePath("clip.avi")), "whole");
  for (const auto& c : cases)
    EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.removed) << c.name;
  for (int fd : holds)
    ::close(fd);
  EXPECT_EQ(RemoveStaleWriteTemps(dir.path()), 1) << "let go, it is a leftover too";
}

// A write that fails keeps the old file and leaves nothing; the mode the caller gives holds from
// the first byte, an existing file's mode is kept otherwise.
TEST(AtomicWrite, AFailedFillKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("backup.conf");
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  QString error;
  EXPECT_FALSE(ReplaceFileWhole(
      path,
      [](const QString& temp, QString* why) {
        EXPECT_EQ(ModeOf(temp), 0600);
        QFile f(temp);
        f.open(QIODevice::WriteOnly);
        f.write("half");
        *why = "the source went away";
        return false;
      },
      &error));
  EXPECT_EQ(error, "the source went away");
  EXPECT_EQ(FileBytes(path), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList("backup.conf"));

  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(ModeOf(path), 0640);
  ASSERT_TRUE(ReplaceFileWhole(
      path,
      [](const QString& temp, QString*) {
        QFile f(temp);
        return f.open(QIODevice::WriteOnly) && f.write("secret") == 6;
      },
      nullptr, 0600));
  EXPECT_EQ(ModeOf(path), 0600);
  EXPECT_EQ(FileBytes(path), "secret");
}
