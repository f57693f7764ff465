// The map panel's decisions: the menus of the map tree, sibling names, the names proposed for a
// new map and its picture's copy, and which files count as map pictures.
#include "emap/MapTreeRules.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The table holds all four combinations of edit mode and root item. Vectors compare by length and
// order, so a missing, extra or swapped entry fails as well as a wrong text number.
TEST(MapTreeRules, MenuByModeAndItem) {
  const struct {
    bool edit, root;
    int width;
    std::vector<MapMenuEntry> entries;
  } cases[] = {
      {true, true, 100, {{ID_MAP_NEW, 10117}}},
      {true, false, 100, {{ID_MAP_NEW, 10118}, {ID_MAP_EDIT, 10213}, {ID_MAP_DELETE, 10199}}},
      {false, false, 90, {{ID_MAP_PROPERTIES, 10119}, {ID_MAP_EDIT_MODE, 10342}}},
      {false, true, 90, {{ID_MAP_EDIT_MODE, 10342}}},
  };
  for (const auto& c : cases) {
    const MapMenu menu = MapTreeMenu(c.edit, c.root);
    EXPECT_EQ(menu.width, c.width) << c.edit << c.root;
    EXPECT_EQ(menu.entries, c.entries) << c.edit << c.root;
  }
}

TEST(MapTreeRules, LabelsAndSiblingNames) {
  EXPECT_EQ(MapLabelText("  Floor 2 \t"), "Floor 2");
  EXPECT_EQ(MapLabelText("   "), "");
  const QStringList siblings{"Floor 1", "Garage"};
  // The comparison ignores case and blanks at the ends: "Garage " collides with "Garage", while
  // "Floor 2" differs from "Floor 1" by its digit.
  const struct {
    const char* name;
    bool unique;
  } cases[] = {{"Floor 2", true}, {"garage", false}, {"FLOOR 1", false}, {"Garage ", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsSiblingNameUnique(siblings, c.name), c.unique) << c.name;
  EXPECT_TRUE(IsSiblingNameUnique({}, "anything"));
}

TEST(MapTreeRules, ProposedNames) {
  // The number proposed is one above the argument, so 0 gives NewMap1.
  EXPECT_EQ(NewMapName(4), "NewMap5");
  EXPECT_EQ(NewMapName(0), "NewMap1");
  // Only the last dot starts the extension, so site.plan.v2.bmp keeps "site.plan.v2" and the
  // number goes before ".bmp". The extension keeps its case, and a name without one gains no dot.
  // Slashes and backslashes both end a folder.
  const struct {
    const char* path;
    const char* name;
    const char* copy;
  } cases[] = {
      {"/pictures/floor.jpg", "floor", "floor_1234.jpg"},
      {"/pictures/site.plan.v2.bmp", "site.plan.v2", "site.plan.v2_1234.bmp"},
      {"C:\\maps\\hall.BMP", "hall", "hall_1234.BMP"},
      {"/pictures/noext", "noext", "noext_1234"},
      // Only the file name counts: nothing of the chosen path reaches the copy's folder.
      {"/tmp/../../etc/passwd.jpg", "passwd", "passwd_1234.jpg"},
      {"..\\..\\up.jpg", "up", "up_1234.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapNameFromPicture(c.path), c.name) << c.path;
    EXPECT_EQ(MapPictureCopyName(c.path, 1234), c.copy) << c.path;
  }
}

TEST(MapTreeRules, OnlyFilesInTheMapFolderAreMapPictures) {
  TempHome home;
  const QString folder = MapPictureFolder(home.dir());
  // The paths below are built by plain appending, so the folder has to end in a slash.
  EXPECT_EQ(folder, home.dir() + "MAP/");
  ASSERT_TRUE(QDir().mkpath(folder + "sub"));
  // These files really exist, so a refusal below comes from where a file lies and not from its
  // absence.
  for (const QString& file : {folder + "a.jpg", home.dir() + "own.jpg", folder + "sub/b.jpg"}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The link's own path is directly in the folder but its target is not, so comparing path text
  // alone would wrongly accept it.
  ASSERT_TRUE(QFile::link(home.dir() + "own.jpg", folder + "link.jpg"));
  const struct {
    QString path;
    bool inside;
  } cases[] = {
      {folder + "a.jpg", true},
      {folder + "gone.jpg", true}, // a picture already deleted is still the map's own name
      {home.dir() + "own.jpg", false},
      {folder + "../own.jpg", false},
      {folder + "sub/b.jpg", false},
      {folder + "link.jpg", false},
      {folder, false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsInMapPictureFolder(c.path, home.dir()), c.inside) << c.path.toStdString();
}
