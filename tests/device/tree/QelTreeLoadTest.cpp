// Loading the main device tree from the database: the tree's shape, texts and images, the
// objects in the cache with their GUIDs and types, the root area of an empty database, the
// assignments of a non-administrator and their reloads, and inserting devices and channels later.
#include "TreeFixture.h"

#include "device/DevArea.h"
#include "device/DeviceIdentity.h"
#include "device/VornChannel.h"
#include "device/tree/DeviceInsertion.h"

#include <QDir>

#include <map>

namespace {

// Reads the flag from the database row, not from the object, so a test can check the two
// separately. Text that holds no number becomes 0 through toInt, so a 0 alone does not prove that
// the row exists.
int IsDefenceOf(int devId) {
  return GetFieldTextByKey("DevMng", "IsDefence", "DevID", devId).toInt();
}

} // namespace

class QelTreeLoadTest : public TreeFixture {};

// All rows are written before MakeTree, so a single load has to produce both the widget nodes and
// the cache objects. The checks then walk from node to object and from cache to object and expect
// the same pointers.
TEST_F(QelTreeLoadTest, SeededDatabaseGivesTheTreeAndTheCacheObjects) {
  const int north = AddArea("North");
  const int yard = AddArea("Yard", north);
  const int south = AddArea("South");
  const int gate = AddDevice(north, "Gate", 64, "127.0.31.5", 8200, 2);
  AddChannel(gate, 1, "Entrance");
  const int drive = AddChannel(gate, 2, "Drive");
  // Ties a pin to the second channel only; GetMapPinID of that channel is expected to be 1 further
  // down.
  ExecuteInsert("insert into MapPinMng(MapID,PinName,ChannelID) values('m','pin',?)", {drive});
  const int dvr = AddDevice(yard, "Shed DVR", 16, "127.0.31.9");
  AddChannel(dvr, 1, "Door");
  AddDevice(south, "Mystery", 77, "127.0.31.10"); // no class: skipped
  AddDevice(south, "Cam", 256, "onvif.example");

  TQelTree& t = MakeTree();
  // Each node reads as text[number]{children}, and top-level nodes are joined with a bar. Mystery
  // has a row under South but must not appear here, so the string also proves that the unknown
  // type 77 was skipped.
  EXPECT_EQ(TreeShape(),
            "North[0]{Gate[2]{Channel Entrance[5], Channel Drive[5]}, Yard[0]{Shed DVR[2]{Channel "
            "Door[5]}}} | South[0]{Cam[2]}")
      << "a parent's devices come before its sub-areas; devices start offline";

  QTreeWidgetItem* gateNode = t.topLevelItem(0)->child(0);
  // ItemObject hands back the base class, so the cast also checks the kind of object behind the
  // node. The ASSERT after it ends the test before a null pointer is used.
  auto* gateObject = dynamic_cast<CIDevice*>(TBaseTree::ItemObject(gateNode));
  ASSERT_TRUE(gateObject);
  EXPECT_EQ(gateObject->GetTreeItem(), gateNode);
  EXPECT_EQ(gateObject->GetDevType(), 64);
  EXPECT_EQ(gateObject->GetDeviceGuid(), DeviceGuidText(64, UINT(gate)));
  EXPECT_EQ(gateObject->GetChannelCount(), 2);
  EXPECT_EQ(gateObject->IsDevOnLine(), 0);
  EXPECT_EQ(cache->FindDeviceByID(UINT(gate)), gateObject);

  // Children and sub-channels are counted from 0 while channel numbers start at 1: channel number
  // 2 is child(1) of the node and GetSubChannel(1) of the device.
  CDeviceBase* second = TBaseTree::ItemObject(gateNode->child(1));
  ASSERT_TRUE(second && second->IsCamera());
  EXPECT_EQ(second->GetDeviceName(), "Channel Drive") << "the object carries the node's text";
  EXPECT_EQ(second->GetDeviceGuid(), ChannelGuidText(UINT(gate), UINT(drive)));
  EXPECT_EQ(second->GetChannelNumber(), 2u);
  EXPECT_EQ(second->GetMapPinID(), 1);
  EXPECT_EQ(gateObject->GetSubChannel(1), second);
  EXPECT_EQ(dynamic_cast<CIDevice*>(second)->GetParentDevice(), gateObject);
  EXPECT_EQ(cache->FindChannelByID(UINT(drive)), second);

  CDevArea* area = cache->FindAreaByID(UINT(yard));
  ASSERT_TRUE(area);
  EXPECT_EQ(area->GetTreeItem(), t.topLevelItem(0)->child(1));
  EXPECT_EQ(area->GetDeviceGuid(), AreaGuidText(UINT(yard)));
  EXPECT_EQ(area->GetParentDevID(), UINT(north));

  // Cam was added without a port, so the lookup relies on the fixture filling in 8200. Changing
  // that default would break this line.
  EXPECT_EQ(cache->FindByHostAndPort("onvif.example", 8200)->GetHostNameType(), 0)
      << "an ONVIF host is taken as it stands";
  EXPECT_TRUE(t.topLevelItem(0)->isExpanded());
  EXPECT_TRUE(t.topLevelItem(0)->child(1)->isExpanded()) << "areas open, devices stay closed";
  EXPECT_FALSE(gateNode->isExpanded());
}

// The steps depend on each other: the first load creates the root area, the next ones must find
// it, and the last runs on a table emptied by hand. Reordering them would change what each row
// count proves.
TEST_F(QelTreeLoadTest, AReloadReusesTheDevicesAndKeepsOneRootArea) {
  TQelTree& t = MakeTree();
  EXPECT_EQ(TreeShape(), "Device List[0]") << "an empty database gets its root area";
  EXPECT_EQ(GetTableRowCount("AreaMng"), 1);
  // The load itself inserted the root area, so its ID has to be read back from the table before a
  // device can be put under it.
  const int root = GetLastRowFieldInt("AreaMng", "AreaID");
  const int gate = AddDevice(root, "Gate", 64, "127.0.31.5");
  AddChannel(gate, 1, "A");

  // Gate was added after the tree was built, so this load is the one that creates its object. Only
  // the second load has an existing object to reuse, which is why the pointer is taken between the
  // two.
  t.LoadTree();
  CDeviceBase* first = TBaseTree::ItemObject(t.topLevelItem(0)->child(0));
  t.LoadTree();
  EXPECT_EQ(GetTableRowCount("AreaMng"), 1) << "no second root area";
  EXPECT_EQ(TreeShape(), "Device List[0]{Gate[2]{Channel A[5]}}");
  CDeviceBase* again = TBaseTree::ItemObject(t.topLevelItem(0)->child(0));
  EXPECT_EQ(again, first) << "the removed device object is reused";
  // A reused object must have its removed mark cleared; otherwise it would be shown in the tree
  // and still count as removed.
  EXPECT_EQ(dynamic_cast<CIDevice*>(again)->IsRemoved(), 0);

  // Emptied meanwhile: the same tree object creates no root again.
  ExecuteSql("delete from AreaMng");
  t.LoadTree();
  EXPECT_EQ(t.topLevelItemCount(), 0);
  EXPECT_EQ(GetTableRowCount("AreaMng"), 0);
}

TEST_F(QelTreeLoadTest, HostsDecideTheTypes) {
  const int area = AddArea("A");
  // Ten characters without a dot do not resolve in the fake below, so the stored 128 is expected
  // to become 288. The next host has eleven characters and turns 64 into 128; both end with host
  // name type 3.
  const int lt = AddDevice(area, "Lt", 128, "ABCDEFGHIJ");
  const int tutk = AddDevice(area, "Tutk", 64, "ABCDEFGHIJK");
  const int probed = AddDevice(area, "Probed", 64, "cam.example.test");
  const int known = AddDevice(area, "Known", 128, "p2p.example.test");
  // The fakes go in before MakeTree because hosts are classified while the tree loads. A host
  // resolves if it has a dot, only names starting with "p2p" are known to the platform, and the
  // probe refuses everything.
  SetHostServices({[](const QString& host) { return host.contains('.'); },
                   [](const QString& host, DOMAIN_DEVICE_INFO* info) {
                     if (!host.startsWith("p2p"))
                       return 0;
                     info->P2PSupport = 1;
                     info->P2PID = "P2P-77";
                     return 1;
                   },
                   [](const QString&, int, const QString&, const QString&) { return 0; }});
  MakeTree();
  // An ASSERT inside a lambda leaves only the lambda, so a missing device fails its own check and
  // the remaining ones still run.
  const auto check = [&](int devId, int type, int hostType) {
    CDeviceBase* device = cache->FindDeviceByID(UINT(devId));
    ASSERT_TRUE(device) << devId;
    EXPECT_EQ(device->GetDevType(), type) << device->GetDeviceName().toStdString();
    EXPECT_EQ(device->GetHostNameType(), hostType) << device->GetDeviceName().toStdString();
  };
  check(lt, 288, 3);
  check(tutk, 128, 3);
  // This host resolves, is unknown to the platform and is refused by the probe, so its type drops
  // from 64 to -1.
  check(probed, -1, 1);
  check(known, 128, 3);
  EXPECT_EQ(cache->FindDeviceByID(UINT(known))->GetP2PID(), "P2P-77");
  // The GUID is built from the type found by classification, here -1, and not from the 64 stored
  // in the row.
  EXPECT_EQ(cache->FindDeviceByID(UINT(probed))->GetDeviceGuid(), DeviceGuidText(-1, UINT(probed)));
}

TEST_F(QelTreeLoadTest, AUserSeesOnlyTheAssignedAreasAndDevices) {
  const int north = AddArea("North");
  const int yard = AddArea("Yard", north);
  const int south = AddArea("South");
  const int gate = AddDevice(north, "Gate", 64, "127.0.31.5");
  const int shed = AddDevice(north, "Shed", 64, "127.0.31.6");
  const int far = AddDevice(south, "Far", 64, "127.0.31.7");
  // Level and user ID must be set before the load, which takes the assignments of that user.
  TreeContext().UserLevel = 2;
  TreeContext().UserID = 5;
  // The arguments are user, object type and object ID; 32 stands for an area, 64 for a device and
  // 2 for a channel.
  Assign(5, 64, far); // a device alone shows nothing
  MakeTree();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(cache->FindDeviceByID(UINT(far)), nullptr) << "nothing loaded without an area";

  Assign(5, 32, north);
  Assign(5, 32, yard);
  Assign(5, 64, gate);
  Assign(6, 64, shed); // someone else's
  Assign(5, 2, 99);    // channels are not assigned alone
  MakeTree();
  // The areas are North and Yard, the devices Gate and the earlier Far. The row of user 6 and the
  // channel row count in neither list. Far is assigned but still not shown, because its area South
  // is not.
  EXPECT_EQ(tree->AreaAssignments().size(), 2u);
  EXPECT_EQ(tree->DeviceAssignments().size(), 2u);
  EXPECT_EQ(TreeShape(), "North[0]{Gate[2], Yard[0]}");
  EXPECT_TRUE(cache->FindDeviceByID(UINT(shed))) << "the cache still holds every object";
  EXPECT_TRUE(cache->FindDeviceByID(UINT(far)));
}

// A user's reloads rebuild the unshown objects too: every area, device and channel stays in the
// cache once, and every device keeps one login thread.
TEST_F(QelTreeLoadTest, AUsersReloadsKeepOneObjectAndOneLoginThreadPerDevice) {
  const int north = AddArea("North");
  AddArea("Yard", north);
  const int south = AddArea("South");
  const int gate = AddDevice(north, "Gate", 64, "127.0.31.5");
  AddChannel(gate, 1, "Entrance");
  AddChannel(AddDevice(north, "Shed", 64, "127.0.31.6"), 1, "Door");
  AddChannel(AddDevice(south, "Far", 16, "127.0.31.7"), 1, "Road");
  TreeContext().UserLevel = 2;
  TreeContext().UserID = 5;
  Assign(5, 32, north);
  Assign(5, 64, gate);
  // Live objects by GUID: removed devices and channels stay listed and do not count.
  const auto live = [this] {
    TDeviceCache::DeviceList all;
    cache->RQueryDevice("", all);
    std::map<QString, int> count;
    // An object that is not a CIDevice has no removed state to ask for, so it always counts.
    // Counting per GUID makes a duplicate visible as 2 instead of hiding it.
    for (CDeviceBase* object : all)
      if (auto* device = dynamic_cast<CIDevice*>(object); !device || !device->IsRemoved())
        ++count[object->GetDeviceGuid()];
    return count;
  };
  TQelTree& t = MakeTree();
  const std::map<QString, int> loaded = live();
  // The size counts distinct GUIDs and would not notice a second object with the same one; the n
  // == 1 check in the loop covers that.
  EXPECT_EQ(loaded.size(), 9u) << "three areas, three devices, three channels";
  // Several rounds are needed because an object or thread left behind by each reload would add up:
  // one extra per round would be seen at once and again in the next.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(t.LoadTree());
    EXPECT_EQ(TreeShape(), "North[0]{Gate[2]{Channel Entrance[5]}}");
    const std::map<QString, int> now = live();
    EXPECT_EQ(now, loaded);
    for (const auto& [guid, n] : now)
      EXPECT_EQ(n, 1) << guid.toStdString();
    // Three threads for Gate, Shed and Far, although the tree shows only Gate: the login belongs
    // to the cached device, not to its node.
    EXPECT_EQ(cache->LoginThreadCount(), 3);
  }
}

TEST_F(QelTreeLoadTest, InsertedDevicesAndChannelsGoLastUnderTheirParents) {
  const int area = AddArea("A");
  const int gate = AddDevice(area, "Gate", 64, "127.0.31.5");
  AddChannel(gate, 1, "One");
  TQelTree& t = MakeTree();
  QTreeWidgetItem* areaNode = t.topLevelItem(0);

  // Builds a record by hand in place of one read from the database. The type picks the GUID form,
  // channel for 2 and device for the rest, and each record draws a fresh GlobalID.
  const auto record = [](int devId, int type, const QString& name) {
    _tagDEV_DATA r;
    r.DevID = UINT(devId);
    r.DevType = type;
    r.DeviceName = name;
    r.HostName = "127.0.31.20";
    r.DeviceGuid = type == 2 ? ChannelGuidText(1, UINT(devId)) : DeviceGuidText(type, UINT(devId));
    r.GlobalID = NextGlobalID();
    return r;
  };
  // These two need real rows, since IsDefenceOf reads the flag back from DevMng after the
  // insertion. The later records 90, 91 and 300 get no row from this test.
  const int vornId = AddDevice(area, "New", 64, "127.0.31.20");
  const int xmId = AddDevice(area, "Xm", 22, "127.0.31.21");
  _tagDEV_DATA vornRecord = record(vornId, 64, "New");
  CIDevice* vorn = InsertDev(&vornRecord, 64, areaNode);
  ASSERT_TRUE(vorn);
  EXPECT_EQ(IsDefenceOf(vornId), 1);
  EXPECT_EQ(vorn->IsDefence(), 1);
  _tagDEV_DATA xmRecord = record(xmId, 22, "Xm");
  CIDevice* xm = InsertDev(&xmRecord, 22, areaNode);
  EXPECT_EQ(IsDefenceOf(xmId), 0) << "only types 64 and 18 are armed";
  EXPECT_EQ(xm->IsDefence(), 0);
  _tagDEV_DATA found = record(90, 4, "Found");
  // Type 4 and type 2 both give null here. Neither call may leave a node behind, which the final
  // shape confirms.
  EXPECT_EQ(InsertDev(&found, 4, areaNode), nullptr);
  EXPECT_EQ(InsertDev(&found, 2, areaNode), nullptr);

  _tagDEV_DATA channelRecord = record(300, 2, "Extra");
  channelRecord.ChannelNumber = 2;
  CIDevice* gateObject = dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(gate)));
  CIDevice* channel = InsertAvChannel(&channelRecord, gateObject);
  ASSERT_TRUE(dynamic_cast<CVornChannel*>(channel));
  // A channel loaded with the tree has an object named like its node, "Channel Drive". One
  // inserted later keeps "Extra" while its node reads "Channel Extra".
  EXPECT_EQ(channel->GetDeviceName(), "Extra") << "the object keeps its own name";
  // Channel number 2 lands at index 1, next to the loaded channel One, even though the count still
  // says 1.
  EXPECT_EQ(gateObject->GetSubChannel(1), channel);
  EXPECT_EQ(gateObject->GetChannelCount(), 1) << "the caller sets the count";

  _tagDEV_DATA dvsRecord = record(91, 1, "Dvs");
  CIDevice* dvs = InsertDev(&dvsRecord, 1, areaNode);
  EXPECT_EQ(InsertAvChannel(&channelRecord, dvs), nullptr)
      << "a video server makes no channel here";

  // Nodes stand in the order of the calls: Gate was loaded at 0, then New, Xm and Dvs follow at 1,
  // 2 and 3. The refused insertions leave no gap.
  EXPECT_EQ(TreeShape(), "A[0]{Gate[2]{Channel One[5], Channel Extra[5]}, New[2], Xm[2], Dvs[2]}");
  EXPECT_EQ(vorn->GetTreeItem(), areaNode->child(1));
  EXPECT_EQ(TBaseTree::ItemObject(areaNode->child(2)), xm);
}

TEST_F(QelTreeLoadTest, TheTreeLooksRight) {
  const int north = AddArea("North");
  const int yard = AddArea("Yard", north);
  const int gate = AddDevice(north, "Gate", 64, "127.0.31.5");
  AddChannel(gate, 1, "Entrance");
  AddChannel(gate, 2, "Drive");
  AddDevice(yard, "Shed DVR", 16, "127.0.31.9");
  TQelTree& t = MakeTree();
  // One device online with its channels shown, one channel playing and one recording.
  CDeviceBase* gateObject = cache->FindDeviceByID(UINT(gate));
  // The online state and the node's image are set separately, so the picture depends on the
  // explicit SetItemImage calls.
  gateObject->SetOnLine(1);
  t.SetItemImage(gateObject->GetTreeItem(), kImageDeviceOnline);
  // Devices stay closed after a load, so without this the two channel images would be missing from
  // the picture.
  gateObject->GetTreeItem()->setExpanded(true);
  t.SetItemImage(gateObject->GetTreeItem()->child(0), kImageChannelPlaying);
  t.SetItemImage(gateObject->GetTreeItem()->child(1), kImageChannelRecording);
  t.show();
  const QImage picture = t.grab().toImage();
  // The picture is written to the working directory under a fixed name, so it stays there after
  // the test for viewing and the next run overwrites it.
  const QString file = QDir::current().absoluteFilePath("qel_tree.png");
  EXPECT_TRUE(picture.save(file));
  EXPECT_EQ(t.BackgroundKind(), kBackgroundBitmap);
  EXPECT_EQ(t.ImageCount(), 15);
  // The skin's background shows between the rows (the bottom-right corner holds no node).
  const QImage background(Skin::MainPath("ServerTreeBk.bmp"));
  // The remainder maps the point into one tile of a background repeated from the top-left corner.
  // With a picture 400 wide and a bitmap 300 wide, x is 370 and is compared with bitmap column 70.
  const QPoint corner(picture.width() - 30, picture.height() - 30);
  EXPECT_EQ(picture.pixelColor(corner), background.pixelColor(corner.x() % background.width(),
                                                              corner.y() % background.height()));
}
