// The map's pins after another user's login reloads the main tree: the pins of the objects before
// go from the view, a double click where one stood opens nothing, and the map loaded again shows
// only the pins of what the new user is given.
#include "MapViewFixture.h"

#include "device/TreeContext.h"

#include <QTest>

class MapPinReloadTest : public MapViewFixture {};

TEST_F(MapPinReloadTest, AnotherUsersLoginLeavesNoPinOfTheObjectsBefore) {
  editMode = TRUE;
  CMapPin* pin = Drop(door, {100, 100});
  ASSERT_TRUE(pin);
  const QPoint at = pin->geometry().center();
  editMode = FALSE;

  // An ordinary user given nothing logs in: the tree empties and the objects before go.
  TTreeContext& context = TreeContext();
  context.UserID = 2;
  context.UserLevel = 2;
  tree->LoadUserTree();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(door->GetTreeItem(), nullptr);
  EXPECT_TRUE(view->Pins().isEmpty()) << "the pin of a channel object that left the tree";
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(PinCount(), 1) << "the row stays: only the view let it go";

  // The map loaded again for her shows nothing; for an administrator the pin of the new object.
  ASSERT_TRUE(view->LoadMap(picture));
  EXPECT_TRUE(view->Pins().isEmpty());
  context.UserID = 1;
  context.UserLevel = kUserLevelAdministrator;
  tree->LoadUserTree();
  ASSERT_TRUE(view->LoadMap(picture));
  ASSERT_EQ(view->Pins().size(), 1);
  EXPECT_EQ(view->Pins().front()->GetChannel(), cache->FindChannelByID(UINT(doorId)));
  EXPECT_NE(view->Pins().front()->GetChannel(), door) << "the channel object of the new load";
}
