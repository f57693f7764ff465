// The map rows on the seeded encrypted database: the branch of a map, and deleting it with its
// rows, pins, channel pin ids and picture files.
#include "emap/MapRecords.h"
#include "MapFixture.h"

// Tests the walk over a map's descendants on plain rows, then deleting, inserting, renaming and
// updating maps in a real database. A delete is judged in four places: the map rows, the pin rows,
// the pin ids held by the cached channels, and the picture files. The pins must be in the table
// before MakeTree, because the channels pick up their pin ids while the tree is made. A delete
// that fails must leave all four places as they were.
TEST(MapBranch, DepthFirstAndSafeFromLoops) {
  const QList<MapRow> rows = {{1, "A", -1, "", false}, {2, "B", 1, "", false},
                              {3, "C", 2, "", false},  {4, "D", -1, "", false},
                              {5, "E", 1, "", false},  {6, "Self", 6, "", false},
                              {7, "X", 8, "", false},  {8, "Y", 7, "", false}};
  // Map 1 gives 1, its child 2, then 2's child 3, and only then the second child 5. Map 6 is its
  // own parent, and 7 and 8 are each other's, so a walk without a memory of visited maps would
  // never end. Map 9 has no row and still yields itself.
  const struct {
    int map;
    QList<int> branch;
  } cases[] = {{1, {1, 2, 3, 5}}, {2, {2, 3}}, {4, {4}}, {6, {6}}, {7, {7, 8}}, {9, {9}}};
  for (const auto& c : cases)
    EXPECT_EQ(MapBranch(rows, c.map), c.branch) << c.map;
}

class MapRecordsTest : public MapFixture {};

TEST_F(MapRecordsTest, DeletingABranchRemovesItsRowsPinsAndPictures) {
  const int dev = AddDevice(AddArea("Site"), "Gate", 64, "127.0.31.5", 8200, 3);
  const int ch1 = AddChannel(dev, 1, "One");
  const int ch2 = AddChannel(dev, 2, "Two");
  const int ch3 = AddChannel(dev, 3, "Three");
  const QString outside = MakePicture(home.path("own/plan.jpg"));
  // The branch is Top, below it Mid, and below that Low and Outside; Other stands apart and must
  // survive. Mid's picture was never created, so a missing file must not make the delete fail.
  const int top = AddMap("Top", -1, MakePicture(MapFolder() + "top_1.jpg"));
  const int mid = AddMap("Mid", top, MapFolder() + "already_gone.jpg");
  const int low = AddMap("Low", mid, MakePicture(MapFolder() + "low_1.jpg"));
  const int lowOutside = AddMap("Outside", mid, outside);
  const int other = AddMap("Other", -1, MakePicture(MapFolder() + "other_1.jpg"));
  const int pinTop = AddPin(top, ch1, dev);
  const int pinLow = AddPin(low, ch2, dev);
  const int pinOther = AddPin(other, ch3, dev);
  MakeTree(); // the channels take their pin ids from the rows
  // Without these checks the zeros expected after the delete would prove nothing, as a channel
  // without a pin also has id 0.
  ASSERT_EQ(cache->FindChannelByID(UINT(ch1))->GetMapPinID(), pinTop);
  ASSERT_EQ(cache->FindChannelByID(UINT(ch2))->GetMapPinID(), pinLow);

  ASSERT_TRUE(DeleteMapBranch(top, home.dir()));

  EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 1);
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapName", "MapID", other), "Other");
  for (int map : {top, mid, low, lowOutside})
    EXPECT_EQ(Count("SELECT * FROM [MapMng] where MapID = ?", {map}), 0) << map;
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng]"), 1);
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng] where PinID = ?", {pinOther}), 1);
  EXPECT_EQ(cache->FindChannelByID(UINT(ch1))->GetMapPinID(), 0);
  EXPECT_EQ(cache->FindChannelByID(UINT(ch2))->GetMapPinID(), 0);
  EXPECT_EQ(cache->FindChannelByID(UINT(ch3))->GetMapPinID(), pinOther);
  EXPECT_FALSE(QFile::exists(MapFolder() + "top_1.jpg"));
  EXPECT_FALSE(QFile::exists(MapFolder() + "low_1.jpg"));
  EXPECT_TRUE(QFile::exists(MapFolder() + "other_1.jpg"));
  EXPECT_TRUE(QFile::exists(outside)) << "a picture outside the map folder is the operator's own";
  EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join('\n').toStdString();
}

TEST_F(MapRecordsTest, AFailedDeleteChangesNothing) {
  const int dev = AddDevice(AddArea("Site"), "Gate", 64, "127.0.31.5", 8200, 1);
  const int ch = AddChannel(dev, 1, "One");
  const int top = AddMap("Top", -1, MakePicture(MapFolder() + "top_1.jpg"));
  const int low = AddMap("Low", top, MakePicture(MapFolder() + "low_1.jpg"));
  const int pin = AddPin(low, ch, dev);
  MakeTree();
  // A trigger stands in for a database that refuses the second map's delete.
  ASSERT_TRUE(ExecuteSql(QString("create trigger refuse before delete on MapMng when old.MapID = "
                                 "%1 begin select raise(abort, 'refused'); end")
                             .arg(low)));

  // In SQLite raise(abort) undoes only the refused statement. Rows deleted before it come back
  // only if the whole branch is deleted in one transaction that is rolled back.
  EXPECT_FALSE(DeleteMapBranch(top, home.dir()));

  EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 2);
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng]"), 1);
  // Pin ids and files take no part in a rollback, so they may be touched only once the rows are
  // gone for certain.
  EXPECT_EQ(cache->FindChannelByID(UINT(ch))->GetMapPinID(), pin);
  EXPECT_TRUE(QFile::exists(MapFolder() + "top_1.jpg"));
  EXPECT_TRUE(QFile::exists(MapFolder() + "low_1.jpg"));
  EXPECT_EQ(dbErrors.size(), 1);
}

TEST_F(MapRecordsTest, NamesAndPathsAreStoredAsTyped) {
  // Pasted into an SQL text, the quote would end the string and the rest would run as a statement.
  // The name survives unchanged only as a bound value.
  const QString name = "O'Brien's \"yard\"; drop table MapMng; --";
  const int map = InsertMapRow(name, -1, MapFolder() + "it's.jpg");
  ASSERT_GT(map, 0);
  EXPECT_EQ(GetFieldTextByKey("MapMng", "DefaultMap", "MapID", map), "TRUE");
  // Renaming touches the name alone; the path and the parent are checked to be as inserted.
  ASSERT_TRUE(RenameMapRow(map, name + "2"));
  const QList<MapRow> rows = ReadMapRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].MapName, name + "2");
  EXPECT_EQ(rows[0].MapPath, MapFolder() + "it's.jpg");
  EXPECT_EQ(rows[0].ParentMapID, -1);
  // Replaces name and path together. The new path names no file of this test, so the row is
  // written without looking for one.
  ASSERT_TRUE(UpdateMapRow(map, "Hall", "/x/y.bmp"));
  EXPECT_EQ(ReadMapRows()[0].MapName, "Hall");
  EXPECT_EQ(ReadMapRows()[0].MapPath, "/x/y.bmp");
}
