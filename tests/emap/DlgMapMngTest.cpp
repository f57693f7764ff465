// The map panel on the seeded encrypted database: the map tree from MapMng, deleting a branch
// from the tree's menu, renaming by label editing, edit mode and the drop of a channel, driven
// with real mouse and key events.
#include "emap/DlgMapMng.h"
#include "MapFixture.h"
#include "device/TreeContext.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/MapPin.h"
#include "emap/MapRecords.h"
#include "emap/MapView.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// Each test seeds areas, devices, maps and pins as database rows, opens the panel on them, and
// then works it through commands, menus, mouse and keys. Results are read back from several sides:
// the map tree as one string, the message boxes that came up, the table rows, the cached channels
// and the picture files. The rows have to be in place before OpenPanel, because the trees are
// filled there. The helpers below go through the panel pointer, so they can be used only between
// OpenPanel and TearDown.
class DlgMapMngTest : public MapFixture {
protected:
  void SetUp() override {
    MapFixture::SetUp();
    dev = AddDevice(AddArea("Site"), "Gate", 64, "127.0.31.5", 8200, 2);
    ch1 = AddChannel(dev, 1, "Door");
    ch2 = AddChannel(dev, 2, "Yard");
  }
  // The panel is destroyed first, while what the base fixture set up for it still exists.
  void TearDown() override {
    panel.reset();
    MapFixture::TearDown();
  }
  // The device tree is made before the panel, and the map tree is filled last, on a panel that
  // already has its size and is visible. The panel stays owned by the fixture; callers get a
  // reference.
  CDlgMapMng& OpenPanel() {
    MakeTree();
    panel = std::make_unique<CDlgMapMng>();
    panel->resize(900, 600);
    panel->show();
    panel->InitMapTree();
    return *panel;
  }
  // "name{children}" of the map tree, the current item marked with '*'.
  QString MapShape(QTreeWidgetItem* item) const {
    // The star stands between the name and the brace: a current Campus with one child Hall gives
    // "Campus*{Hall}".
    QString out = item->text(0) + (item == panel->CurrentItem() ? "*" : "");
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
      children << MapShape(item->child(i));
    return children.isEmpty() ? out : out + "{" + children.join(", ") + "}";
  }
  QString MapShape() const { return MapShape(panel->MapTree()->topLevelItem(0)); }
  // Searches at every depth and includes the root item. Where two maps share a name the first
  // match is returned, so tests look up names that are unique in the tree. Null when nothing
  // matches.
  QTreeWidgetItem* FindMap(const QString& name) const {
    const auto found = panel->MapTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  // The label editor of the map tree, while it is open.
  QLineEdit* Editor() const {
    // Item views create their editors as children of the viewport. A closed editor can remain
    // there hidden until the event loop deletes it, hence the test for visibility.
    for (auto* edit : panel->MapTree()->viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible())
        return edit;
    return nullptr;
  }
  // The rename command carries no item, so the item is made current first. A failed ASSERT here
  // leaves this helper only; the calling test runs on.
  void Rename(QTreeWidgetItem* item, const QString& text) {
    panel->MapTree()->setCurrentItem(item);
    panel->OnCommand(ID_MAP_RENAME);
    QLineEdit* editor = Editor();
    ASSERT_TRUE(editor);
    // With the old name selected, the typed text replaces it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // Return may lead to the editor's deletion. The QPointer then becomes null, where the plain
    // pointer would dangle in the wait below.
    QPointer<QLineEdit> typed(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The tree takes the text and closes the editor from its event loop.
    ASSERT_TRUE(WaitUntil([&] { return !typed || !typed->isVisible(); }, 5000));
  }

  int dev = 0, ch1 = 0, ch2 = 0;
  // Take hands out the box texts gathered since the last Take and empties the list, so each check
  // sees just the boxes of its own step.
  BoxAnswers boxes;
  std::unique_ptr<CDlgMapMng> panel;
};

} // namespace

TEST_F(DlgMapMngTest, MapTreeFollowsTheRowsAndTheLastDefaultMapIsShown) {
  // Campus and Depot are both flagged as default; the one added later is expected to win. The
  // parent -1 puts a map directly below the root.
  const int a = AddMap("Campus", -1, MakePicture(MapFolder() + "campus_1.jpg"), true);
  const int b = AddMap("Hall", a, MakePicture(MapFolder() + "hall_1.jpg"));
  AddMap("Floor 1", b, "");
  AddMap("Depot", -1, MakePicture(MapFolder() + "depot_1.jpg"), true);
  OpenPanel();
  EXPECT_EQ(MapShape(), "Maps{Campus{Hall{Floor 1}}, Depot*}");
  EXPECT_EQ(panel->ShownPicture(), MapFolder() + "depot_1.jpg");

  // A click on another map shows it; a click on the root shows none.
  QTreeWidget* tree = panel->MapTree();
  QTreeWidgetItem* hall = FindMap("Hall");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(hall));
  EXPECT_EQ(panel->CurrentItem(), hall);
  EXPECT_EQ(panel->ShownMapID(), QString::number(b));
  EXPECT_EQ(panel->ShownPicture(), MapFolder() + "hall_1.jpg");
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, At(tree->topLevelItem(0)));
  // The root stands for no map, so the shown ID is an empty string.
  EXPECT_EQ(panel->ShownMapID(), "");

  panel->grab().save(QDir::tempPath() + "/vz-emap-panel.png");
}

TEST_F(DlgMapMngTest, DeletingAMapFromTheMenuRemovesItsBranch) {
  const int a = AddMap("Campus", -1, MakePicture(MapFolder() + "campus_1.jpg"));
  const int b = AddMap("Hall", a, MakePicture(MapFolder() + "hall_1.jpg"));
  const int c = AddMap("Floor 1", b, MakePicture(MapFolder() + "floor_1.jpg"));
  AddPin(b, ch1, dev);
  AddPin(c, ch2, dev);
  OpenPanel();
  // Outside edit mode a map's menu has no delete entry, so the mode must be on before the menu is
  // used.
  panel->OnCommand(ID_MAP_EDIT_MODE);
  ASSERT_TRUE(panel->IsEditMode());

  ChooseFromMenu(panel->MapTree(), FindMap("Hall"), ID_MAP_DELETE);
  EXPECT_EQ(menuItems, QStringList({"New sub-map", "Edit map", "Delete map"}));
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: Delete this map with its sub-maps and pins?"});
  // Floor 1 went with its parent Hall, and the selection moved to Campus, which is also the map
  // now shown.
  EXPECT_EQ(MapShape(), "Maps{Campus*}");
  EXPECT_EQ(panel->ShownMapID(), QString::number(a));
  EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 1);
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng]"), 0);
  // A pin ID of 0 means the channel has no pin. The cached channels must follow the table, or they
  // would still refer to deleted rows.
  EXPECT_EQ(cache->FindChannelByID(UINT(ch1))->GetMapPinID(), 0);
  EXPECT_EQ(cache->FindChannelByID(UINT(ch2))->GetMapPinID(), 0);
  // The picture files of both deleted maps are gone from the folder, while the file of the
  // remaining map stays.
  EXPECT_EQ(QDir(MapFolder()).entryList(QDir::Files), QStringList{"campus_1.jpg"});

  // Cancelling the question keeps everything.
  boxes.SetResult(IDCANCEL);
  ChooseFromMenu(panel->MapTree(), FindMap("Campus"), ID_MAP_DELETE);
  EXPECT_EQ(boxes.Take().size(), 1);
  EXPECT_EQ(MapShape(), "Maps{Campus*}");
  EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 1);
}

// An ordinary user given one device of two deletes a map holding pins of both from the menu: the
// map, its tree item and every pin stay, and a box says why.
TEST_F(DlgMapMngTest, AMapHoldingPinsOfDevicesNotGivenToTheUserStays) {
  const int site = AddArea("Depot");
  const int other = AddDevice(site, "Dock", 64, "127.0.31.6", 8200, 1);
  const int otherChannel = AddChannel(other, 1, "Bay");
  const int floor = AddMap("Floor", -1, MakePicture(MapFolder() + "floor_1.jpg"));
  AddPin(floor, ch1, dev);
  AddPin(floor, otherChannel, other);
  // SetUp keeps no ID for the area Site, so it is read back from the device's row.
  const int gateArea = GetFieldTextByKey("DevMng", "AreaID", "DevID", dev).toInt();
  // User 7 is given both areas, but of the devices only Gate. Dock is therefore hidden by the lack
  // of its own row, not by its area.
  for (const QVariantList& row :
       {QVariantList{7, DEVTYPE_AREA, site, 0}, QVariantList{7, DEVTYPE_AREA, gateArea, 0},
        QVariantList{7, DEVTYPE_VORN, dev, 1}})
    ExecuteInsert("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,?)",
                  row);
  // The user is switched before OpenPanel, so the trees are built and the panel is opened as user
  // 7.
  TreeContext().UserID = 7;
  TreeContext().UserLevel = 2;
  OpenPanel();
  // Both preconditions are checked first; without them the refusal below would not show that the
  // foreign pin caused it.
  ASSERT_TRUE(IsDeviceIdShownToUser(UINT(dev)));
  ASSERT_FALSE(IsDeviceIdShownToUser(UINT(other)));
  panel->OnCommand(ID_MAP_EDIT_MODE);

  ChooseFromMenu(panel->MapTree(), FindMap("Floor"), ID_MAP_DELETE);
  // The refusal comes after the question was answered with yes, so two boxes are expected, in this
  // order.
  EXPECT_EQ(boxes.Take(), QStringList({"Prompt: Delete this map with its sub-maps and pins?",
                                       "Prompt: " + GetLanText(kMapHoldsOthersPins)}));
  EXPECT_NE(FindMap("Floor"), nullptr);
  EXPECT_EQ(Count("SELECT * FROM [MapMng]"), 1);
  // The user's own pin must survive too: a refused deletion takes nothing, not even the part the
  // user could have deleted.
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng]"), 2);
  EXPECT_TRUE(QFile::exists(MapFolder() + "floor_1.jpg"));
}

TEST_F(DlgMapMngTest, MenusFollowEditModeAndRootOrMap) {
  AddMap("Campus", -1, "");
  OpenPanel();
  QTreeWidgetItem* root = panel->MapTree()->topLevelItem(0);
  // The command 0 picks no entry; the call just collects the menu's texts. The next menu still
  // offers to enter edit mode, so nothing was switched.
  ChooseFromMenu(panel->MapTree(), root, 0);
  EXPECT_EQ(menuItems, QStringList{"Enter edit mode"});
  ChooseFromMenu(panel->MapTree(), FindMap("Campus"), ID_MAP_EDIT_MODE);
  EXPECT_EQ(menuItems, QStringList({"Properties", "Enter edit mode"}));
  EXPECT_TRUE(panel->IsEditMode()) << "the menu's toggle is the toolbar's";
  ChooseFromMenu(panel->MapTree(), root, 0);
  EXPECT_EQ(menuItems, QStringList{"New map"});
  EXPECT_EQ(panel->ShownMapID(), "") << "a right click does not change the shown map";
}

TEST_F(DlgMapMngTest, RenamingChecksSiblingsAndStoresTheTrimmedName) {
  const int a = AddMap("Campus", -1, "");
  AddMap("Depot", -1, "");
  const int hall = AddMap("Hall", a, "");
  AddMap("Depot", a, ""); // the same name below another parent is no sibling
  OpenPanel();
  // The cases run in order on one tree, and each expected shape builds on the one before. "DEPOT"
  // is refused beside "Depot", so case does not count. A name of blanks is dropped without a box
  // and the old one stays. The root can be renamed as well.
  const struct {
    const char* item;
    const char* typed;
    const char* shape;
    QStringList boxes;
  } cases[] = {
      {"Campus", "DEPOT", "Maps{Campus{Hall, Depot}, Depot}", {"Error: This name already exists."}},
      {"Hall", "   ", "Maps{Campus{Hall, Depot}, Depot}", {}},
      {"Hall", "  Main hall ", "Maps{Campus{Main hall, Depot}, Depot}", {}},
      {"Maps", "Everything", "Everything{Campus{Main hall, Depot}, Depot}", {}},
  };
  for (const auto& c : cases) {
    Rename(FindMap(c.item), c.typed);
    // A refused name opens the editor again: the operator gives up with Esc.
    if (!c.boxes.isEmpty())
      WaitUntil([&] { return Editor() != nullptr; }, 5000);
    QLineEdit* editor = Editor();
    // An editor must be open exactly when a box was expected: the blank name ends the editing
    // quietly, the duplicate does not.
    EXPECT_EQ(editor != nullptr, !c.boxes.isEmpty()) << c.item;
    // Closing the editor here lets the next case start its own rename.
    if (editor)
      QTest::keyClick(editor, Qt::Key_Escape);
    QString shape = MapShape();
    // The current item differs from case to case and is not the point here, so its star is removed
    // before comparing.
    EXPECT_EQ(shape.remove('*'), c.shape) << c.item << " -> " << c.typed;
    EXPECT_EQ(boxes.Take(), c.boxes) << c.item;
  }
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapName", "MapID", hall), "Main hall");
  EXPECT_EQ(GetFieldTextByKey("MapMng", "MapName", "MapID", a), "Campus");
  // The root's new text is no map name, so it must not end up in a map row.
  EXPECT_EQ(Count("SELECT * FROM [MapMng] where MapName = 'Everything'"), 0);
}

TEST_F(DlgMapMngTest, AChannelDraggedOntoTheMapInEditModeBecomesAPin) {
  const int map = AddMap("Campus", -1, MakePicture(MapFolder() + "campus_1.jpg", {400, 300}), true);
  OpenPanel();
  TBaseTree* devices = panel->DeviceTree();
  ASSERT_EQ(devices->topLevelItemCount(), 1);
  EXPECT_EQ(Shape(devices->topLevelItem(0)), "Site[0]{Gate[2]{Channel Door[5], Channel Yard[5]}}")
      << "the device is offline";
  QTreeWidgetItem* gate = devices->topLevelItem(0)->child(0);
  // The channel items need a place on the screen: in a collapsed branch visualItemRect is empty
  // and the press would miss the node.
  gate->setExpanded(true);
  QTreeWidgetItem* door = gate->child(0);
  CMapView* view = panel->MapView();
  const QRect picture = view->GetVisibleImageRect();
  ASSERT_FALSE(picture.isEmpty());
  // The point lies 100 pixels right of and below the picture's corner, in the view's coordinates.
  // The expected pin position of 88 is 100 - 12, which holds while the picture is shown at its own
  // size of 400 x 300.
  const QPoint inside = picture.topLeft() + QPoint(100, 100);
  // The operator's drag: press on the node, move off it, release over the map.
  const auto drag = [&](QTreeWidgetItem* item, QPoint viewPoint) {
    QWidget* from = devices->viewport();
    const QPoint start = devices->visualItemRect(item).center();
    const QPoint end = view->viewport()->mapToGlobal(viewPoint);
    QMouseEvent press(QEvent::MouseButtonPress, start, from->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(from, &press);
    // Move and release go to the device tree's viewport although the pointer is over the map,
    // because the widget that was pressed keeps the mouse until the button is up. The move names
    // no button of its own but reports the left one as held.
    QMouseEvent move(QEvent::MouseMove, from->mapFromGlobal(end), end, Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(from, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from->mapFromGlobal(end), end, Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(from, &release);
    // The condition never holds, so this simply runs the event loop for the given time.
    WaitUntil([] { return false; }, 100); // the drop is a posted message
  };

  drag(gate, inside);
  drag(door, picture.bottomRight() + QPoint(5, 5));
  EXPECT_TRUE(boxes.Take().isEmpty()) << "a device is no channel; outside the picture is no drop";
  drag(door, inside);
  // The same drop that works below is refused outside edit mode with a box, and no row is written.
  EXPECT_EQ(boxes.Take(),
            QStringList{"Prompt: Enter edit mode before placing a channel on the map."});
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng]"), 0);

  panel->OnCommand(ID_MAP_EDIT_MODE);
  drag(door, inside);
  ASSERT_TRUE(WaitUntil([&] { return view->Pins().size() == 1; }, 5000));
  EXPECT_EQ(Count("SELECT * FROM [MapPinMng] where MapID = ? and ChannelID = ? and PinX = ? and "
                  "PinY = ?",
                  {QString::number(map), QString::number(ch1), 88, 88}),
            1)
      << "stored at the drop point less 12, in picture pixels";
  // The cached channel takes the ID of the new row, so cache and table agree without a reload.
  EXPECT_EQ(cache->FindChannelByID(UINT(ch1))->GetMapPinID(),
            GetLastRowFieldInt("MapPinMng", "PinID"));
  panel->grab().save(QDir::tempPath() + "/vz-emap-panel-pin.png");

  // Hiding the panel leaves edit mode; showing it again keeps it off.
  panel->hide();
  panel->show();
  EXPECT_FALSE(panel->IsEditMode());
  // The mode and the toolbar button are checked separately, since a button left checked would show
  // a mode that is off.
  EXPECT_FALSE(panel->ToolBar().Button(CMapToolDlg::IDC_EDIT).GetChecked());
  EXPECT_TRUE(boxes.Take().isEmpty());
}

TEST_F(DlgMapMngTest, FullScreenHidesTheTreeColumn) {
  OpenPanel();
  const int wide = panel->MapView()->width();
  QTest::mouseClick(&panel->ToolBar().Button(CMapToolDlg::IDC_FULL_SCREEN), Qt::LeftButton);
  EXPECT_FALSE(panel->MapTree()->isVisible());
  // The view gains exactly the width of the hidden column, and the second click on the same button
  // gives it back.
  EXPECT_EQ(panel->MapView()->width(), wide + CDlgMapMng::kTreeColumnWidth);
  QTest::mouseClick(&panel->ToolBar().Button(CMapToolDlg::IDC_FULL_SCREEN), Qt::LeftButton);
  EXPECT_TRUE(panel->MapTree()->isVisible());
  EXPECT_EQ(panel->MapView()->width(), wide);
}

// The map panel's device tree shows each device online or offline, when it fills and whenever a
// device's link changes.
TEST_F(DlgMapMngTest, TheDeviceTreeShowsOfflineDevicesOffline) {
  OpenPanel();
  TBaseTree* devices = panel->DeviceTree();
  ASSERT_EQ(devices->topLevelItemCount(), 1);
  QTreeWidgetItem* gate = devices->topLevelItem(0)->child(0);
  CDeviceBase* device = TBaseTree::ItemObject(gate);
  ASSERT_TRUE(device);
  EXPECT_EQ(TBaseTree::GetItemImage(gate), kImageDeviceOffline);
  device->SetOnLine(1);
  // The new state is set on the device first; this call then brings the device's item up to date.
  panel->ShowDeviceState(device);
  EXPECT_EQ(TBaseTree::GetItemImage(gate), kImageDeviceOnline);
  panel->hide();
  panel->show(); // filled again
  // Showing the panel filled the tree anew, so the old item pointer must not be used again. The
  // device object is not part of the tree and is kept.
  gate = devices->topLevelItem(0)->child(0);
  // ShowDeviceState was not called after the refill, so the filling itself must take the image
  // from the device's state.
  EXPECT_EQ(TBaseTree::GetItemImage(gate), kImageDeviceOnline);
  device->SetOnLine(0);
  panel->ShowDeviceState(device);
  EXPECT_EQ(TBaseTree::GetItemImage(gate), kImageDeviceOffline);
}
