/*
 * Runs the folder helpers against real files in temporary folders: making paths, emptying trees,
 * reading dates from folder names, listing the disks on offer and explaining a failed write. The
 * delete tests on the shared tree check both that it was emptied as far as asked and that the
 * targets of its links still exist. The disk and write tests also touch state outside the
 * temporary folder, namely stored settings, mounts and the loaded language table.
 */
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/RecordingFolders.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "support/ScopedMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

namespace {

// ASSERT_TRUE returns from this helper alone, so after a failed open the calling test is marked as
// failed but runs on. The file is closed by its destructor, which puts the data on disk before the
// caller goes on.
void writeFile(const QString& path, const QByteArray& data = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QStringList entriesBelow(const QString& folder) {
  QStringList names;
  // Hidden and System are needed so that dot files and broken links count as entries too; without
  // them a delete that left such an entry behind would look complete.
  for (const QFileInfo& i : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System))
    names << i.fileName();
  return names;
}

// A tree that holds files, sub-folders, a read-only file, a hidden file and links to a folder and
// a file outside it. The outside folder must survive every delete.
struct TreeFixture : testing::Test {
  QTemporaryDir tmp;
  QString tree = tmp.path() + "/tree";
  QString outside = tmp.path() + "/outside";

  void SetUp() override {
    writeFile(outside + "/keep.txt");
    writeFile(outside + "/sub/keep2.txt");
    writeFile(tree + "/a.avi");
    writeFile(tree + "/.hidden");
    writeFile(tree + "/2005_04_28/P_01/09_05_07.avi");
    writeFile(tree + "/2005_04_28/readonly.avi");
    // A file without write permission can still be removed, since on Linux that depends on the
    // rights of its folder.
    QFile::setPermissions(tree + "/2005_04_28/readonly.avi", QFile::ReadOwner);
    ASSERT_TRUE(QFile::link(outside, tree + "/2005_04_28/link-to-outside"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", tree + "/file-link"));
  }

  // One file lies directly in the outside folder and one a level deeper, so a delete that went
  // through the folder link or removed the target of the file link shows up here.
  void expectOutsideIntact() {
    EXPECT_TRUE(QFileInfo(outside + "/keep.txt").isFile());
    EXPECT_TRUE(QFileInfo(outside + "/sub/keep2.txt").isFile());
  }
};

} // namespace

TEST(FileSystem, CreatePathDirectoriesMakesEveryFolderUpToTheLastSeparator) {
  QTemporaryDir tmp;
  const QString base = tmp.path();
  CreatePathDirectories(base + "/a/b");
  EXPECT_TRUE(QFileInfo(base + "/a").isDir());
  EXPECT_FALSE(QFileInfo(base + "/a/b").exists()) << "a last component is a file name";
  // Backslashes count as separators as well, and the closing one makes "c" a folder instead of a
  // file name.
  CreatePathDirectories(base + "\\a\\b\\c\\");
  EXPECT_TRUE(QFileInfo(base + "/a/b/c").isDir());
  CreatePathDirectories(base + "/a/b/c/"); // all there: nothing to report
  writeFile(base + "/file");
  CreatePathDirectories(base + "/file/x/y/"); // fails silently
  EXPECT_FALSE(QFileInfo(base + "/file/x").exists());
}

TEST(FileSystem, MakeDirectoryPathStopsAtTheFirstFailure) {
  QTemporaryDir tmp;
  const QString base = tmp.path();
  // The cases run in order on one tree, so the repeated path finds its folders already made and
  // must still give TRUE.
  struct Case {
    QString path;
    BOOL result;
  } cases[] = {
      {"", FALSE},
      {"Record", FALSE}, // no separator
      {base + "/r/s/t", TRUE},
      {base + "/r/s/t/", TRUE},
      {base + "/r/s/t/", TRUE}, // all there
      {base + "/f/x/", FALSE},  // "f" is a file
  };
  // Has to exist before the loop, because the last case needs a plain file where a folder would
  // go.
  writeFile(base + "/f");
  for (const Case& c : cases)
    EXPECT_EQ(MakeDirectoryPath(c.path), c.result) << c.path.toStdString();
  EXPECT_TRUE(QFileInfo(base + "/r/s").isDir());
  EXPECT_TRUE(QFileInfo(base + "/r/s/t").isDir());
}

TEST(FileSystem, DirectoryExistsAndNextSeparator) {
  QTemporaryDir tmp;
  EXPECT_TRUE(DirectoryExists(tmp.path()));
  EXPECT_FALSE(DirectoryExists(tmp.path() + "/missing"));
  EXPECT_FALSE(DirectoryExists(""));
  // In D:\Rec/x the backslash is at index 2 and the slash at index 6. Searching from 7 finds
  // nothing more and gives -1.
  EXPECT_EQ(FindNextPathSeparator("D:\\Rec/x", 0), 2);
  EXPECT_EQ(FindNextPathSeparator("D:\\Rec/x", 3), 6);
  EXPECT_EQ(FindNextPathSeparator("D:\\Rec/x", 7), -1);
}

TEST_F(TreeFixture, CleanupDirectoryEmptiesTheTreeButNeverFollowsALinkOut) {
  DiskServer::CleanupDirectory(tree);
  EXPECT_TRUE(QFileInfo(tree).isDir()) << "the folder itself stays";
  EXPECT_EQ(entriesBelow(tree), QStringList());
  expectOutsideIntact();
}

TEST_F(TreeFixture, CleanupDirectoryOpensSubFoldersWithoutRights) {
  // Without write permission on the folder its entries can't be removed, so the cleanup has to
  // restore that right first. A run as root is not held back by these rights and passes either
  // way.
  QFile::setPermissions(tree + "/2005_04_28", QFile::ReadOwner | QFile::ExeOwner);
  DiskServer::CleanupDirectory(tree + "/");
  EXPECT_EQ(entriesBelow(tree), QStringList());
  expectOutsideIntact();
}

TEST_F(TreeFixture, DeleteDirectoryTreeEmptiesTheTreeButNeverFollowsALinkOut) {
  DeleteDirectoryTree(tree.toUtf8());
  EXPECT_TRUE(QFileInfo(tree).isDir());
  EXPECT_EQ(entriesBelow(tree), QStringList());
  expectOutsideIntact();
}

TEST_F(TreeFixture, DeleteFilesInFolderTakesOnlyTheFilesOfThatFolder) {
  DeleteFilesInFolder((tree + "\\").toUtf8());
  // The hidden file and the file link went with a.avi, since entriesBelow would list them. The
  // sub-folder stays with its contents.
  EXPECT_EQ(entriesBelow(tree), QStringList{"2005_04_28"});
  EXPECT_TRUE(QFileInfo(tree + "/2005_04_28/P_01/09_05_07.avi").isFile());
  expectOutsideIntact();
}

TEST_F(TreeFixture, AFolderThatIsALinkIsEmptiedAsTheCallerNamedIt) {
  // The caller's own folder may be a link (a recording folder on another disk); below it, no link
  // is followed.
  const QString named = tmp.path() + "/named";
  ASSERT_TRUE(QFile::link(tree, named));
  DeleteDirectoryTree(named.toUtf8());
  EXPECT_EQ(entriesBelow(tree), QStringList());
  expectOutsideIntact();
}

TEST(FileSystem, DeletesRefuseAnEmptyFolderAndTheRoot) {
  QTemporaryDir tmp;
  const QString rootLink = tmp.path() + "/root";
  ASSERT_TRUE(QFile::link("/", rootLink));
  // Checked as a decision only: this test never runs a delete on "/".
  for (const QString& folder :
       {QString(""), QString("/"), QString("//"), QString("\\"), QString("/tmp/.."), rootLink})
    EXPECT_TRUE(IsProtectedFolder(folder)) << folder.toStdString();
  // A relative path to a folder that does not exist is not protected; the deletes must cope with
  // it themselves.
  for (const QString& folder : {tmp.path(), QString("/tmp"), QString("relative/x")})
    EXPECT_FALSE(IsProtectedFolder(folder)) << folder.toStdString();
}

TEST(FileSystem, DeletesOfMissingFoldersDoNothing) {
  QTemporaryDir tmp;
  writeFile(tmp.path() + "/keep");
  const QString current = QDir::currentPath();
  // An empty name could be taken for the current folder. Moving into the temporary folder keeps
  // such a mistake away from real files and makes it visible, as "keep" would vanish.
  ASSERT_TRUE(QDir::setCurrent(tmp.path()));
  for (const char* folder : {"", "missing"}) {
    DeleteDirectoryTree(folder);
    DeleteFilesInFolder(folder);
    DiskServer::CleanupDirectory(QString::fromUtf8(folder));
  }
  // Restored before the check, so that later tests start from the folder they expect.
  QDir::setCurrent(current);
  EXPECT_TRUE(QFileInfo(tmp.path() + "/keep").isFile());
}

TEST(FileSystem, DateFolderToNumber) {
  // The name must be 10 characters long, but the two separators are free. The result is what the
  // leading digits give once the separators are dropped: 2005_0x_28 becomes 20050x28, and reading
  // stops at the x with 20050.
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"2005_04_28", 20050428}, {"2005_04_2", 0},      {"2005_04_288", 0},
      {"2005-04-28", 20050428}, {"2005_0x_28", 20050}, {"abcd_ef_gh", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateFolderToNumber(c.name), c.number) << c.name;
}

TEST(FileSystem, NumberToDateGivesLocalMidnight) {
  std::int64_t t = 0;
  EXPECT_TRUE(NumberToDate(20050428, &t));
  const std::time_t tt = std::time_t(t);
  std::tm local{};
  // Converting back with the local zone keeps the test independent of the zone of the machine it
  // runs on.
  localtime_r(&tt, &local);
  EXPECT_EQ(local.tm_year + 1900, 2005);
  EXPECT_EQ(local.tm_mon + 1, 4);
  EXPECT_EQ(local.tm_mday, 28);
  // None of the three parts can be negative, so a sum of 0 means that hour, minute and second are
  // each 0.
  EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
}

TEST(FileSystem, ProgramFolderEndsWithASeparator) {
  EXPECT_EQ(GetModuleDirectory(), Folders::ProgramDir());
  EXPECT_TRUE(GetModuleDirectory().endsWith('/'));
}

// The configured folders that are present come first, then the other folders the operator named,
// then the local mounts: a folder left unticked is offered again.
TEST(FileSystem, LocalDisksAreTheFoldersNamedAndTheLocalMounts) {
  QTemporaryDir tmp;
  // The destructor clears both settings however the test ends, so later tests don't see folders
  // that belonged to this one.
  struct Restore {
    ~Restore() {
      SettingsStore::remove(kRecordingFoldersKey);
      SettingsStore::remove(kKnownRecordingFoldersKey);
    }
  } restore;
  const QStringList mounts = LocalDiskMounts();
  // Tests beside this one mount and unmount file systems below the temporary folder meanwhile;
  // those are left out of both sides.
  const auto foreign = [&tmp](const QString& folder) {
    // The program folder may itself lie below the temporary folder, so its Record folder is
    // exempted by name, as is this test's own folder.
    return folder.startsWith(QDir::tempPath() + '/') && !folder.startsWith(tmp.path() + '/') &&
           folder != Folders::ProgramPath("Record/");
  };
  // Builds the expected list: the named folders in their order, then each mount not yet among
  // them. The foreign filter comes last so that it covers the mounts too.
  const auto withMounts = [&](QStringList folders) {
    for (const QString& mount : mounts)
      if (!folders.contains(mount))
        folders << mount;
    folders.removeIf(foreign);
    return folders;
  };
  // Applies the same filter to the real result, so both sides of a comparison have lost the same
  // kind of entry.
  const auto ours = [&](QStringList folders) {
    folders.removeIf(foreign);
    return folders;
  };
  int count = -1;
  QStringList drives;
  EXPECT_TRUE(GetLocalDiskList(&count, &drives));
  EXPECT_EQ(ours(drives), withMounts({Folders::ProgramPath("Record/")}))
      << "the default, even unmade";
  // Compared with the unfiltered list, because the count covers the foreign mounts too.
  EXPECT_EQ(count, drives.size());

  // Only these three folders are made. "unplugged" and "gone" are named below but don't exist, so
  // they must be missing from the result.
  QDir().mkpath(tmp.path() + "/disk1");
  QDir().mkpath(tmp.path() + "/disk2");
  QDir().mkpath(tmp.path() + "/disk3");
  SetRecordingFolders({tmp.path() + "/disk2", tmp.path() + "/unplugged", tmp.path() + "/disk1/"});
  AddKnownRecordingFolder(tmp.path() + "/disk3");
  // This folder is configured already, so it must not be listed a second time among the known
  // ones.
  AddKnownRecordingFolder(tmp.path() + "/disk1");
  AddKnownRecordingFolder(tmp.path() + "/gone");
  EXPECT_TRUE(GetLocalDiskList(&count, &drives));
  EXPECT_EQ(ours(drives),
            withMounts({tmp.path() + "/disk2/", tmp.path() + "/disk1/", tmp.path() + "/disk3/"}));

  // The chosen disks shrink to one: the others stay on offer.
  SetRecordingFolders({tmp.path() + "/disk3"});
  EXPECT_TRUE(GetLocalDiskList(&count, &drives));
  EXPECT_EQ(ours(drives),
            withMounts({tmp.path() + "/disk3/", tmp.path() + "/disk2/", tmp.path() + "/disk1/"}));
  EXPECT_FALSE(GetLocalDiskList(nullptr, &drives));

  QStringList many;
  // Five folders more than the limit, each made on disk because missing ones are left out. The
  // count then has to stop at kMaxLocalDisks.
  for (int i = 0; i < kMaxLocalDisks + 5; ++i) {
    QDir().mkpath(tmp.path() + "/many/" + QString::number(i));
    many << tmp.path() + "/many/" + QString::number(i);
  }
  SetRecordingFolders(many);
  EXPECT_TRUE(GetLocalDiskList(&count, &drives));
  EXPECT_EQ(count, kMaxLocalDisks);
}

TEST(FileSystem, OnlyWritableLocalFileSystemsAreDisks) {
  // Type, mount point and the read-only flag each can rule a mount out. The vfat stick is a disk
  // while the vfat at /boot/efi is not, so the place decides there. /bootstrap shares just its
  // first letters with /boot and must pass, so paths are to be matched by whole components.
  const struct {
    const char* root;
    const char* type;
    bool readOnly;
    bool disk;
  } cases[] = {
      {"/", "ext4", false, true},
      {"/media/usb", "vfat", false, true},
      {"/data", "xfs", false, true},
      {"/media/cd", "iso9660", true, false},
      {"/mnt/ro", "ext4", true, false},
      {"/proc", "proc", false, false},
      {"/tmp", "tmpfs", false, false},
      {"/mnt/share", "nfs4", false, false},
      {"/mnt/win", "cifs", false, false},
      {"/boot/efi", "vfat", false, false},
      {"/run/user/1000", "ext4", false, false},
      {"/sys/fs/cgroup", "cgroup2", false, false},
      {"/bootstrap", "ext4", false, true},
      {"/x", "", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLocalDiskMount(c.root, c.type, c.readOnly), c.disk) << c.root << " " << c.type;
}

// A failed write is told by what the operator can mend: the full or read-only disk first.
TEST(FileSystem, AWriteProblemNamesTheFullOrReadOnlyDisk) {
  // The expected texts below are the English ones, so the language table has to be loaded first.
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml")); // the operator reads it
  QTemporaryDir dir;
  const QString full = dir.path() + "/full", readOnly = dir.path() + "/ro";
  ScopedMount small(ScopedMount::Tmpfs, full, 1 << 20);
  // Mounting needs rights that a test machine may not grant, so the test is skipped there instead
  // of failing.
  if (!small.ok())
    GTEST_SKIP() << "no mount here";
  FillDisk(full);
  QDir().mkpath(readOnly);
  ScopedMount locked(ScopedMount::ReadOnly, readOnly);
  ASSERT_TRUE(locked.ok());
  // The second full-disk case names folders that don't exist, yet the disk is reported: the search
  // has to climb to the nearest existing folder before it asks for space. When no cause is found,
  // the text passed as second argument comes back unchanged.
  const struct {
    QString path;
    QString expected;
  } cases[] = {
      {full + "/Systemcfg.xml", "the disk is full"},
      {full + "/new/folder/a.jpg", "the disk is full"}, // a folder yet to be made
      {readOnly + "/Systemcfg.xml", "the disk is read-only"},
      {dir.path() + "/Systemcfg.xml", "Unknown error"}, // nothing better known: the system's
      // A pseudo-filesystem has no free blocks and is not full for that.
      {"/proc/x/e1.avi", "the folder /proc/x does not exist"},
      {dir.path() + "/gone/a.jpg", "the folder " + dir.path() + "/gone does not exist"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WriteProblem(c.path, "Unknown error"), c.expected) << c.path.toStdString();
}
