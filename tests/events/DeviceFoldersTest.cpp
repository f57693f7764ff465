// The folders of a renamed device follow its name: moved whole when the new name is free, merged
// into a folder of that name without replacing a file, and what cannot move stays and is named.
#include "events/DeviceFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

using Tree = std::map<QString, QByteArray>; // path inside the folder: bytes

void Plant(const QString& folder, const Tree& files) {
  for (const auto& [path, bytes] : files) {
    const QString full = folder + '/' + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << full.toStdString();
    file.write(bytes);
  }
}

Tree Read(const QString& folder) {
  Tree files;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    files[QDir(folder).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

} // namespace

TEST(DeviceFolders, MovedWholeOrMergedWithoutReplacingAFile) {
  const struct {
    const char* name;
    Tree from;
    Tree to; // what the new name's folder held before; none when empty
    Tree merged;
  } cases[] = {
      {"the new name is free",
       {{"2026_01_05/P_01/10_00_00.asf", "a"}, {"2026_01_06/P_02/11_00_00.asf", "b"}},
       {},
       {{"2026_01_05/P_01/10_00_00.asf", "a"}, {"2026_01_06/P_02/11_00_00.asf", "b"}}},
      {"other days and channels beside",
       {{"2026_01_05/P_01/10_00_00.asf", "a"}},
       {{"2026_01_05/P_02/10_00_00.asf", "x"}, {"2025_12_31/P_01/09_00_00.asf", "y"}},
       {{"2026_01_05/P_01/10_00_00.asf", "a"},
        {"2026_01_05/P_02/10_00_00.asf", "x"},
        {"2025_12_31/P_01/09_00_00.asf", "y"}}},
      {"a record name taken: the next sequence of its second",
       {{"2026_01_05/P_01/10_00_00.asf", "a"}, {"2026_01_05/P_01/10_00_00_01.asf", "b"}},
       {{"2026_01_05/P_01/10_00_00.asf", "x"}, {"2026_01_05/P_01/10_00_00_01.asf", "y"}},
       {{"2026_01_05/P_01/10_00_00.asf", "x"},
        {"2026_01_05/P_01/10_00_00_01.asf", "y"},
        {"2026_01_05/P_01/10_00_00_02.asf", "a"},
        {"2026_01_05/P_01/10_00_00_03.asf", "b"}}},
      {"a picture name taken",
       {{"2026-01-05/P_01/10_00_00_000.jpg", "a"}},
       {{"2026-01-05/P_01/10_00_00_000.jpg", "x"}},
       {{"2026-01-05/P_01/10_00_00_000.jpg", "x"}, {"2026-01-05/P_01/10_00_00_000_01.jpg", "a"}}},
      {"a file where the new name has a folder",
       {{"notes", "a"}},
       {{"notes/kept.txt", "x"}},
       {{"notes/kept.txt", "x"}, {"notes_01", "a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QString from = root.filePath("Gatehouse"), to = root.filePath("CamX");
    Plant(from, c.from);
    Plant(to, c.to);
    QStringList kept;
    EXPECT_TRUE(MergeFolder(from, to, &kept));
    EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(Read(to), c.merged);
  }
}

// A file that finds no free name (every sequence of its second taken) stays where it was, and
// the move says which.
TEST(DeviceFolders, WhatCannotMoveStaysAndIsNamed) {
  QTemporaryDir root;
  const QString from = root.filePath("Gatehouse"), to = root.filePath("CamX");
  Tree full = {{"P_01/10_00_00.asf", "x"}};
  for (int n = 1; n <= 99; ++n)
    full[QString::asprintf("P_01/10_00_00_%02d.asf", n)] = "x";
  Plant(to, full);
  Plant(from, {{"P_01/10_00_00.asf", "a"}, {"P_01/11_00_00.asf", "b"}});
  QStringList kept;
  EXPECT_FALSE(MergeFolder(from, to, &kept));
  EXPECT_EQ(kept, QStringList{from + "/P_01/10_00_00.asf"});
  EXPECT_EQ(Read(from), (Tree{{"P_01/10_00_00.asf", "a"}}));
  full["P_01/11_00_00.asf"] = "b";
  EXPECT_EQ(Read(to), full);
}

// Each recording disk's normal and alarm root and the picture folder; a name that makes the same
// folder moves nothing.
TEST(DeviceFolders, EveryParentOfADevicesFoldersFollowsTheName) {
  QTemporaryDir root;
  RECORD_CONFIG options;
  options.Disk[0] = root.filePath("d1");
  options.Disk[2] = root.filePath("d2") + '/';
  const QStringList parents = DeviceFolderParents(options, root.filePath("pictures"));
  EXPECT_EQ(parents,
            (QStringList{root.filePath("d1/TavmoFile/REAL/Normal"),
                         root.filePath("d2/TavmoFile/REAL/Normal"),
                         root.filePath("d1/TavmoFile/REAL/Alarm"),
                         root.filePath("d2/TavmoFile/REAL/Alarm"), root.filePath("pictures")}));
  for (const QString& parent : parents)
    Plant(parent + "/Gate", {{"f", parent.toUtf8()}});
  EXPECT_TRUE(MoveDeviceFolders(parents, "Gate", " Gate ").isEmpty());
  for (const QString& parent : parents)
    EXPECT_TRUE(QFileInfo::exists(parent + "/Gate/f"));
  EXPECT_TRUE(MoveDeviceFolders(parents, "Gate", "Yard/North").isEmpty());
  for (const QString& parent : parents) {
    EXPECT_FALSE(QFileInfo::exists(parent + "/Gate"));
    EXPECT_EQ(Read(parent + "/Yard_North"), (Tree{{"f", parent.toUtf8()}}));
  }
}

// A folder is a camera's own only when the log tells that camera recorded every file in it and no
// other camera recorded any: a file no row names has an unknown owner.
TEST(DeviceFolders, AFolderIsACamerasOwnOnlyWhenTheLogSaysItRecordedEveryFile) {
  const QString folder = "/disk/Normal/Gate (old)";
  const QString a = folder + "/2026_01_01/P_01/09_00_00.asf",
                b = folder + "/2026_01_01/P_01/10_00_00.asf";
  const QString begunA = "Record file begun Gate (old) (127.0.40.1_8200): " + a;
  const QString stoppedA = "Record file ended Gate (old) (127.0.40.1_8200): " + a + " (schedule)";
  const QString begunB = "Record file begun Gate (old) (127.0.40.1_8200): " + b;
  const QString otherB = "Record file begun Yard (127.0.40.2_8200): " + b;
  const struct {
    const char* what;
    QStringList files;
    QStringList rows;
    bool own;
  } cases[] = {
      {"every file begun and ended by the camera", {a, b}, {begunA, stoppedA, begunB}, true},
      {"under another name at the same place",
       {a},
       {"Record file begun Porch (127.0.40.1_8200): " + a},
       true},
      {"a file no row names", {a, b}, {begunA}, false},
      {"a file another camera recorded", {a, b}, {begunA, begunB, otherB}, false},
      {"another port of the same host",
       {a},
       {"Record file begun Gate (127.0.40.1_8201): " + a},
       false},
      {"a row of a longer folder's file",
       {a},
       {"Record file begun Gate (127.0.40.1_8200): " + folder + "2/x.asf"},
       false},
      {"a row that names the file without a place", {a}, {"Deleted " + a}, false},
      {"no rows at all", {a}, {}, false},
      {"no files", {}, {begunA}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordedOnlyBy("127.0.40.1_8200", folder, c.files, c.rows), c.own) << c.what;
}
