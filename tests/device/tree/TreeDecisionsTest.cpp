// The decisions of the device trees as tables: the context menus by node, rights and state; what a
// double click opens; channel images by status; the drop of a dragged node; the host classes; the
// remote-configuration window of a device.
#include "device/HostClassifier.h"
#include "device/TreeContext.h"
#include "device/VornChannel.h"
#include "device/VornDevice.h"
#include "device/tree/BaseTree.h"
#include "device/tree/ConfigTreeMenu.h"
#include "device/tree/QelTreeMenu.h"
#include "device/tree/RemoteConfig.h"
#include "device/tree/TreeNodeOps.h"
#include "widgets/MyMenu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Items = std::vector<TREE_MENU_ITEM>;
// A separator has 0 in both number fields and is marked by its flag alone. It is part of the
// expected list, so a missing or misplaced one fails the comparison.
const TREE_MENU_ITEM kSeparator{0, 0, MF_SEPARATOR};

// The common starting state: single preview with the live-view right. Each case copies it and
// changes only what its name says; fields not set here keep the defaults of the struct.
TREE_MENU_QUERY Query(TreeNodeKind kind) {
  TREE_MENU_QUERY q;
  q.Kind = kind;
  q.PreviewMode = kPreviewSingle;
  q.LiveViewRight = true;
  return q;
}

} // namespace

TEST(QelTreeMenuTable, ItemsByNodeRightAndState) {
  struct Case {
    const char* name;
    TREE_MENU_QUERY query;
    Items items;
  };
  auto camera = Query(TreeNodeKind::Camera);
  auto playingMain = camera;
  // Playing is told by ParentPlays, the stream by StreamMode: left alone it means the main stream,
  // 1 the sub stream. Only the main stream checks and grays the open item.
  playingMain.ParentPlays = true;
  auto playingSub = playingMain;
  playingSub.StreamMode = 1;
  // Built from the playing camera, so the empty menu can come only from the lost right and not
  // from an idle channel.
  auto noRight = playingMain;
  noRight.LiveViewRight = false;
  auto cycling = playingMain;
  cycling.PreviewMode = kPreviewGroupCycle;
  auto device = Query(TreeNodeKind::Device);
  auto deviceUnderSecond = device;
  deviceUnderSecond.UnderSecondTop = true;
  auto deviceCycling = deviceUnderSecond;
  deviceCycling.PreviewMode = kPreviewGroupCycle;
  // Drops the right as well as switching to cycling, so one case shows that the device menu
  // depends on neither.
  deviceCycling.LiveViewRight = false;
  auto area = Query(TreeNodeKind::Area);
  auto secondArea = area;
  secondArea.IsSecondTop = true;
  auto secondAreaCycling = secondArea;
  // Unlike the device under the second node, the second area loses its menu while groups cycle.
  secondAreaCycling.PreviewMode = kPreviewGroupCycle;

  const Case cases[] = {
      {"camera not played: close grayed",
       camera,
       {{10046, 32933, 0}, kSeparator, {10047, 32934, MF_GRAYED}}},
      {"camera played on the main stream: open checked and grayed",
       playingMain,
       {{10046, 32933, MF_CHECKED | MF_GRAYED}, kSeparator, {10047, 32934, 0}}},
      {"camera played on the sub stream",
       playingSub,
       {{10046, 32933, 0}, kSeparator, {10047, 32934, 0}}},
      {"camera without the live-view right", noRight, {}},
      {"camera while groups cycle", cycling, {}},
      {"device elsewhere", device, {}},
      {"device under the second top-level node", deviceUnderSecond, {{10626, 32877, 0}}},
      {"that device needs no right, also while cycling", deviceCycling, {{10626, 32877, 0}}},
      {"area", area, {}},
      {"second top-level area", secondArea, {{11241, 32875, 0}}},
      {"second top-level area while cycling", secondAreaCycling, {}},
  };
  // Whole lists are compared, so order, flags and extra items all count.
  for (const Case& c : cases)
    EXPECT_EQ(QelTreeMenu(c.query), c.items) << c.name;
}

TEST(QelTreeDecisions, DoubleClickOpensChannelsAndOnlineDevices) {
  // One record serves all three objects; its type is changed before each construction.
  _tagDEV_DATA record;
  record.DevType = DEVTYPE_VORN;
  CVornDevice device(&record);
  record.DevType = DEVTYPE_CHANNEL;
  CVornChannel channel(&record);
  // The parent stays offline for the first round, which is what makes the channel check below
  // meaningful: a channel opens regardless of its parent's state.
  channel.SetParentDevice(&device);
  record.DevType = DEVTYPE_AREA;
  CVornDevice area(&record); // any object of the area type
  // Sets the type on the object itself, so the check does not rest on what a device constructor
  // makes of the record.
  area.SetDevType(DEVTYPE_AREA);

  EXPECT_FALSE(OpensVideoOnDoubleClick(nullptr, kPreviewSingle));
  EXPECT_FALSE(OpensVideoOnDoubleClick(&device, kPreviewSingle)) << "offline device";
  EXPECT_TRUE(OpensVideoOnDoubleClick(&channel, kPreviewSingle)) << "channel of an offline device";
  EXPECT_FALSE(OpensVideoOnDoubleClick(&area, kPreviewSingle));
  // From here the device counts as online and turns from refused to allowed. Group cycling then
  // refuses both device and channel, so the mode outweighs the state.
  device.SetOnLine(1);
  EXPECT_TRUE(OpensVideoOnDoubleClick(&device, kPreviewSingle));
  EXPECT_FALSE(OpensVideoOnDoubleClick(&device, kPreviewGroupCycle));
  EXPECT_FALSE(OpensVideoOnDoubleClick(&channel, kPreviewGroupCycle));
}

TEST(QelTreeDecisions, ChannelImagesFollowTheStatus) {
  struct Case {
    int status, set;
    bool playing;
    int image;
  };
  // With status 6, a playing channel gets 7 if set is 1 and 6 if set is 0 or 2, and -1 if it is
  // not playing. Status 5 picks 6 or 5 by set alone. Statuses 7, 0 and 11 give -1 even while
  // playing.
  const Case cases[] = {
      {2, 1, false, 6},  {3, 1, false, 6},  {5, 1, true, 6},  {5, 0, true, 5},   {2, 0, false, 5},
      {4, 1, true, 9},   {4, 1, false, -1}, {6, 1, true, 7},  {6, 0, true, 6},   {6, 2, true, 6},
      {6, 1, false, -1}, {7, 1, true, -1},  {0, 1, true, -1}, {11, 1, true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChannelImageFor(c.status, c.set, c.playing), c.image)
        << c.status << " " << c.set << " " << c.playing;
}

TEST(TreeDropTable, PostRefuseOrIgnore) {
  // A drop that passes every condition. Each check below spoils one field of it, so a failure
  // points to that single condition.
  TREE_DROP ok;
  ok.OverGrid = ok.IsCamera = ok.GridExists = true;
  ok.Image = kImageChannelPlaying;
  ok.HitWindow = 3;
  ok.PreviewMode = kPreviewSingle;
  EXPECT_EQ(DecideTreeDrop(ok), TreeDropAction::Post);
  auto cycling = ok;
  // Cycling is the only condition that gives Refuse; the others give Ignore, and callers can tell
  // the two apart.
  cycling.PreviewMode = kPreviewGroupCycle;
  EXPECT_EQ(DecideTreeDrop(cycling), TreeDropAction::Refuse);
  // Works on a copy, so the changes do not pile up from one check to the next.
  const auto ignored = [&](auto change) {
    TREE_DROP d = ok;
    change(d);
    return DecideTreeDrop(d) == TreeDropAction::Ignore;
  };
  EXPECT_TRUE(ignored([](TREE_DROP& d) { d.OverTree = true; }));
  EXPECT_TRUE(ignored([](TREE_DROP& d) { d.OverGrid = false; }));
  EXPECT_TRUE(ignored([](TREE_DROP& d) { d.IsCamera = false; }));
  EXPECT_TRUE(ignored([](TREE_DROP& d) { d.Image = kImageChannelReconnecting; }));
  EXPECT_TRUE(ignored([](TREE_DROP& d) { d.GridExists = false; }));
  // -1 means that no window was hit, while 0 or more would be an index; the good drop uses 3.
  EXPECT_TRUE(ignored([](TREE_DROP& d) { d.HitWindow = -1; }));

  // The grid covers y from 100 to 399, so its bottom 38 rows are 362 to 399. The point at 380 is
  // inside the grid and still refused, while x = 50 lies left of it.
  const QRect grid(100, 100, 400, 300);
  EXPECT_TRUE(DragCursorAllowed(grid, {300, 300}, kImageChannelIdle));
  EXPECT_FALSE(DragCursorAllowed(grid, {300, 380}, kImageChannelIdle)) << "bottom 38 pixels";
  EXPECT_FALSE(DragCursorAllowed(grid, {300, 300}, kImageChannelReconnecting));
  EXPECT_FALSE(DragCursorAllowed(grid, {50, 300}, kImageChannelIdle));
}

TEST(HostClassTable, TypesAndHostNameTypes) {
  const auto services = [](bool resolves, int info, int p2p, int probe) {
    HOST_SERVICES s;
    s.Resolve = [resolves](const QString&) { return resolves; };
    // The reply is filled whatever the return value, so an ID could leak into any case that asks
    // the platform. The expected empty IDs show that it is taken only for a P2P result.
    s.DeviceInfo = [info, p2p](const QString&, DOMAIN_DEVICE_INFO* reply) {
      reply->P2PSupport = p2p;
      reply->P2PID = "ID9";
      return info;
    };
    s.Probe = [probe](const QString&, int, const QString&, const QString&) { return probe; };
    return s;
  };
  struct Case {
    const char* name;
    int type;
    QString host;
    HOST_SERVICES services;
    int outType, hostType;
    QString p2p;
  };
  // The order of the tests shows in the answers: an ONVIF host stays at 256 and 0 although every
  // service would say yes, and the probe matters only when the platform returns 0. Type 18 with
  // P2P support still becomes 64 with host name type 2 and no ID, unlike type 128. A DVR of type
  // 16 keeps its type on both paths, while 22 becomes 64 after an accepted probe.
  const Case cases[] = {
      {"IPv4", 64, "127.0.0.5", services(false, 0, 0, 0), 64, 0, ""},
      {"ONVIF domain", 256, "cam.example", services(true, 1, 0, 1), 256, 0, ""},
      {"10 characters unresolved", 64, "ABCDEFGHIJ", services(false, 0, 0, 0), 288, 3, ""},
      {"11 characters unresolved", 288, "ABCDEFGHIJK", services(false, 0, 0, 0), 128, 3, ""},
      {"platform P2P device", 128, "a.example", services(true, 1, 1, 0), 128, 3, "ID9"},
      {"platform device, DVR stays", 16, "a.example", services(true, 1, 0, 0), 16, 2, ""},
      {"platform device", 18, "a.example", services(true, 1, 1, 0), 64, 2, ""},
      {"probe accepted", 16, "a.example", services(true, 0, 0, 1), 16, 1, ""},
      {"probe accepted, other", 22, "a.example", services(true, 0, 0, 1), 64, 1, ""},
      {"probe refused", 64, "a.example", services(true, 0, 0, 0), -1, 1, ""},
  };
  for (const Case& c : cases) {
    // Port, user and password are the same for each case, and the fakes ignore them.
    const HOST_CLASS out = ClassifyHost({c.type, c.host, 8200, "u", "p"}, c.services);
    EXPECT_EQ(out.Type, c.outType) << c.name;
    EXPECT_EQ(out.HostNameType, c.hostType) << c.name;
    EXPECT_EQ(out.P2PID, c.p2p) << c.name;
  }
}

TEST(ConfigTreeMenuTable, ItemsByNodeRightAndLevel) {
  const auto query = [](ConfigNodeKind kind, bool right, bool admin, bool empty) {
    CONFIG_MENU_QUERY q;
    q.Kind = kind;
    q.ManageRight = right;
    q.Administrator = admin;
    q.TreeEmpty = empty;
    return q;
  };
  const Items areaItems = {{10623, 32874, 0}, {10625, 32876, 0}, {10212, 32926, 0}};
  const Items deviceItems = {{10629, 32927, 0}, {10626, 32877, 0}};
  // The management right is enough without being an administrator; the device check below shows
  // the reverse, an administrator without the right getting no menu.
  EXPECT_EQ(ConfigTreeMenu(query(ConfigNodeKind::Area, true, false, false)).Items, areaItems);
  EXPECT_EQ(ConfigTreeMenu(query(ConfigNodeKind::Area, true, false, false)).Width, 130);
  auto undeletable = query(ConfigNodeKind::Area, true, true, false);
  // Only the second item is grayed; it stays in the list, so the positions of the others do not
  // shift.
  undeletable.AreaUndeletable = true;
  EXPECT_EQ(ConfigTreeMenu(undeletable).Items[1], (TREE_MENU_ITEM{10625, 32876, MF_GRAYED}));
  const CONFIG_MENU device = ConfigTreeMenu(query(ConfigNodeKind::Device, true, false, false));
  EXPECT_EQ(device.Items, deviceItems);
  EXPECT_EQ(device.Width, 110);
  EXPECT_TRUE(ConfigTreeMenu(query(ConfigNodeKind::Device, false, true, false)).Items.empty())
      << "no menu without the device-management right";
  EXPECT_TRUE(ConfigTreeMenu(query(ConfigNodeKind::Other, true, true, false)).Items.empty());
  // An empty tree offers just the first of the three area items, since there is no area yet for
  // the other two to act on.
  EXPECT_EQ(ConfigTreeMenu(query(ConfigNodeKind::None, true, true, true)).Items,
            (Items{{10623, 32874, 0}}));
  EXPECT_TRUE(ConfigTreeMenu(query(ConfigNodeKind::None, true, true, false)).Items.empty())
      << "empty space of a tree with nodes";
  EXPECT_TRUE(ConfigTreeMenu(query(ConfigNodeKind::None, true, false, true)).Items.empty())
      << "only an administrator adds the first area";

  _tagDEV_DATA record;
  // Types 288 and -1 can come out of ClassifyHost. They map to Other, so such a device gets no
  // configuration menu even with all rights.
  for (const auto& [type, kind] :
       std::vector<std::pair<int, ConfigNodeKind>>{{1, ConfigNodeKind::Device},
                                                   {4, ConfigNodeKind::Device},
                                                   {16, ConfigNodeKind::Device},
                                                   {18, ConfigNodeKind::Device},
                                                   {20, ConfigNodeKind::Device},
                                                   {22, ConfigNodeKind::Device},
                                                   {64, ConfigNodeKind::Device},
                                                   {128, ConfigNodeKind::Device},
                                                   {256, ConfigNodeKind::Device},
                                                   {288, ConfigNodeKind::Other},
                                                   {-1, ConfigNodeKind::Other},
                                                   {2, ConfigNodeKind::Other},
                                                   {32, ConfigNodeKind::Area}}) {
    record.DevType = type;
    CVornDevice object(&record);
    object.SetDevType(type);
    EXPECT_EQ(ConfigNodeKindOf(&object), kind) << type;
  }
  // No object under the cursor is None rather than Other, which is what lets the empty tree offer
  // its one item.
  EXPECT_EQ(ConfigNodeKindOf(nullptr), ConfigNodeKind::None);
}

TEST(RemoteConfigTable, WindowByTypeStateAndDeviceKind) {
  using H = RemoteConfigHost;
  using S = RemoteConfigStep;
  struct Case {
    int type;
    bool online;
    REMOTE_CONFIG_PLAN plan;
  };
  // Being offline is handled per type: 16, 22 and 256 give a message, 18 does nothing and 20 opens
  // its window anyway. Types 64 and 256 have no fixed window while online; the device must be
  // asked for its kind first.
  const Case cases[] = {
      {16, true, {S::Open, H::DvrConfig}},
      {16, false, {S::OfflineMessage}},
      {18, true, {S::Open, H::TopSeeConfig}},
      {18, false, {S::Nothing}},
      {20, false, {S::Open, H::SurveillanceControl}},
      {22, true, {S::Open, H::XMConfig}},
      {22, false, {S::OfflineMessage}},
      {64, true, {S::QueryKind}},
      {256, true, {S::QueryKind}},
      {256, false, {S::OfflineMessage}},
      {128, true, {S::Nothing}},
      {288, true, {S::Nothing}},
      {1, true, {S::Nothing}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlanRemoteConfig(c.type, c.online), c.plan) << c.type << " " << c.online;

  SERVER_KIND_BLOCK block = NewServerKindBlock();
  // The block starts with its own length, the same 168 that the service is expected to receive as
  // its last argument.
  EXPECT_EQ(block[0], 168);
  // Puts the kind into bytes 148 to 151 and the flags into 165 and 166. The copy by memcpy avoids
  // writing a 32-bit value through a byte pointer; moving an offset here must match what
  // ServerKindHost reads.
  const auto withKind = [](std::uint32_t kind, BYTE flag1, BYTE flag2) {
    SERVER_KIND_BLOCK b = NewServerKindBlock();
    std::memcpy(b.data() + 148, &kind, sizeof kind);
    b[165] = flag1;
    b[166] = flag2;
    return b;
  };
  // A failed query decides before the block is looked at. With a result of 0 the kind decides, and
  // for 0x10D30003 the byte at 166 chooses between the two windows.
  EXPECT_EQ(ServerKindHost(-1, block), H::DeviceSetup) << "the query failed";
  EXPECT_EQ(ServerKindHost(0, withKind(100004, 0, 0)), H::DeviceSetup);
  EXPECT_EQ(ServerKindHost(0, withKind(0x10D30003, 0, 1)), H::TsConfig);
  EXPECT_EQ(ServerKindHost(0, withKind(0x10D30003, 0, 0)), H::DmsRemoteConfig);
  EXPECT_EQ(ServerKindHost(0, block), H::DmsRemoteConfig) << "no handle: the zeroed block";

  // The fake holds a reference to this local, so the services must be replaced before the test
  // returns; the later call with an empty set does that.
  int asked = 0;
  SetRemoteConfigServices({[&asked](long, DWORD command, void* buffer, DWORD length) {
                             ++asked;
                             EXPECT_EQ(command, 0x20000u);
                             EXPECT_EQ(length, 168u);
                             std::memcpy(buffer, "x", 1);
                             return 0;
                           },
                           {}});
  // A handle of 0 counts as success without a call and leaves the block as it was, so
  // ServerKindHost would then pick DmsRemoteConfig. Only the call with handle 7 raises the counter
  // to 1.
  EXPECT_EQ(QueryServerKind(0, &block), 0);
  EXPECT_EQ(asked, 0) << "a handle of 0 is never passed";
  EXPECT_EQ(QueryServerKind(7, &block), 0);
  EXPECT_EQ(asked, 1);
  SetRemoteConfigServices({});
  EXPECT_NE(QueryServerKind(7, &block), 0) << "no SDK: the query fails";
  EXPECT_EQ(LastErrorTextId(-3), 10697);
  EXPECT_EQ(LastErrorTextId(-2), 11098);
  EXPECT_EQ(LastErrorTextId(0), 0);
}
