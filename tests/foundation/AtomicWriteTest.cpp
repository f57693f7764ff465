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

// Only names no person gives are leftovers: a write removes those of its own target that nobody
// holds, the sweep of a program folder any that nobody holds; the user's files that merely look
// alike stay through both.
TEST(AtomicWrite, OnlyTheLeftoversOfKilledWritesGo) {
  QTemporaryDir dir;
  const auto plant = [&](const QString& name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("partial");
  };
  const struct {
    const char* name;
    bool held;
    bool removedByWrite; // of clip.avi
    bool removedBySweep;
  } cases[] = {
      {"clip.avi.vornzud-0123456789abcdef", false, true, true},
      {"other.avi.vornzud-0123456789abcdef", false, false, true}, // not the target's
      {"clip.avi.vornzud-fedcba9876543210", true, false, false},
      {"x.tmp-backup", false, false, false},
      {"holiday.tmp-backup", false, false, false},
      {".y.z.part", false, false, false},
      {".thesis.draft1.part", false, false, false},
      {"clip.avi.tmp-a1B2c3", false, false, false},
      {".clip.avi.Xy12Zq.part", false, false, false},
      {"clip.avi.vornzud-0123456789ABCDEF", false, false, false},
      {"clip.avi.vornzud-0123456789abcde", false, false, false},
      {"clip.avi.vornzud-0123456789abcdeg", false, false, false},
      {".vornzud-0123456789abcdef", false, false, false},
      {"clip.avi.part", false, false, false},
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
    EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.removedByWrite) << c.name;
  EXPECT_EQ(RemoveStaleWriteTemps(dir.path()), 1);
  for (const auto& c : cases)
    EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.removedByWrite && !c.removedBySweep)
        << c.name;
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
      [&](QIODevice& out, QString* why) {
        const QStringList temps = QDir(dir.path()).entryList({"backup.conf.vornzud-*"});
        EXPECT_EQ(temps.size(), 1);
        EXPECT_EQ(ModeOf(dir.filePath(temps.value(0))), 0600);
        out.write("half");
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
      path, [](QIODevice& out, QString*) { return out.write("secret") == 6; }, nullptr, 0600));
  EXPECT_EQ(ModeOf(path), 0600);
  EXPECT_EQ(FileBytes(path), "secret");
}
