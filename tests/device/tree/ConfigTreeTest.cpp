// The device-management tree with real mouse events: it copies the main tree's first area, fills
// its owner's form on a click, deletes devices and areas from both trees, the cache and the
// database (one transaction: a statement that fails leaves everything as it was), adds and
// renames areas, keeps device icons by object and opens the remote configuration that a device
// family has (config_tree.png in the working folder).
#include "BoxAnswers.h"
#include "TreeFixture.h"

#include "device/DeviceSetupWindow.h"
#include "device/tree/CheckBoxTree.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/ConfigTreeMenu.h"
#include "device/tree/LeftViewDlg.h"
#include "device/tree/QelTreeMenu.h"
#include "device/tree/TreeNodeOps.h"
#include "support/WaitUntil.h"
#include "widgets/MyMenu.h"

#include <QDialog>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The device-management dialog as the tree sees it.
class FakeOwner : public IConfigTreeOwner {
public:
  void ShowDevice(CIDevice* device, BOOL area) override {
    calls << QString("show %1%2").arg(device ? device->GetDeviceName() : "-", area ? " area" : "");
  }
  void EnableDeviceForm(BOOL enable) override { enabled = enable; }
  void SetAlarmLinkDevice(CDeviceBase* object) override {
    calls << "link " + (object ? object->GetDeviceName() : QString("-"));
  }
  void MarkSearchResult(const QString& host, int port, int state) override {
    calls << QString("mark %1:%2 %3").arg(host).arg(port).arg(state);
  }
  QWidget* ConfigControl() const override { return control; }
  // The area dialog: a name is given and its row written, as CAreaAddDlg does.
  int RunAreaDialog(AREA_DIALOG& dialog) override {
    calls << QString("area dialog %1 %2 under %3")
                 .arg(dialog.Mode)
                 .arg(dialog.Name, dialog.ParentName);
    if (dialog.Mode == 0) {
      dialog.Name = nextName;
      dialog.AreaID = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                        {dialog.Name, dialog.ParentAreaID}));
    } else {
      dialog.Name = nextName;
      ExecuteSql("update AreaMng set AreaName = ? where AreaID = ? ", {dialog.Name, dialog.AreaID});
    }
    return IDOK;
  }

  QStringList calls;
  BOOL enabled = FALSE;
  QWidget* control = nullptr;
  QString nextName;
};

} // namespace

class ConfigTreeTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    site = AddArea("Site");
    gateId = AddDevice(site, "Gate", DEVTYPE_VORN, "127.0.51.1", 8200, 2);
    const int entrance = AddChannel(gateId, 1, "Entrance");
    AddChannel(gateId, 2, "Drive");
    shedId = AddDevice(site, "Shed", DEVTYPE_VORN, "127.0.51.2", 8201, 1);
    const int door = AddChannel(shedId, 1, "Door");
    hall = AddArea("Hall", site);
    domeId = AddDevice(hall, "Dome", DEVTYPE_ONVIF, "127.0.51.3", 8200, 1);
    AddChannel(domeId, 1, "View");
    camId = AddDevice(hall, "Cam", DEVTYPE_TOPSEE, "127.0.51.4", 8200, 1);
    AddChannel(camId, 1, "Lens");
    inner = AddArea("Inner", hall);
    boxId = AddDevice(inner, "Box", DEVTYPE_XM, "127.0.51.5", 8200, 1);
    annex = AddArea("Annex");
    spareId = AddDevice(annex, "Spare", DEVTYPE_VORN, "127.0.51.6", 8200);

    // Assignments of two users, one row written with another type than the device has now, and
    // an area whose AreaID equals the DevID of Gate; view groups and map pins of two devices.
    for (int user : {1, 2}) {
      Assign(user, DEVTYPE_AREA, site);
      for (int dev : {gateId, shedId, domeId, camId, boxId})
        Assign(user, DEVTYPE_VORN, dev);
      ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,UserID) values(?,?,?,?)",
                    {entrance, gateId, 1, user});
      ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,UserID) values(?,?,?,?)",
                    {door, shedId, 1, user});
    }
    Assign(2, DEVTYPE_TUTKP2P, gateId);
    ASSERT_EQ(site, gateId);
    ExecuteInsert("insert into MapPinMng(MapID,PinName,DevID,ChannelID) values(?,?,?,?)",
                  {"1", "gate pin", gateId, entrance});
    ExecuteInsert("insert into MapPinMng(MapID,PinName,DevID,ChannelID) values(?,?,?,?)",
                  {"1", "shed pin", shedId, door});
    RecordLog();

    MakeTree();
    config = std::make_unique<TConfigTree>();
    config->SetOwner(&owner);
    config->resize(260, 400);
    ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
    RegisterConfigTree(config.get());
    config->show();
    gate = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(gateId)));
    shed = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(shedId)));
  }
  void TearDown() override {
    config.reset();
    SetRemoteConfigServices({});
    TreeFixture::TearDown();
  }

  QString ConfigShape() const {
    QStringList top;
    for (int i = 0; i < config->topLevelItemCount(); ++i)
      top << Shape(config->topLevelItem(i));
    return top.join(" | ");
  }
  QTreeWidgetItem* Node(const CDeviceBase* object) const {
    return config->FindItemByObject(nullptr, object);
  }
  static int Rows(const QString& sql, const QVariantList& params = {}) {
    return QueryRecordCount(sql, params);
  }
  // Rows of every table that the deletions touch, as "table:count".
  static QString RowCounts() {
    QStringList out;
    for (const char* table :
         {"AreaMng", "DevMng", "ChannelMng", "MapPinMng", "GroupCHMng", "DeviceAssignInfo"})
      out << QString("%1:%2").arg(table).arg(GetTableRowCount(table));
    return out.join(" ");
  }

  // The login of the ordinary user 2, given the first area and every device but Box.
  void LogInUserWithoutBox() {
    ExecuteSql("delete from DeviceAssignInfo where UserID = 2 and DevID = ? and DevType <> 32",
               {boxId});
    TTreeContext& context = TreeContext();
    context.UserID = 2;
    context.UserLevel = 2;
    tree->LoadUserTree();
  }

  int site = 0, hall = 0, inner = 0, annex = 0;
  int gateId = 0, shedId = 0, domeId = 0, camId = 0, boxId = 0, spareId = 0;
  CIDevice* gate = nullptr;
  CIDevice* shed = nullptr;
  FakeOwner owner;
  std::unique_ptr<TConfigTree> config;
};

TEST_F(ConfigTreeTest, CopiesTheFirstAreaAndFillsTheFormOnAClick) {
  EXPECT_EQ(ConfigShape(), "Site[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}, "
                           "Shed[2]{Channel Door[5]}, Hall[0]{Dome[2]{Channel View[5]}, "
                           "Cam[2]{Channel Lens[5]}, Inner[0]{Box[2]}}}");
  EXPECT_TRUE(Node(cache->FindAreaByID(UINT(inner)))->isExpanded()) << "areas expand";
  EXPECT_FALSE(Node(gate)->isExpanded()) << "devices do not";
  EXPECT_EQ(config->currentItem(), config->topLevelItem(0));

  QTest::mouseClick(config->viewport(), Qt::LeftButton, {}, At(Node(gate)));
  EXPECT_EQ(owner.calls, (QStringList{"show Gate", "link Gate"}));
  EXPECT_TRUE(owner.enabled);
  SetDeviceLinkIcon(gate, tree.get(), kLinkStateOnline);
  Node(gate)->setExpanded(true);
  owner.calls.clear();
  TreeContext().UserRights = 0x7FFF & ~kRightDeviceManage;
  QTest::mouseClick(config->viewport(), Qt::LeftButton, {}, At(Node(gate)->child(1)));
  EXPECT_EQ(owner.calls, (QStringList{"show Gate", "link Channel Drive"}))
      << "a channel: its device";
  EXPECT_FALSE(owner.enabled) << "the form stays disabled without the right";
  owner.calls.clear();
  QTest::mouseClick(config->viewport(), Qt::LeftButton, {}, At(config->topLevelItem(0)));
  EXPECT_EQ(owner.calls, (QStringList{"show - area", "link -"}));

  // Without the right there is no menu at all.
  ChooseFromMenu(config.get(), Node(gate), 0);
  EXPECT_TRUE(menuItems.isEmpty());
  TreeContext().UserRights = 0x7FFF;
  ChooseFromMenu(config.get(), Node(gate), 0);
  EXPECT_EQ(menuItems, (QStringList{"Remote configuration", "Delete device"}));
  ChooseFromMenu(config.get(), config->topLevelItem(0), 0);
  EXPECT_EQ(menuItems, (QStringList{"Add area", "Delete area", "Rename area"}));
  menuPicture.save("config_tree_menu.png");
  ChooseFromMenu(config.get(), Node(gate)->child(0), 0);
  EXPECT_TRUE(menuItems.isEmpty()) << "channels have no menu";
  EXPECT_TRUE(config->grab().toImage().save("config_tree.png"));
}

TEST_F(ConfigTreeTest, DeletingADeviceRemovesItsRowsNodesAndObject) {
  CDeviceBase* entrance = gate->GetSubChannel(0);
  // Channel assignments, named by the channel with the device as parent or by the channel alone;
  // another device's channel keeps its own.
  const QString assign =
      "insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,?)";
  ExecuteInsert(assign, {1, DEVTYPE_CHANNEL, int(entrance->GetDevID()), gateId});
  ExecuteInsert(assign, {2, DEVTYPE_CHANNEL, int(gate->GetSubChannel(1)->GetDevID()), 0});
  ExecuteInsert(assign, {1, DEVTYPE_CHANNEL, int(shed->GetSubChannel(0)->GetDevID()), shedId});
  BoxAnswers boxes(IDCANCEL);
  ChooseFromMenu(config.get(), Node(gate), ID_CONFIG_DELETE_DEVICE);
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(10042)});
  EXPECT_NE(Node(gate), nullptr) << "cancelled";

  boxes.SetResult(IDOK);
  owner.calls.clear();
  ChooseFromMenu(config.get(), Node(gate), ID_CONFIG_DELETE_DEVICE);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {gateId}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {gateId}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [MapPinMng] where DevID = ?", {gateId}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [GroupCHMng] where DevID = ?", {gateId}), 0) << "every user's";
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevID = ? and DevType <> 32", {gateId}), 0)
      << "every user's, whatever type the row was written with";
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevID = ? and DevType = 32", {site}), 2)
      << "the area of the same number keeps its assignments";
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevType = 2"), 1)
      << "its channels' assignments go, the other device's stays";
  EXPECT_EQ(RowCounts(), "AreaMng:4 DevMng:5 ChannelMng:3 MapPinMng:1 GroupCHMng:2 "
                         "DeviceAssignInfo:11");

  EXPECT_EQ(Node(gate), nullptr);
  EXPECT_EQ(tree->FindItemByObject(nullptr, gate), nullptr);
  EXPECT_EQ(gate->GetTreeItem(), nullptr);
  EXPECT_EQ(gate->IsRemoved(), 1);
  EXPECT_EQ(dynamic_cast<CIDevice*>(entrance)->IsRemoved(), 1);
  EXPECT_EQ(log, QStringList{"1/10003 Delete device\nGate (127.0.51.1_8200)"});
  EXPECT_EQ(owner.calls, (QStringList{"mark 127.0.51.1:8200 0", "show - area", "link -"}))
      << "the next node is the parent: the form shows the area";
  EXPECT_EQ(config->currentItem(), config->topLevelItem(0));
}

TEST_F(ConfigTreeTest, AFailedStatementLeavesRowsTreesAndCacheAsTheyWere) {
  ExecuteSql("CREATE TRIGGER refuse BEFORE DELETE ON GroupCHMng BEGIN SELECT RAISE(ABORT, "
             "'refused'); END");
  const QString rows = RowCounts();
  const QString shape = ConfigShape();
  const QString mainShape = TreeShape();
  BoxAnswers boxes;
  config->setCurrentItem(Node(shed));
  SendMessage(config->GetSafeHwnd(), WM_COMMAND, ID_CONFIG_DELETE_DEVICE, 0);
  EXPECT_EQ(RowCounts(), rows);
  EXPECT_EQ(ConfigShape(), shape);
  EXPECT_EQ(TreeShape(), mainShape);
  EXPECT_EQ(shed->IsRemoved(), 0);
  EXPECT_EQ(shed->GetSubChannel(0)->IsRemoved(), 0);
  EXPECT_TRUE(log.isEmpty());

  // The area's cascade fails at the assignments of its first device.
  ExecuteSql("DROP TRIGGER refuse");
  ExecuteSql("CREATE TRIGGER refuse BEFORE DELETE ON DeviceAssignInfo BEGIN SELECT RAISE(ABORT, "
             "'refused'); END");
  CDeviceBase* hallArea = cache->FindAreaByID(UINT(hall));
  config->DeleteArea(hallArea);
  EXPECT_EQ(RowCounts(), rows);
  EXPECT_EQ(TreeShape(), mainShape);
  EXPECT_EQ(cache->FindAreaByID(UINT(hall)), hallArea);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(ConfigTreeTest, DeletingAnAreaRemovesEverythingBelowIt) {
  CDeviceBase* hallArea = cache->FindAreaByID(UINT(hall));
  CIDevice* cam = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(camId)));
  CIDevice* box = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(boxId)));
  BoxAnswers boxes;
  ChooseFromMenu(config.get(), Node(hallArea), ID_CONFIG_DELETE_AREA);
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(10065)});
  EXPECT_EQ(Rows("SELECT * FROM [AreaMng] where AreaID = ? or AreaID = ?", {hall, inner}), 0);
  for (int dev : {domeId, camId, boxId}) {
    EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {dev}), 0) << dev;
    EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {dev}), 0) << dev;
    EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevID = ? and DevType <> 32", {dev}), 0);
  }
  EXPECT_EQ(RowCounts(), "AreaMng:2 DevMng:3 ChannelMng:3 MapPinMng:2 GroupCHMng:4 "
                         "DeviceAssignInfo:7");
  EXPECT_EQ(ConfigShape(), "Site[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}, "
                           "Shed[2]{Channel Door[5]}}");
  EXPECT_EQ(TreeShape(), "Site[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}, "
                         "Shed[2]{Channel Door[5]}} | Annex[0]{Spare[2]}");
  EXPECT_EQ(cache->FindAreaByID(UINT(hall)), nullptr);
  EXPECT_EQ(cache->FindAreaByID(UINT(inner)), nullptr);
  EXPECT_EQ(cam->IsRemoved(), 1) << "TopSee devices go as well";
  EXPECT_EQ(box->IsRemoved(), 1);
  EXPECT_EQ(log, (QStringList{"1/10003 Delete area\nHall",
                              "1/10003 Delete device\nDome (127.0.51.3_8200)",
                              "1/10003 Delete device\nCam (127.0.51.4_8200)",
                              "1/10003 Delete area\nInner",
                              "1/10003 Delete device\nBox (127.0.51.5_8200)"}));

  // The last top-level area of the main tree stays.
  config->DeleteArea(cache->FindAreaByID(UINT(annex)));
  EXPECT_EQ(boxes.Take(), QStringList{": " + GetLanText(11208)});
  EXPECT_EQ(Rows("SELECT * FROM [AreaMng] where AreaID = ?", {annex}), 1);
}

// A user who manages devices but is not given every device below an area may not delete it: the
// delete would take the devices he cannot see. An administrator may.
TEST_F(ConfigTreeTest, AnAreaHoldingDevicesNotGivenToTheUserStays) {
  Assign(2, DEVTYPE_AREA, hall); // she sees the area, and Box below it only as a row
  LogInUserWithoutBox();
  ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
  ASSERT_FALSE(cache->FindDeviceByID(UINT(boxId))->GetTreeItem());
  const QString before = RowCounts();
  BoxAnswers boxes;
  config->DeleteArea(cache->FindAreaByID(UINT(hall)));
  EXPECT_EQ(boxes.Take(), QStringList{": " + GetLanText(13591)});
  EXPECT_EQ(RowCounts(), before);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {boxId}), 1);
}

// Every object the cache lists keeps no node, or a live node of the main tree that carries it:
// whatever cleared, reloaded or destroyed a tree, no object reaches a freed node.
void ExpectNoStaleNode(TDeviceCache* cache, const TQelTree* tree, std::initializer_list<int> areas,
                       const char* road) {
  QSet<const QTreeWidgetItem*> live;
  if (tree)
    for (QTreeWidgetItemIterator it(const_cast<TQelTree*>(tree)); *it; ++it)
      live.insert(*it);
  TDeviceCache::DeviceList objects;
  cache->GetDevices(objects);
  TDeviceCache::DeviceList cameras;
  cache->GetCameras(cameras);
  objects.insert(objects.end(), cameras.begin(), cameras.end());
  for (int area : areas)
    objects.push_back(cache->FindAreaByID(UINT(area)));
  for (const CDeviceBase* object : objects) {
    if (!object)
      continue;
    const QTreeWidgetItem* node = object->GetTreeItem();
    EXPECT_TRUE(!node || (live.contains(node) && TBaseTree::ItemObject(node) == object))
        << road << ": " << object->GetDeviceName().toStdString();
  }
}

// Another user's login builds the main tree anew, and a test may destroy it: the objects of the
// tree before keep no freed node, and every command that reads an object's node afterwards (area
// delete and rename, device delete, opening video, the map pin's look-up) meets none.
TEST_F(ConfigTreeTest, NoObjectKeepsANodeOfATreeClearedReloadedOrDestroyed) {
  CIDevice* entrance = gate->GetSubChannel(0);
  const auto areas = {site, hall, inner, annex};
  BoxAnswers boxes(IDCANCEL);

  LogInUserWithoutBox();
  ExpectNoStaleNode(cache.get(), tree.get(), areas, "reload for another user");
  EXPECT_EQ(config->topLevelItemCount(), 0) << "the copy lets the objects before go";
  EXPECT_EQ(entrance->GetTreeItem(), nullptr) << "a channel of the tree before";
  EXPECT_FALSE(IsShownToUser(entrance));
  ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));

  // A user without an area gets an empty tree.
  ExecuteSql("delete from DeviceAssignInfo where UserID = 2 and DevType = 32");
  tree->LoadUserTree();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  ExpectNoStaleNode(cache.get(), tree.get(), areas, "a user without an area");

  // The administrator again; then the tree and its copy are cleared and destroyed.
  TTreeContext& context = TreeContext();
  context.UserID = 1;
  context.UserLevel = kUserLevelAdministrator;
  tree->LoadUserTree();
  ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
  CDeviceBase* hallArea = cache->FindAreaByID(UINT(hall));
  CIDevice* dome = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(domeId)));
  ASSERT_TRUE(hallArea && dome && hallArea->GetTreeItem() && dome->GetTreeItem());
  tree->ClearNodes();
  ExpectNoStaleNode(cache.get(), tree.get(), areas, "cleared");
  tree->LoadUserTree();
  config->ClearNodes();
  tree.reset();
  ExpectNoStaleNode(cache.get(), nullptr, areas, "destroyed");
  MakeTree();
  ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));

  // Each command on the objects of the destroyed tree: no node, so nothing is read.
  for (CIDevice* object : {dome, dome->GetSubChannel(0)})
    EXPECT_EQ(object->GetTreeItem(), nullptr);
  CDeviceBase* oldHall = cache->FindAreaByID(UINT(hall)); // the oldest: the destroyed tree's
  ASSERT_NE(oldHall, nullptr);
  EXPECT_EQ(oldHall->GetTreeItem(), nullptr);
  const QString rows = RowCounts();
  config->DeleteArea(oldHall);
  EXPECT_EQ(boxes.Take(), QStringList{": " + GetLanText(11208)}) << "not in the main tree";
  owner.nextName = "Foyer";
  config->RenameArea(oldHall);
  EXPECT_EQ(oldHall->GetDeviceName(), "Foyer");
  tree->OnDblClickItem(dome->GetSubChannel(0));
  SetDeviceLinkIcon(dome, tree.get(), kLinkStateOnline);
  EXPECT_EQ(RowCounts(), rows);
  boxes.SetResult(IDOK);
  HTREEITEM oldDome = InsertDeviceNode(dome, config.get(), config->topLevelItem(0));
  EXPECT_TRUE(config->DeleteDeviceNode(oldDome));
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {domeId}), 0);
  ExpectNoStaleNode(cache.get(), tree.get(), areas, "after the commands");
}

// The objects the cache still lists live: devices and channels not removed, and its areas. They
// are only compared, never read.
QSet<const CDeviceBase*> LiveObjects(TDeviceCache* cache) {
  TDeviceCache::DeviceList all;
  cache->RQueryDevice(QByteArray(), all);
  QSet<const CDeviceBase*> live;
  for (const CDeviceBase* object : all)
    if (const auto* device = dynamic_cast<const CIDevice*>(object); !device || !device->IsRemoved())
      live.insert(object);
  return live;
}

// The copies of the main tree (device management, the check-box tree, the left view) hold their
// objects by id: whatever road reloads the main tree or takes an area or device away, told to the
// copies or not, no command on a copy's node reaches a gone object (under the address sanitizer a
// freed area would be read), and the nodes of an object taken away untold give none.
TEST_F(ConfigTreeTest, NoCopyOfTheMainTreeHandsOutAGoneObject) {
  CDevArea* hallArea = nullptr;
  struct ROAD {
    const char* name;
    std::function<void()> run;
    bool told;          // the copies hear of it and drop the nodes
    const char* gone{}; // the text of a copy's node whose object goes
  };
  const std::vector<ROAD> roads = {
      {"another user's login", [&] { LogInUserWithoutBox(); }, true},
      {"the main tree cleared", [&] { tree->DeleteAllNodes(); }, false, "Hall"},
      {"an area taken from the cache", [&] { cache->RemoveDevice(hallArea); }, false, "Hall"},
      {"a device taken from the cache", [&] { cache->RemoveDevice(gate); }, false, "Gate"},
      {"the area deleted from the device-management tree",
       [&] {
         BoxAnswers yes(IDOK);
         config->DeleteArea(hallArea);
       },
       true},
      {"a device deleted from the device-management tree",
       [&] {
         BoxAnswers yes(IDOK);
         EXPECT_TRUE(config->DeleteDeviceNode(Node(shed)));
       },
       true},
  };
  for (const ROAD& road : roads) {
    SCOPED_TRACE(road.name);
    // The administrator's tree and fresh copies of it.
    TTreeContext& context = TreeContext();
    context.UserID = 1;
    context.UserLevel = kUserLevelAdministrator;
    tree->LoadUserTree();
    ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
    TCheckBoxTree check;
    check.SetCopyMode(kCopyAllNodes);
    check.SetCheckedAtStart([](const CDeviceBase&) { return true; });
    ASSERT_TRUE(check.CreateTree(1001, nullptr, FALSE));
    CLeftViewDlg left;
    left.LoadTree();
    hallArea = cache->FindAreaByID(UINT(hall));
    gate = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(gateId)));
    shed = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(shedId)));
    ASSERT_TRUE(gate && shed); // Hall is deleted by a road
    std::vector<QTreeWidgetItem*> goneNodes;
    for (TBaseTree* copy : std::initializer_list<TBaseTree*>{config.get(), &check, &left.Tree()})
      for (QTreeWidgetItemIterator it(copy); *it; ++it)
        if (road.gone && (*it)->text(0) == road.gone)
          goneNodes.push_back(*it);
    ASSERT_EQ(goneNodes.size(), road.gone ? 3u : 0u);

    road.run();
    const QSet<const CDeviceBase*> live = LiveObjects(cache.get());
    const auto expectLive = [&](const CDeviceBase* object, const QString& where) {
      EXPECT_TRUE(!object || live.contains(object)) << where.toStdString();
    };
    for (QTreeWidgetItem* node : goneNodes) {
      EXPECT_EQ(TBaseTree::ItemObject(node), nullptr) << "the node of the object taken away";
    }

    // Every command that reads a node of a copy.
    BoxAnswers boxes(IDCANCEL);
    std::vector<QTreeWidgetItem*> configNodes;
    for (QTreeWidgetItemIterator it(config.get()); *it; ++it)
      configNodes.push_back(*it);
    for (QTreeWidgetItem* node : configNodes) {
      const QString where = "device management: " + node->text(0);
      expectLive(TBaseTree::ItemObject(node), where);
      config->setCurrentItem(node);
      expectLive(config->GetCurrentObject(), where);
      config->OnClickItem(config->GetCurrentObject());
      owner.nextName = node->text(0);
      for (UINT command : {ID_CONFIG_RENAME_AREA, ID_CONFIG_DELETE_AREA, ID_CONFIG_DELETE_DEVICE,
                           ID_CONFIG_REMOTE_CONFIG})
        SendMessage(config->GetSafeHwnd(), WM_COMMAND, command, 0);
    }
    std::vector<CDeviceBase*> checked;
    check.GetCheckedItems(checked);
    check.GetCheckedCameras(checked);
    check.GetCheckedIPCams(checked);
    for (const CDeviceBase* object : checked)
      expectLive(object, "check-box tree");
    for (QTreeWidgetItemIterator it(&left.Tree()); *it; ++it) {
      left.Tree().setCurrentItem(*it);
      expectLive(left.CurrentObject(), "left view: " + (*it)->text(0));
    }
    if (road.told)
      for (TBaseTree* copy : std::initializer_list<TBaseTree*>{config.get(), &check, &left.Tree()})
        for (QTreeWidgetItemIterator it(copy); *it; ++it) {
          EXPECT_NE(TBaseTree::ItemObject(*it), nullptr) << "a told copy drops the nodes";
        }
  }
}

TEST_F(ConfigTreeTest, AreasAreAddedAndRenamedInBothTrees) {
  owner.nextName = "Lobby";
  ChooseFromMenu(config.get(), config->topLevelItem(0), ID_CONFIG_ADD_AREA);
  const int lobby = GetLastRowFieldInt("AreaMng", "AreaID");
  CDevArea* area = cache->FindAreaByID(UINT(lobby));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetDeviceGuid(), QString("32_%1").arg(lobby));
  QTreeWidgetItem* site0 = config->topLevelItem(0);
  EXPECT_EQ(site0->child(site0->childCount() - 1), Node(area)) << "the last child";
  EXPECT_EQ(config->currentItem(), Node(area));
  EXPECT_EQ(area->GetTreeItem()->parent(), tree->topLevelItem(0));
  EXPECT_EQ(area->GetTreeItem()->text(0), "Lobby");

  owner.nextName = "Foyer";
  ChooseFromMenu(config.get(), Node(area), ID_CONFIG_RENAME_AREA);
  EXPECT_EQ(Node(area)->text(0), "Foyer");
  EXPECT_EQ(area->GetTreeItem()->text(0), "Foyer");
  EXPECT_EQ(area->GetDeviceName(), "Foyer");
  EXPECT_EQ(owner.calls,
            (QStringList{"area dialog 0  under Site", "area dialog 1 Lobby under Site"}));
  EXPECT_EQ(log, (QStringList{"1/10003 Add area\nLobby", "1/10003 Rename area\nFoyer"}));
}

TEST_F(ConfigTreeTest, NodesAreFoundByTheirObjects) {
  const int twin1 = AddDevice(site, "Twin", DEVTYPE_VORN, "127.0.51.7");
  const int twin2 = AddDevice(site, "Twin", DEVTYPE_VORN, "127.0.51.8");
  tree->ReloadTree();
  ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
  CDeviceBase* first = cache->FindDeviceByID(UINT(twin1));
  CDeviceBase* second = cache->FindDeviceByID(UINT(twin2));
  UpdateConfigTreeDeviceIcon(second, kLinkStateOnline);
  EXPECT_EQ(TBaseTree::GetItemImage(Node(second)), kImageDeviceOnline);
  EXPECT_EQ(TBaseTree::GetItemImage(Node(first)), kImageDeviceOffline);
  UpdateConfigTreeDeviceIcon(second, kLinkStateOffline);
  EXPECT_EQ(TBaseTree::GetItemImage(Node(second)), kImageDeviceOffline);

  CIDevice* channel =
      dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(shedId)))->GetSubChannel(0);
  HTREEITEM node = InsertDeviceNode(channel, config.get(), Node(first));
  EXPECT_EQ(node->text(0), "Channel Channel Door") << "the prefix before the object's name";
  EXPECT_EQ(TBaseTree::GetItemImage(node), kImageChannelIdle);
  EXPECT_EQ(TBaseTree::GetItemImage(InsertDeviceNode(first, config.get(), nullptr)),
            kImageDeviceOffline);

  // The wizard's deletion by address: no question; the previous device becomes current.
  owner.calls.clear();
  EXPECT_FALSE(DeleteDeviceByAddress(config.get(), "127.0.51.8", 8201)) << "another port";
  EXPECT_TRUE(DeleteDeviceByAddress(config.get(), "127.0.51.8", 8200));
  EXPECT_EQ(Node(second), nullptr);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {twin2}), 0);
  EXPECT_EQ(config->currentItem(), Node(first));
  DeleteDeviceByAddress(config.get(), "127.0.51.1", 8200);
  EXPECT_EQ(owner.calls.last(), "show -") << "no previous device: the form is cleared";
}

TEST_F(ConfigTreeTest, RemoteConfigurationOpensTheFamilysWindowOrSaysItIsMissing) {
  BoxAnswers boxes;
  std::vector<REMOTE_CONFIG_REQUEST> opened;
  const auto services = [&opened](bool hasWindow, std::uint32_t kind, BYTE flag) {
    REMOTE_CONFIG_SERVICES s;
    s.GetServerConfig = [kind, flag](long, DWORD, void* buffer, DWORD length) {
      auto* bytes = static_cast<BYTE*>(buffer);
      if (kind == 0 || length < 168)
        return -1;
      std::memcpy(bytes + 148, &kind, sizeof kind);
      bytes[166] = flag;
      return 0;
    };
    s.OpenHost = [&opened, hasWindow](const REMOTE_CONFIG_REQUEST& r) {
      opened.push_back(r);
      return hasWindow ? 1 : 0;
    };
    return s;
  };
  const auto remote = [this](QTreeWidgetItem* item) {
    config->setCurrentItem(item);
    SendMessage(config->GetSafeHwnd(), WM_COMMAND, ID_CONFIG_REMOTE_CONFIG, 0);
    // The device's kind is asked on a worker: the window opens with its answer.
    WaitUntil([] { return !ServerKindQueriesPending(); }, 30000);
  };

  remote(config->topLevelItem(0));
  EXPECT_EQ(boxes.Take(), QStringList{"Error: " + GetLanText(11050)}) << "the area has no channel";
  remote(Node(gate));
  EXPECT_EQ(boxes.Take(), QStringList{"Error: "}) << "offline, no error recorded";

  SetDeviceLinkIcon(gate, tree.get(), kLinkStateOnline);
  gate->SetLoginHandle(7);
  SetRemoteConfigServices(services(true, 0x10D30003, 1));
  remote(Node(gate));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Host, RemoteConfigHost::TsConfig);
  EXPECT_EQ(opened[0].HostName, "127.0.51.1") << "the first channel answers its device's login";
  EXPECT_EQ(opened[0].Port, 8200);
  EXPECT_TRUE(boxes.Take().isEmpty());

  SetRemoteConfigServices(services(false, 0x10D30003, 0));
  remote(Node(gate));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].Host, RemoteConfigHost::DmsRemoteConfig);
  EXPECT_EQ(opened[1].LoginHandle, 7);
  EXPECT_EQ(boxes.Take(), QStringList{"Error: " + GetLanText(10697)})
      << "a family without a window says that the control is unavailable";

  // The device's own setup needs the dialog's configuration control and is shown in it; the tree
  // says when it cannot show, after a failed kind query and after the system's own kind alike.
  QWidget control;
  std::vector<QWidget*> handed;
  SetDeviceSetupWindow([&handed](CIDevice*, QWidget* c) {
    handed.push_back(c);
    return 0;
  });
  for (std::uint32_t kind : {std::uint32_t(0), kKindOwnDevice}) {
    SetRemoteConfigServices(services(true, kind, 0));
    owner.control = nullptr;
    remote(Node(gate));
    EXPECT_TRUE(boxes.Take().isEmpty()) << "no control: nothing, kind " << kind;
    EXPECT_TRUE(handed.empty());
    owner.control = &control;
    remote(Node(gate));
    EXPECT_EQ(boxes.Take(), QStringList{"Error: " + GetLanText(10697)}) << "kind " << kind;
    EXPECT_EQ(handed, std::vector<QWidget*>{&control});
    handed.clear();
  }
  SetDeviceSetupWindow({});
  EXPECT_EQ(opened.size(), 2u);

  CDeviceBase* cam = cache->FindDeviceByID(UINT(camId));
  remote(Node(cam));
  EXPECT_TRUE(boxes.Take().isEmpty()) << "an offline TopSee device: nothing";
  SetDeviceLinkIcon(cam, tree.get(), kLinkStateOnline);
  remote(Node(cam));
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2].Host, RemoteConfigHost::TopSeeConfig);
  EXPECT_EQ(opened[2].Device, cam);
}

TEST_F(ConfigTreeTest, EnterAndEscapeDoNotCloseTheDialog) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  config->setParent(&dialog);
  layout->addWidget(config.get());
  dialog.show();
  config->setFocus();
  QTest::keyClick(config.get(), Qt::Key_Escape);
  QTest::keyClick(config.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  layout->removeWidget(config.get());
  config->setParent(nullptr);
}

TEST_F(ConfigTreeTest, ARecorderNamedByADomainIsConfiguredAtThePlatformsAddress) {
  const int dvrId = AddDevice(site, "Recorder", DEVTYPE_DVR, "127.0.51.9", 8200, 1);
  AddChannel(dvrId, 1, "Yard");
  tree->ReloadTree();
  ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
  CDeviceBase* dvr = cache->FindDeviceByID(UINT(dvrId));
  SetDeviceLinkIcon(dvr, tree.get(), kLinkStateOnline);
  dvr->SetHostNameType(2);
  dvr->SetHostName("rec7.example.test");
  std::vector<REMOTE_CONFIG_REQUEST> opened;
  SetRemoteConfigServices({{}, [&opened](const REMOTE_CONFIG_REQUEST& r) {
                             opened.push_back(r);
                             return 1;
                           }});
  bool known = false;
  SetHostServices({{},
                   [&known](const QString& host, DOMAIN_DEVICE_INFO* info) {
                     if (!known || host != "rec7.example.test")
                       return 0;
                     info->IP = "192.0.2.7";
                     return 1;
                   },
                   {}});
  BoxAnswers boxes;
  config->setCurrentItem(Node(dvr));
  SendMessage(config->GetSafeHwnd(), WM_COMMAND, ID_CONFIG_REMOTE_CONFIG, 0);
  EXPECT_TRUE(opened.empty()) << "an unknown domain opens nothing";
  EXPECT_TRUE(boxes.Take().isEmpty()) << "and says nothing";
  known = true;
  SendMessage(config->GetSafeHwnd(), WM_COMMAND, ID_CONFIG_REMOTE_CONFIG, 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Host, RemoteConfigHost::DvrConfig);
  EXPECT_EQ(opened[0].HostName, "192.0.2.7");
  EXPECT_EQ(opened[0].UserName, "admin");
}

// Every road that takes a device out of the system tells the views once, with the device, its
// channels and whether its rows went; a copy of the main tree's first area (the record plan's
// check tree) drops their nodes at once and its root, ticked for them, shows nothing ticked left.
TEST_F(ConfigTreeTest, EveryRoadThatRemovesADeviceTellsTheViews) {
  struct ROAD {
    const char* name;
    std::function<void()> run;
    QList<int> devIds;
    bool rowsDeleted;
    bool inCopy; // below the first area, which the copy shows
    std::function<void()> prepare = {};
  };
  CDeviceBase* hallArea = cache->FindAreaByID(UINT(hall));
  const std::vector<ROAD> roads = {
      {"config tree menu: delete area",
       [&] { ChooseFromMenu(config.get(), Node(hallArea), ID_CONFIG_DELETE_AREA); },
       {domeId, camId, boxId},
       true,
       true},
      {"wizard: delete by address",
       [&] { EXPECT_TRUE(DeleteDeviceByAddress(config.get(), "127.0.51.2", 8201)); },
       {shedId},
       true,
       true},
      {"config tree menu: delete device",
       [&] { ChooseFromMenu(config.get(), Node(gate), ID_CONFIG_DELETE_DEVICE); },
       {gateId},
       true,
       true},
      {"main tree menu: remove from the list",
       [&] {
         CDeviceBase* spare = cache->FindDeviceByID(UINT(spareId));
         ChooseFromMenu(tree.get(), spare->GetTreeItem(), ID_TREE_REMOVE_DEVICE);
       },
       {spareId},
       false,
       false},
      {"main tree menu: clear the list",
       [&] { tree->ClearSecondTopNode(); },
       {spareId},
       false,
       false,
       // The reload brings the removed device back (and tells of the objects before it).
       [&] { ASSERT_TRUE(tree->ReloadTree()); }},
  };
  QObject listener;
  std::vector<REMOVED_OBJECTS> heard;
  ListenToDeviceRemoval(&listener, [&](const REMOVED_OBJECTS& r) { heard.push_back(r); });
  for (const ROAD& road : roads) {
    SCOPED_TRACE(road.name);
    if (road.prepare)
      road.prepare();
    QSet<UINT> devIds, channelIds;
    for (int id : road.devIds)
      devIds.insert(UINT(id));
    const auto goes = [&](const CDeviceBase& object) {
      return devIds.contains(object.IsCamera() ? object.GetParentDevID() : object.GetDevID()) &&
             !object.IsRegion();
    };
    // The copy ticks exactly what goes.
    TCheckBoxTree copy;
    copy.SetCopyMode(kCopyAllNodes);
    copy.SetCheckedAtStart(goes);
    ASSERT_TRUE(copy.CreateTree(1001, nullptr, FALSE));
    std::vector<CDeviceBase*> devices;
    for (int id : road.devIds) {
      auto* device = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(id)));
      ASSERT_TRUE(device);
      devices.push_back(device);
      for (int i = 0; i < int(device->GetChannelCount()); ++i)
        channelIds.insert(device->GetSubChannel(i)->GetDevID());
      EXPECT_EQ(copy.FindItemByObject(nullptr, device) != nullptr, road.inCopy);
    }
    if (road.inCopy) {
      ASSERT_NE(copy.topLevelItem(0)->checkState(0), Qt::Unchecked);
    }
    heard.clear();
    BoxAnswers boxes(IDOK);
    road.run();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front().devIds, devIds);
    EXPECT_EQ(heard.front().channelIds, channelIds);
    EXPECT_EQ(heard.front().rowsDeleted, road.rowsDeleted);
    for (CDeviceBase* device : devices)
      EXPECT_EQ(copy.FindItemByObject(nullptr, device), nullptr);
    if (road.inCopy && copy.topLevelItem(0)->childCount() > 0) {
      EXPECT_EQ(copy.topLevelItem(0)->checkState(0), Qt::Unchecked);
    }
  }
}
