// The device cache as a registry: the factory and its reuse of removed objects, removal, the
// look-ups (which still find removed objects) and the refreshes from the database.
#include "FakeDevice.h"

#include "device/DVRDevice.h"
#include "device/DVS.h"
#include "device/DeviceIndex.h"
#include "device/LTP2PDevice.h"
#include "device/ObjectRegistry.h"
#include "device/OnvifDevice.h"
#include "device/TUTKP2PDevice.h"
#include "device/TopSeeDevice.h"
#include "device/VornChannel.h"
#include "device/VornDevice.h"
#include "device/XMDevice.h"
#include "device/ZhiNuoDevice.h"
#include "foundation/DbHelpers.h"

#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <typeindex>

namespace {

// Tests fill a cache through AddFake, AddChannel and AddArea and then query, remove or reuse what
// they added. No main window is published, so the devices do not log in by themselves; login
// state, handles and recordings are set by hand. The login threads still exist and carry out
// disconnections, which is why some results have to be waited for.
class DeviceCacheTest : public testing::Test {
protected:
  FakeDevice* AddFake(int type, UINT devId, const QString& host = "10.0.0.2", int port = 8200) {
    const _tagDEV_DATA record = DeviceRecord(type, devId, host, port);
    auto* device = dynamic_cast<FakeDevice*>(cache->CreateDevice(type, &record));
    // An ASSERT would not compile here, since it returns without a value from a function that must
    // return one.
    EXPECT_TRUE(device);
    cache->AddDevice(device);
    return device;
  }
  // The channel's own id goes into DevID, while number is its place on the parent. The parent is
  // set before the channel is listed, because look-ups by host, by parent and by recording state
  // go through it.
  CIDevice* AddChannel(CIDevice* parent, UINT channelId, UINT number) {
    _tagDEV_DATA record;
    record.DevID = channelId;
    record.ChannelNumber = number;
    record.DeviceName = QString("Channel %1").arg(number);
    record.GlobalID = NextGlobalID();
    auto* channel = new CVornChannel(&record);
    channel->SetParentDevice(parent);
    cache->AddDevice(channel);
    return channel;
  }
  // The cache deletes an area when it is removed, unlike a device, so the returned pointer must
  // not be used after RemoveDevice.
  CDevArea* AddArea(UINT areaId, const QString& name) {
    _tagDEV_DATA record;
    record.DevID = areaId;
    record.DeviceName = name;
    record.GlobalID = NextGlobalID();
    auto* area = new CDevArea(&record);
    cache->AddArea(area);
    return area;
  }

  FakeFamilyScope family;
  std::unique_ptr<TDeviceCache> cache = std::make_unique<TDeviceCache>();
};

using Objects = std::vector<CDeviceBase*>;

} // namespace

TEST_F(DeviceCacheTest, FactoryBuildsByTypeCodeThroughTheMaker) {
  for (int type : {16, 18, 20, 22, 64, 128, 256, 288}) {
    _tagDEV_DATA record = DeviceRecord(DEVTYPE_CHANNEL, 9); // the record's type does not count
    // The object is never added to the cache, so the test owns it and frees it.
    std::unique_ptr<CIDevice> device(cache->CreateDevice(type, &record));
    ASSERT_TRUE(dynamic_cast<FakeDevice*>(device.get())) << type;
    EXPECT_EQ(device->GetDevType(), type);
    EXPECT_EQ(device->GetHostName(), "10.0.0.1");
    EXPECT_EQ(device->GetGlobalID(), record.GlobalID);
  }
  const _tagDEV_DATA record = DeviceRecord(DEVTYPE_DVS, 1);
  std::unique_ptr<CIDevice> dvs(cache->CreateDevice(DEVTYPE_DVS, &record));
  EXPECT_EQ(typeid(*dvs), typeid(CDVS)) << "built by the device model, not the maker";
  std::unique_ptr<CIDevice> generic(cache->CreateDevice(DEVTYPE_GENERIC, &record));
  EXPECT_EQ(typeid(*generic), typeid(CIDevice));
  EXPECT_EQ(generic->GetDevType(), DEVTYPE_GENERIC);
  // Codes are compared whole, not as bit flags: 65 is 64 + 1 and still builds nothing.
  for (int type : {2, 4, 32, 0, 65, 300})
    EXPECT_EQ(cache->CreateDevice(type, &record), nullptr) << type;

  // Without a maker (or when it builds nothing) each family gets the device model's own class.
  const std::pair<int, std::type_index> families[] = {
      {16, typeid(CDVRDevice)},    {18, typeid(CTopSeeDevice)}, {20, typeid(CZhiNuoDevice)},
      {22, typeid(CXMDevice)},     {64, typeid(CVornDevice)},   {128, typeid(CTUTKP2PDevice)},
      {256, typeid(COnvifDevice)}, {288, typeid(CLTP2PDevice)}};
  // A maker that returns null does not make the creation fail; the cache falls back to its own
  // class for the type.
  TDeviceCache::SetDeviceMaker([](int, const _tagDEV_DATA*) -> CIDevice* { return nullptr; });
  for (const auto& [type, kind] : families) {
    std::unique_ptr<CIDevice> device(cache->CreateDevice(type, &record));
    EXPECT_EQ(std::type_index(typeid(*device)), kind) << type;
  }
  TDeviceCache::SetDeviceMaker(nullptr);
  // With no maker at all the result is the same, and a null record is accepted.
  std::unique_ptr<CIDevice> vorn(cache->CreateDevice(DEVTYPE_VORN, nullptr));
  EXPECT_EQ(typeid(*vorn), typeid(CVornDevice));
}

TEST_F(DeviceCacheTest, ReusedDeviceTakesTheWholeNewRecordAndKeepsItsGlobalId) {
  // Every field set here differs from what the fresh record holds, so a value left over from the
  // old device shows up in the checks after the reuse.
  _tagDEV_DATA old = DeviceRecord(DEVTYPE_VORN, 7, "10.0.0.7");
  old.IsDefence = 1;
  old.DefenceScheduleID = 3;
  old.SoundFile = "old.wav";
  old.RingTime = 99;
  old.MapPinID = 5;
  old.RecScheduleID = 4;
  old.TriggerID[2] = 8;
  old.ParentID = 12;
  old.Mac = "00:11";
  auto* device = dynamic_cast<FakeDevice*>(cache->CreateDevice(DEVTYPE_VORN, &old));
  cache->AddDevice(device);
  const unsigned long globalId = device->GetGlobalID();
  // Only the address matters: it stands for whatever object plays the channel.
  int marker = 0;
  // Channels 1, 2 and 3 each get one kind of activity, so that removal has to end all three: live
  // view, recording and alarm recording.
  device->SetPlayHandle(&marker, 1);
  device->SetRecording(2, true);
  device->SetAlarmRecording(3, true);
  device->SetLoginHandle(9);
  device->SetLogined(1);

  cache->RemoveDevice(device);
  EXPECT_EQ(device->IsRemoved(), 1);
  EXPECT_EQ(cache->FindByGlobalID(globalId), device) << "look-ups still find it";
  EXPECT_EQ(cache->FindDeviceByID(7), device);
  // The removal only hands the disconnection over, so the test waits here; the checks below, and
  // the reuse, depend on it having finished.
  ASSERT_TRUE(WaitUntil([&] { return device->disconnects == 1; }, kWaitMs))
      << "its session was dropped, by its login thread";
  EXPECT_GE(device->liveViewDisconnects, 1);
  EXPECT_EQ(device->recordStops, 1);
  EXPECT_EQ(device->alarmRecordStops, 1);
  EXPECT_EQ(device->IsLogined(), 0);
  EXPECT_EQ(device->GetLoginHandle(), 0);

  // The record is the removed device's own, so the type code alone prevents the reuse.
  std::unique_ptr<CIDevice> dvr(cache->CreateDevice(DEVTYPE_DVR, &old));
  EXPECT_NE(dvr.get(), device) << "only the same type is reused";

  const _tagDEV_DATA fresh = DeviceRecord(DEVTYPE_VORN, 8, "10.0.0.8", 9000);
  device->SetPlayHandle(&marker, 1); // what a late adapter thread could leave behind
  ASSERT_EQ(cache->CreateDevice(DEVTYPE_VORN, &fresh), device);
  EXPECT_EQ(device->IsRemoved(), 0);
  // The fresh record brings a global id of its own, but the object keeps the first one, so whoever
  // stored that id still reaches this object.
  EXPECT_EQ(device->GetGlobalID(), globalId);
  _tagDEV_DATA now;
  device->GetDeviceData(now);
  EXPECT_EQ(now.DevID, 8u);
  EXPECT_EQ(now.HostName, "10.0.0.8");
  EXPECT_EQ(now.RTSPPort, 9000);
  EXPECT_EQ(now.IsDefence, 0);
  EXPECT_EQ(now.DefenceScheduleID, 0u);
  EXPECT_EQ(now.SoundFile, "");
  // The old 99 gives way to the fresh record's 30, so the ring time does not fall to zero like the
  // other numbers.
  EXPECT_EQ(now.RingTime, 30);
  EXPECT_EQ(now.MapPinID, 0);
  EXPECT_EQ(now.RecScheduleID, 0u);
  EXPECT_EQ(now.TriggerID[2], 0u);
  EXPECT_EQ(now.ParentID, 0u);
  EXPECT_EQ(now.Mac, "");
  for (long channel : {1, 2, 3}) {
    EXPECT_EQ(device->IsPlaying(channel), 0) << channel;
    EXPECT_EQ(device->IsRecording(channel), 0) << channel;
    EXPECT_EQ(device->GetAlarmRecordState(channel), 0) << channel;
  }
  EXPECT_EQ(device->GetLoginHandle(), 0);
  EXPECT_EQ(device->IsLogined(), 0);

  // A removed object stays in the list, where look-ups find it. Adding it again must therefore not
  // enter it a second time, which the count below checks.
  cache->AddDevice(device);
  Objects all;
  cache->GetDevicesOfVtdu(0, all);
  EXPECT_EQ(std::count(all.begin(), all.end(), device), 1) << "listed once";
  // Removal discards the channel-state record, and adding the device again restores it. Without
  // the record this flag would not be stored and the read below would leave 0.
  SetDeviceChannelFlag(globalId, 1, 0, 7);
  int flag = 0;
  GetDeviceChannelFlag(GetDeviceIndex(), globalId, 1, 0, &flag);
  EXPECT_EQ(flag, 7) << "the channel-state record is back";
}

TEST_F(DeviceCacheTest, ReuseTakesTheNewestRemovedObjectAndVideoServersForgetTheirChannels) {
  FakeDevice* first = AddFake(DEVTYPE_ONVIF, 1);
  FakeDevice* second = AddFake(DEVTYPE_ONVIF, 2);
  cache->RemoveDevice(first);
  cache->RemoveDevice(second);
  // Reused only once disconnected.
  ASSERT_TRUE(WaitUntil([&] { return first->disconnects + second->disconnects == 2; }, kWaitMs));
  const _tagDEV_DATA record = DeviceRecord(DEVTYPE_ONVIF, 3);
  // The object removed last is handed out first: second, then first. When no removed one is left,
  // a new object is made.
  EXPECT_EQ(cache->CreateDevice(DEVTYPE_ONVIF, &record), second);
  EXPECT_EQ(cache->CreateDevice(DEVTYPE_ONVIF, &record), first);
  // Never added to the cache, so the test owns this one, whereas first and second belong to the
  // cache.
  std::unique_ptr<CIDevice> third(cache->CreateDevice(DEVTYPE_ONVIF, &record));
  EXPECT_TRUE(third && third.get() != first && third.get() != second);

  const _tagDEV_DATA dvsRecord = DeviceRecord(DEVTYPE_DVS, 4);
  CIDevice* dvs = cache->CreateDevice(DEVTYPE_DVS, &dvsRecord);
  cache->AddDevice(dvs);
  CVornChannel channel(nullptr);
  // With -1 the channel takes the next free slot and the call returns its index, 0 for the first.
  ASSERT_EQ(dvs->SetSubChannel(&channel, -1), 0);
  cache->RemoveDevice(dvs);
  // No wait is needed: a DVS gets no login thread, so its removal is complete when the call
  // returns.
  ASSERT_EQ(cache->CreateDevice(DEVTYPE_DVS, &dvsRecord), dvs);
  EXPECT_EQ(dvs->GetSubChannel(0), nullptr);
  // Index 0 again. Had the reused object kept its old channel, this one would land in slot 1.
  EXPECT_EQ(dvs->SetSubChannel(&channel, -1), 0);
  EXPECT_EQ(dvs->GetSubChannel(0), &channel) << "channels count from the first slot again";
}

TEST_F(DeviceCacheTest, RemovingChannelsAndAreas) {
  FakeDevice* device = AddFake(DEVTYPE_VORN, 1);
  CIDevice* channel = AddChannel(device, 10, 2);
  // Recording state lives on the device under the channel's number, so removing channel 2 has to
  // stop both recordings on the parent.
  device->SetRecording(2, true);
  device->SetAlarmRecording(2, true);
  // Stands for an open session, which must survive the removal of a single channel.
  device->SetLoginHandle(5);
  const unsigned long channelId = channel->GetGlobalID();
  SetDeviceChannelFlag(channelId, 0, 0, 4);

  cache->RemoveDevice(channel);
  EXPECT_EQ(channel->IsRemoved(), 1);
  EXPECT_EQ(cache->FindChannelByID(10), channel);
  EXPECT_EQ(device->recordStops, 1);
  EXPECT_EQ(device->alarmRecordStops, 1);
  EXPECT_SOON(device->liveViewDisconnects == 1) << "on the device's login thread";
  EXPECT_EQ(device->IsRemoved(), 0);
  EXPECT_EQ(device->disconnects, 0) << "the device stays connected";
  // The read leaves its output alone when there is no record, so the -1 surviving shows that the
  // record is gone; a record would have given 4.
  int flag = -1;
  GetDeviceChannelFlag(GetDeviceIndex(), channelId, 0, 0, &flag);
  EXPECT_EQ(flag, -1) << "the channel-state record went";

  CDevArea* lobby = AddArea(3, "Lobby");
  CDevArea* yard = AddArea(4, "Yard");
  EXPECT_EQ(cache->FindAreaByID(3), lobby);
  // This area was never added and lives on the stack, so the cache must not delete it.
  CDevArea stranger;
  cache->RemoveDevice(&stranger);
  EXPECT_EQ(cache->FindAreaByID(3), lobby) << "an unknown area changes nothing";
  cache->RemoveDevice(lobby); // deleted
  EXPECT_EQ(cache->FindAreaByID(3), nullptr);
  EXPECT_EQ(cache->FindAreaByID(4), yard);

  // Null is accepted throughout: the removal does nothing, and the other calls return 0.
  cache->RemoveDevice(nullptr);
  EXPECT_EQ(cache->AddArea(nullptr), 0);
  EXPECT_EQ(cache->AddDevice(nullptr), 0);
  EXPECT_EQ(cache->RenameDevice(nullptr, "x"), 0);
  EXPECT_EQ(cache->RenameDevice(yard, "Yard 2"), 1);
  EXPECT_EQ(yard->GetDeviceName(), "Yard 2");
}

// Objects are added in the order dvs, vorn, tutk, ch1, ch2, and both single look-ups and lists go
// from the newest back. The expected order is therefore ch2, ch1, tutk, vorn, dvs, with whatever
// does not match left out.
TEST_F(DeviceCacheTest, LookUpsFindTheNewestMatchRemovedObjectsIncluded) {
  const _tagDEV_DATA dvsRecord = DeviceRecord(DEVTYPE_DVS, 1, "10.0.0.1", 8000);
  CIDevice* dvs = cache->CreateDevice(DEVTYPE_DVS, &dvsRecord);
  cache->AddDevice(dvs);
  FakeDevice* vorn = AddFake(DEVTYPE_VORN, 2, "10.0.0.2", 8200);
  vorn->SetMapPinID(11);
  vorn->SetVtduID(5);
  vorn->SetDefence(1);
  vorn->SetDefenceScheduleID(4);
  FakeDevice* tutk = AddFake(DEVTYPE_TUTKP2P, 3, "VZ128-000001", 0);
  CIDevice* ch1 = AddChannel(vorn, 2, 1); // ChannelID 2, like the Vorn device's DevID
  ch1->SetMapPinID(12);
  ch1->SetRecScheduleID(9);
  CIDevice* ch2 = AddChannel(vorn, 21, 2);
  CDevArea* lobby = AddArea(2, "Lobby");

  EXPECT_EQ(cache->FindByGlobalID(vorn->GetGlobalID()), vorn);
  // Areas answer only the look-up that names them, so a caller that may hold an area's id needs
  // FindByGlobalIDOrArea.
  EXPECT_EQ(cache->FindByGlobalID(lobby->GetGlobalID()), nullptr);
  EXPECT_EQ(cache->FindByGlobalIDOrArea(lobby->GetGlobalID()), lobby);
  EXPECT_EQ(cache->FindByGlobalIDOrArea(ch1->GetGlobalID()), ch1);
  EXPECT_EQ(cache->FindByMapPinID(12), ch1);
  EXPECT_EQ(cache->FindChannelByID(2), ch1);
  EXPECT_EQ(cache->FindDeviceByID(2), vorn) << "channels are no devices";
  EXPECT_EQ(cache->FindDeviceByID(1), dvs);
  // Vorn and both of its channels match this address, and ch2 was added last.
  EXPECT_EQ(cache->FindByHostAndPort("10.0.0.2", 8200), ch2) << "a channel answers its parent's";
  EXPECT_EQ(cache->FindByHostAndPort("10.0.0.2", 8201), nullptr);
  // Hosts are compared exactly: a trailing space is not trimmed, and the lower-case P2P id below
  // does not match either.
  EXPECT_EQ(cache->FindByHostAndPort("10.0.0.2 ", 8200), nullptr);
  EXPECT_EQ(cache->FindByHostAndPort("VZ128-000001", 4321), tutk) << "P2P ids match any port";
  EXPECT_EQ(cache->FindByHostAndPort("vz128-000001", 0), nullptr);
  // The 2 is the parent's DevID. Both channels belong to vorn and the newer one wins; ch1 having 2
  // as its own id plays no part.
  EXPECT_EQ(cache->FindCameraByParentDevID(2), ch2);
  EXPECT_EQ(cache->FindCameraByParentDevID(3), nullptr);
  EXPECT_EQ(cache->FindAreaByID(2), lobby);

  // The state is set on the device by channel number, yet the lists return the channel objects:
  // number 1 leads to ch1 and number 2 to ch2.
  vorn->SetRecording(1, true);
  vorn->SetAlarmRecording(2, true);
  int marker = 0;
  vorn->SetPlayHandle(&marker, 1);
  struct Case {
    const char* name;
    std::function<bool(Objects&)> collect;
    Objects expected;
  };
  // The name query matches any part of a name and respects case: "nnel 1" finds "Channel 1", while
  // "lobby" misses "Lobby". Cameras holds the channels and tutk, which has none, but neither vorn
  // nor dvs.
  const Case cases[] = {
      {"scheduled", [&](Objects& o) { return cache->GetScheduledDevices(o); }, {ch1}},
      {"recording", [&](Objects& o) { return cache->GetRecordingChannels(o); }, {ch1}},
      {"alarm", [&](Objects& o) { return cache->GetAlarmRecordingChannels(o); }, {ch2}},
      {"playing", [&](Objects& o) { return cache->GetPlayingChannels(o); }, {ch2, ch1}},
      {"vtdu", [&](Objects& o) { return cache->GetDevicesOfVtdu(5, o); }, {vorn}},
      {"defence", [&](Objects& o) { return cache->GetDefenceDevices(4, o); }, {vorn}},
      {"other defence", [&](Objects& o) { return cache->GetDefenceDevices(3, o); }, {}},
      {"cameras", [&](Objects& o) { return cache->GetCameras(o); }, {ch2, ch1, tutk}},
      {"query", [&](Objects& o) { return cache->RQueryDevice("nnel 1", o); }, {ch1}},
      {"query areas", [&](Objects& o) { return cache->RQueryDevice("Lob", o); }, {lobby}},
      {"query case", [&](Objects& o) { return cache->RQueryDevice("lobby", o); }, {}},
  };
  for (const Case& c : cases) {
    // The list starts with an object that no case expects, so a collector that only appends fails,
    // even where nothing should be found.
    Objects found{dvs}; // emptied first
    // The result is true exactly when the list ends up with something in it.
    EXPECT_EQ(c.collect(found), !c.expected.empty()) << c.name;
    EXPECT_EQ(found, c.expected) << c.name;
  }

  // A removed object is still found by a single look-up, but it leaves every list at once.
  cache->RemoveDevice(vorn);
  cache->RemoveDevice(ch1);
  EXPECT_EQ(cache->FindDeviceByID(2), vorn);
  EXPECT_EQ(cache->FindChannelByID(2), ch1);
  Objects scheduled;
  EXPECT_FALSE(cache->GetScheduledDevices(scheduled));
  Objects cameras;
  cache->GetCameras(cameras);
  // ch2 was not removed itself, so it stays listed although its parent has been removed.
  EXPECT_EQ(cameras, (Objects{ch2, tutk}));
  Objects named;
  EXPECT_FALSE(cache->RQueryDevice("nnel 1", named));
}

TEST_F(DeviceCacheTest, ChannelIdsAndTheSharedLiveHandle) {
  FakeDevice* device = AddFake(DEVTYPE_VORN, 1);
  CIDevice* ch1 = AddChannel(device, 11, 1);
  CIDevice* ch2 = AddChannel(device, 12, 2);
  EXPECT_EQ(cache->ChannelGlobalIDOf(device, 1), ch1->GetGlobalID());
  EXPECT_EQ(cache->ChannelGlobalIDOf(device, 2), ch2->GetGlobalID());
  EXPECT_EQ(cache->ChannelGlobalIDOf(device, 3), 0u);
  cache->RemoveDevice(ch1);
  // FindChannelByID still returns a removed channel, but here it counts as missing, with the same
  // 0 as a number that never existed.
  EXPECT_EQ(cache->ChannelGlobalIDOf(device, 1), 0u) << "a removed channel reports nothing";

  int handle = 0;
  device->SetPlayHandle(&handle, 1);
  EXPECT_EQ(cache->ShareLiveHandleWithTwin(device, 1), 1);
  // ch2 is channel 2, yet it holds the handle under 1: the handle is stored under the number asked
  // for, not under the twin's own.
  EXPECT_EQ(ch2->GetPlayHandle(1), &handle) << "the newest object of the same host and port";
}

namespace {

// Adds a small database with one device row and one channel row and makes it the application's
// connection, which the refresh calls read from. The connection and the error sink are both
// global, so TearDown clears them for the tests that follow.
class DeviceRefreshTest : public DeviceCacheTest {
protected:
  void SetUp() override {
    connection = db::Connection::Open(dir.filePath("test.db"), {}, db::OpenMode::Create);
    ASSERT_TRUE(connection);
    // The tables come before the rows that need them. The doubled quote in 'Gate''s' is how SQL
    // writes Gate's, and the ports are given as text, which the INTEGER columns turn into numbers.
    for (const char* sql :
         {"CREATE TABLE [DevMng] (DevID INTEGER PRIMARY KEY AUTOINCREMENT, AreaID INTEGER, "
          "ServerName TEXT, DevIP TEXT, DevPort INTEGER, HttpPort INTEGER, nType INTEGER, "
          "ChannelNum INTEGER, DevModel INTEGER, LoginName TEXT, LoginPsw TEXT, "
          "IsDefence INTEGER, ScheduleID INTEGER, VtduID INTEGER, ProcOffline INTEGER, "
          "SoundFile TEXT, RingTime INTEGER, Mac TEXT)",
          "CREATE TABLE [ChannelMng] (ChannelID INTEGER PRIMARY KEY AUTOINCREMENT, "
          "DevID INTEGER, ChNo INTEGER, ChName TEXT, ChType INTEGER, ProtocolType INTEGER, "
          "StreamType INTEGER, RecScheduleID INTEGER, TriggerID_md INTEGER, "
          "TriggerID_input INTEGER, TriggerID_vlost INTEGER, TriggerID_shelter INTEGER)",
          "INSERT INTO DevMng (DevID, ServerName, DevIP, DevPort, HttpPort, LoginName, "
          "LoginPsw, IsDefence, ScheduleID, VtduID, ProcOffline, SoundFile, RingTime) VALUES "
          "(4, 'Gate''s', '10.1.1.4', '8300', '81', 'op', 'secret', 1, 6, 2, 1, 'a.wav', 15)",
          "INSERT INTO ChannelMng (ChannelID, DevID, ChNo, ChName, ProtocolType, StreamType, "
          "RecScheduleID, TriggerID_md, TriggerID_input, TriggerID_vlost, TriggerID_shelter) "
          "VALUES (40, 4, 1, 'Door', 2, 1, 7, 1, 2, 3, 4)"})
      ASSERT_TRUE(connection->Execute(sql)) << sql;
    SetAppConnection(connection);
  }
  void TearDown() override {
    SetAppConnection(nullptr);
    // A sink set by a test refers to that test's locals, which are already gone here, so it must
    // not stay installed.
    SetDbErrorSink({});
  }

  // Declared before the connection, so the fixture's connection is released before the directory
  // and the file in it are deleted.
  QTemporaryDir dir;
  std::shared_ptr<db::Connection> connection;
};

} // namespace

TEST_F(DeviceRefreshTest, RowsAreReadIntoTheRecords) {
  FakeDevice* device = AddFake(DEVTYPE_VORN, 4);
  CIDevice* channel = AddChannel(device, 40, 1);
  cache->RefreshDeviceFromDatabase(device);
  _tagDEV_DATA d;
  device->GetDeviceData(d);
  EXPECT_EQ(d.DeviceName, "Gate's");
  EXPECT_EQ(d.HostName, "10.1.1.4");
  EXPECT_EQ(d.RTSPPort, 8300);
  EXPECT_EQ(d.HTTPPort, 81);
  EXPECT_EQ(d.UserName, "op");
  EXPECT_EQ(d.Password, "secret");
  EXPECT_EQ(d.IsDefence, 1);
  EXPECT_EQ(d.DefenceScheduleID, 6u);
  EXPECT_EQ(d.VtduID, 2u);
  EXPECT_EQ(d.ProcOffline, 1);
  EXPECT_EQ(d.SoundFile, "a.wav");
  EXPECT_EQ(d.RingTime, 15);

  cache->RefreshChannelFromDatabase(channel);
  EXPECT_EQ(channel->GetDeviceName(), "Door") << "the plain column text";
  // StreamType 1 in the row is read as the sub stream.
  EXPECT_EQ(channel->GetPlayStreamMode(), STREAM_SUB);
  EXPECT_EQ(channel->GetProtocolType(), 2);
  EXPECT_EQ(channel->GetRecScheduleID(), 7u);
  // The columns for md, input, vlost and shelter hold 1 to 4 and fill the kinds 0 to 3 in that
  // order, so swapped columns would be noticed.
  for (int kind = 0; kind < 4; ++kind)
    EXPECT_EQ(channel->GetAlarmTriggerID(kind), UINT(kind + 1));

  FakeDevice* missing = AddFake(DEVTYPE_VORN, 5, "10.9.9.9");
  cache->RefreshDeviceFromDatabase(missing);
  EXPECT_EQ(missing->GetHostName(), "10.9.9.9") << "no row, no change";
}

TEST_F(DeviceRefreshTest, AnErrorIsReportedWithoutHoldingTheList) {
  FakeDevice* device = AddFake(DEVTYPE_VORN, 4, "10.9.9.9");
  // Without the table the refresh query fails, which differs from the missing row above: that one
  // changes nothing, this one must also be reported.
  ASSERT_TRUE(connection->Execute("DROP TABLE [DevMng]"));
  int reports = 0;
  SetDbErrorSink([&](const QString&) {
    ++reports;
    // What a message box on the user-interface thread would meet: another thread's look-up.
    CDeviceBase* found = nullptr;
    // The look-up has to run on another thread, since a lock the calling thread already holds
    // might let that same thread through. If the refresh reported while holding the list, the join
    // would never return and the test would hang.
    std::thread other([&] { found = cache->FindDeviceByID(4); });
    other.join();
    EXPECT_EQ(found, device);
  });
  cache->RefreshDeviceFromDatabase(device);
  // The sink has run by the time the refresh returns, and once only for the one failed read.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(device->GetHostName(), "10.9.9.9");
}
