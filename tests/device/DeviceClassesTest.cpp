/*
 * Builds the device and channel classes through a common factory type and checks them through the
 * CIDevice interface, so one table row puts one class through a test. Record makes the input data,
 * and its values show which object answered a query. Slots and Probe open members that tests could
 * not otherwise call, so that a test can write stream state directly or play the adapter's part in
 * passing work to a login thread. Objects are built per test, but the record stream mode is static
 * and outlives the test that sets it.
 */
#include "device/DVRChannel.h"
#include "device/DVS.h"
#include "device/DevArea.h"
#include "device/LTP2PChannel.h"
#include "device/OnvifChannel.h"
#include "device/TUTKP2PChannel.h"
#include "device/TopSeeChannel.h"
#include "device/VornChannel.h"
#include "device/XMChannel.h"
#include "device/ZhiNuoChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
using Build = std::function<std::unique_ptr<CIDevice>(const _tagDEV_DATA*)>;

// The lambda captures nothing and returns a unique_ptr<T>, which converts to the
// unique_ptr<CIDevice> that Build promises. A class therefore fits here only if it derives
// publicly from CIDevice and has a constructor taking just the record pointer.
template <class T> Build Builder() {
  return [](const _tagDEV_DATA* d) { return std::make_unique<T>(d); };
}
// Same as Builder, for constructors that are given a number after the record. The 5 is the same
// for each class built this way, and no test here expects it back.
template <class T> Build NumberedBuilder() {
  return [](const _tagDEV_DATA* d) { return std::make_unique<T>(d, 5); };
}

// One table row: the name goes into the failure trace, and the factory makes a fresh object on
// each call, so rows share no object.
struct Kind {
  const char* name;
  Build build;
  int fixedType; // the type the class sets itself, 0 when it keeps the record's
};

// CDVS and CDevArea override the record's type; the other rows keep it. These are also the classes
// that must refuse a parent, so a class that accepts one belongs in kChannels.
const std::vector<Kind> kDevices = {
    {"CIDevice", Builder<CIDevice>(), 0},
    {"CDVS", Builder<CDVS>(), DEVTYPE_DVS},
    {"CDevArea", Builder<CDevArea>(), DEVTYPE_AREA},
    {"CVornDevice", Builder<CVornDevice>(), 0},
    {"COnvifDevice", Builder<COnvifDevice>(), 0},
    {"CTUTKP2PDevice", Builder<CTUTKP2PDevice>(), 0},
    {"CTopSeeDevice", Builder<CTopSeeDevice>(), 0},
    {"CXMDevice", Builder<CXMDevice>(), 0},
    {"CZhiNuoDevice", Builder<CZhiNuoDevice>(), 0},
    {"CLTP2PDevice", Builder<CLTP2PDevice>(), 0},
    {"CDVRDevice", Builder<CDVRDevice>(), 0},
};

// All rows keep the record's type, so a channel built from a DEVTYPE_VORN record reports
// DEVTYPE_VORN. The classes with a numbered constructor use NumberedBuilder.
const std::vector<Kind> kChannels = {
    {"CVornChannel", Builder<CVornChannel>(), 0},
    {"COnvifChannel", Builder<COnvifChannel>(), 0},
    {"CTUTKP2PChannel", NumberedBuilder<CTUTKP2PChannel>(), 0},
    {"CTopSeeChannel", Builder<CTopSeeChannel>(), 0},
    {"CXMChannel", Builder<CXMChannel>(), 0},
    {"CZhiNuoChannel", Builder<CZhiNuoChannel>(), 0},
    {"CLTP2PChannel", NumberedBuilder<CLTP2PChannel>(), 0},
    {"CDVRChannel", NumberedBuilder<CDVRChannel>(), 0},
};

// Texts come from the name and ports from the DevID, so two records differ wherever a test must
// tell them apart. ("Gate", 12) gives host "Gate.example", RTSP port 8212, HTTP port 8012,
// GlobalID 112 and guid "64_12". The parent ids 3 and 4 and the guid prefix are the same in each
// record, whatever its type.
_tagDEV_DATA Record(int type, UINT devId, const QString& name) {
  _tagDEV_DATA d;
  d.DevType = type;
  d.DevID = devId;
  d.DeviceName = name;
  d.ParentID = 3;
  d.ParentRegionID = 4;
  d.HostNameType = 1;
  d.HostName = name + u".example"_s;
  d.P2PID = name + u"-p2p"_s;
  d.RTSPPort = 8200 + int(devId);
  d.HTTPPort = 8000 + int(devId);
  d.UserName = name + u"-user"_s;
  d.Password = name + u"-secret"_s;
  d.GlobalID = 100 + devId;
  d.DeviceGuid = u"64_"_s + QString::number(devId);
  return d;
}

// Reaches the per-channel slots of any object.
struct Slots : CIDevice {
  // The member is named through Slots to pass the access check, but the pointer has the type of a
  // CIDevice member. It can therefore be applied to an object of another derived class without
  // casting that object to Slots.
  static LIVE_STREAM_SLOT* Live(CIDevice& device, long channel) {
    LIVE_STREAM_SLOT* (CIDevice::*get)(long) = &Slots::LiveSlot;
    return (device.*get)(channel);
  }
  // Works like Live, for the record stream. Both return what the slot lookup returns, so a caller
  // has to pass a channel number that has a slot before it dereferences the result.
  static RECORD_STREAM_SLOT* Record(CIDevice& device, long channel) {
    RECORD_STREAM_SLOT* (CIDevice::*get)(long) = &Slots::RecordSlot;
    return (device.*get)(channel);
  }
};

// Reaches the slots and the adapter's side of the work item of one class.
template <class D> struct Probe : D {
  using D::D;
  using D::GetWorkFinishEvent;
  using D::HandOverTask;
  using D::HandOverWork;
  using D::LiveSlot;
  using D::RecordSlot;
  using D::WithdrawWork;
};
} // namespace

// Runs both tables against one record, so a class that drops or changes a field while constructing
// fails under its own name. A new object must also start logged out, with a zero login handle and
// not marked as removed.
TEST(DeviceClasses, EveryClassIsBuiltFromARecord) {
  const _tagDEV_DATA d = Record(DEVTYPE_VORN, 12, u"Gate"_s);
  for (const auto* list : {&kDevices, &kChannels}) {
    for (const Kind& k : *list) {
      SCOPED_TRACE(k.name);
      const std::unique_ptr<CIDevice> object = k.build(&d);
      // A non-zero fixedType wins over the record: CDVS answers DEVTYPE_DVS although the record
      // says DEVTYPE_VORN.
      EXPECT_EQ(object->GetDevType(), k.fixedType ? k.fixedType : DEVTYPE_VORN);
      EXPECT_EQ(object->GetDevID(), 12u);
      EXPECT_EQ(object->GetDeviceName(), u"Gate"_s);
      EXPECT_EQ(object->GetHostName(), u"Gate.example"_s);
      EXPECT_EQ(object->GetGlobalID(), 112u);
      EXPECT_EQ(object->GetDeviceGuid(), u"64_12"_s);
      EXPECT_EQ(object->GetRTSPPort(), 8212);
      EXPECT_EQ(object->GetLoginHandle(), 0);
      EXPECT_FALSE(object->IsLogined());
      EXPECT_FALSE(object->IsRemoved());
      // Deleting through the record interface runs the whole destructor.
      std::unique_ptr<CDeviceBase> asBase(k.build(&d).release());
    }
  }
  // Without a record, and the channel classes that take a number.
  EXPECT_EQ(CIDevice().GetDevType(), DEVTYPE_CHANNEL);
  EXPECT_EQ(CDVS().GetDevType(), DEVTYPE_DVS);
  // With no record the defaults apply, here RTSP port 8200 and, below, HTTP port 80.
  EXPECT_EQ(CDevArea().GetRTSPPort(), 8200);
  EXPECT_EQ(CDevArea().GetDevType(), DEVTYPE_AREA);
  EXPECT_EQ(CTUTKP2PChannel().GetDevType(), DEVTYPE_CHANNEL);
  EXPECT_EQ(CLTP2PChannel(3).GetDevType(), DEVTYPE_CHANNEL);
  EXPECT_EQ(CDVRChannel().GetHTTPPort(), 80);
}

// A channel keeps its identity but takes its connection properties from the parent it is linked
// to. The names "Cam" and "Gate" and the ids 57 and 12 make it visible which of the two records an
// answer came from.
TEST(DeviceClasses, ChannelAnswersConnectionPropertiesWithItsParents) {
  const _tagDEV_DATA deviceRecord = Record(DEVTYPE_VORN, 12, u"Gate"_s);
  const _tagDEV_DATA channelRecord = Record(DEVTYPE_CHANNEL, 57, u"Cam"_s);
  // Declared outside the loop, so it outlives the channels linked to it. It lives on the stack, so
  // a channel must not delete its parent.
  CVornDevice parent(&deviceRecord);
  for (const Kind& k : kChannels) {
    SCOPED_TRACE(k.name);
    const std::unique_ptr<CIDevice> channel = k.build(&channelRecord);
    // Unlinked, the channel answers from its own record.
    EXPECT_EQ(channel->GetParentDevice(), nullptr);
    EXPECT_EQ(channel->GetHostName(), u"Cam.example"_s);
    // The 3 is the ParentID stored in the channel's record; once linked, the same call answers 12,
    // the DevID of the actual parent.
    EXPECT_EQ(channel->GetParentDevID(), 3u);
    EXPECT_EQ(channel->SetParentDevice(channel.get()), 0) << "never its own parent";

    // Linking reports 1 and refusing reports 0. The refused self-link above must leave the channel
    // free to accept a real parent.
    ASSERT_EQ(channel->SetParentDevice(&parent), 1);
    EXPECT_EQ(channel->GetParentDevice(), &parent);
    EXPECT_EQ(channel->GetParentDevID(), 12u) << "the parent's DevID";
    EXPECT_EQ(channel->GetHostNameType(), parent.GetHostNameType());
    EXPECT_EQ(channel->GetParentRegionID(), parent.GetParentRegionID());
    EXPECT_EQ(channel->GetHostName(), u"Gate.example"_s);
    EXPECT_EQ(channel->GetP2PID(), u"Gate-p2p"_s);
    EXPECT_EQ(channel->GetRTSPPort(), 8212);
    EXPECT_EQ(channel->GetHTTPPort(), 8012);
    EXPECT_EQ(channel->GetUserNameW(), u"Gate-user"_s);
    EXPECT_EQ(channel->GetPassword(), u"Gate-secret"_s);
    // Its own identity stays its own.
    EXPECT_EQ(channel->GetDevID(), 57u);
    EXPECT_EQ(channel->GetDeviceName(), u"Cam"_s);
    // Changing the parent after the link tells a lookup at call time from a value saved when
    // linking.
    parent.SetHostName(u"10.0.0.9"_s);
    EXPECT_EQ(channel->GetHostName(), u"10.0.0.9"_s) << "answered when asked, not copied";
    // The next channel in the loop uses the same parent and expects "Gate.example" again.
    parent.SetHostName(u"Gate.example"_s);
  }
}

// A refused link returns 0 and leaves the parent null, so a device goes on answering from its own
// record.
TEST(DeviceClasses, OnlyChannelsHaveAParent) {
  const _tagDEV_DATA d = Record(DEVTYPE_VORN, 12, u"Gate"_s);
  CVornDevice other(&d);
  for (const Kind& k : kDevices) {
    SCOPED_TRACE(k.name);
    const std::unique_ptr<CIDevice> device = k.build(&d);
    EXPECT_EQ(device->SetParentDevice(&other), 0);
    EXPECT_EQ(device->GetParentDevice(), nullptr);
    EXPECT_EQ(device->GetHostName(), u"Gate.example"_s);
  }
}

// Each family runs through each case on a new object. Inputs are written straight into the slots,
// which allows combinations such as an audio flag without a play handle and shows which inputs a
// query really combines.
TEST(DeviceClasses, StateQueriesFollowThePlayAndRecordHandles) {
  // Per case the slot contents and the answers of IsPlaying, IsShowing, IsOpenAudio, IsTalking,
  // IsRecording and IsAlarmRecording on the live stream and on the record stream.
  struct Case {
    // The fields up to recordAlarm are inputs; the rest are the expected answers. The rows are
    // filled by position, so a new field must be added to each row in the same place.
    bool play;
    int showing, audio, talk, liveAlarm;
    bool recordHandle;
    RECORD_STATE state;
    int recordAlarm;
    int playing, isShowing, isAudio, isTalking, recording, liveAlarmAnswer, recordAlarmAnswer;
  };
  // Reading the last row: playing with only the live alarm flag set gives playing 1, showing,
  // audio and talk 0, and a live alarm answer of 1. Its record handle with RECORD_RUNNING gives
  // recording 1, and the record alarm flag with that handle gives 1 as well.
  const Case cases[] = {
      // Nothing set.
      {false, 0, 0, 0, 0, false, RECORD_STOPPED, 0, 0, 0, 0, 0, 0, 0, 0},
      // Live flags count only while the channel plays.
      {false, 1, 1, 1, 1, false, RECORD_STOPPED, 0, 0, 0, 0, 0, 0, 0, 0},
      {true, 0, 0, 0, 0, false, RECORD_STOPPED, 0, 1, 0, 0, 0, 0, 0, 0},
      {true, 1, 1, 1, 1, false, RECORD_STOPPED, 0, 1, 1, 1, 1, 0, 1, 0},
      {true, 1, 0, 1, 0, false, RECORD_STOPPED, 0, 1, 1, 0, 1, 0, 0, 0},
      // Recording needs the record stream and a record state.
      {false, 0, 0, 0, 0, true, RECORD_STOPPED, 0, 0, 0, 0, 0, 0, 0, 0},
      {false, 0, 0, 0, 0, false, RECORD_RUNNING, 0, 0, 0, 0, 0, 0, 0, 0},
      {false, 0, 0, 0, 0, true, RECORD_RUNNING, 0, 0, 0, 0, 0, 1, 0, 0},
      // Alarm recording on the record stream needs its handle, not the play handle.
      {false, 0, 0, 0, 0, false, RECORD_STOPPED, 1, 0, 0, 0, 0, 0, 0, 0},
      {false, 0, 0, 0, 0, true, RECORD_STOPPED, 1, 0, 0, 0, 0, 0, 0, 1},
      {true, 0, 0, 0, 1, true, RECORD_RUNNING, 1, 1, 0, 0, 0, 1, 1, 1},
  };
  // Families differ in where IsAlarmRecording looks. The flag picks which of the two expected
  // alarm answers applies; the other queries have one answer for all families.
  struct Family {
    const char* name;
    Build build;
    bool alarmOnRecordStream;
  };
  // The same case can give opposite alarm answers: with a record handle and the record alarm flag
  // but no play handle, CVornDevice answers 1 and CDVRDevice answers 0.
  const Family families[] = {
      {"CIDevice", Builder<CIDevice>(), false},
      {"CVornDevice", Builder<CVornDevice>(), true},
      {"COnvifDevice", Builder<COnvifDevice>(), true},
      {"CTopSeeDevice", Builder<CTopSeeDevice>(), true},
      {"CXMDevice", Builder<CXMDevice>(), true},
      {"CZhiNuoDevice", Builder<CZhiNuoDevice>(), true},
      {"CTUTKP2PDevice", Builder<CTUTKP2PDevice>(), false},
      {"CLTP2PDevice", Builder<CLTP2PDevice>(), false},
      {"CDVRDevice", Builder<CDVRDevice>(), false},
      {"CVornChannel", Builder<CVornChannel>(), true},
      {"CTUTKP2PChannel", NumberedBuilder<CTUTKP2PChannel>(), false},
  };
  const _tagDEV_DATA d = Record(DEVTYPE_VORN, 1, u"D"_s);
  // Its address serves as a non-null handle. The queries only have to tell it from null and hand
  // it back unchanged.
  int marker = 0;
  for (const Family& f : families) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << f.name << " case " << i);
      const Case& c = cases[i];
      const std::unique_ptr<CIDevice> device = f.build(&d);
      const long ch = 7;
      device->SetPlayHandle(c.play ? &marker : nullptr, ch);
      // The slot pointer refers to storage inside the device, so these writes are what the queries
      // below read.
      LIVE_STREAM_SLOT* live = Slots::Live(*device, ch);
      live->Showing = c.showing;
      live->AudioOpen = c.audio;
      live->Talking = c.talk;
      live->AlarmRecording = c.liveAlarm;
      RECORD_STREAM_SLOT* record = Slots::Record(*device, ch);
      record->StreamHandle = c.recordHandle ? &marker : nullptr;
      // Set apart from the stream handle, because neither is enough for IsRecording to answer 1.
      device->SetRecordState(c.state, ch);
      record->AlarmRecording = c.recordAlarm;

      EXPECT_EQ(device->IsPlaying(ch), c.playing);
      EXPECT_EQ(device->IsShowing(ch), c.isShowing);
      EXPECT_EQ(device->IsOpenAudio(ch), c.isAudio);
      EXPECT_EQ(device->IsTalking(ch), c.isTalking);
      EXPECT_EQ(device->IsRecording(ch), c.recording);
      EXPECT_EQ(device->IsAlarmRecording(ch),
                f.alarmOnRecordStream ? c.recordAlarmAnswer : c.liveAlarmAnswer);
      EXPECT_EQ(device->GetPlayHandle(ch), c.play ? &marker : nullptr);
      EXPECT_EQ(device->GetRecordState(ch), c.state);
      // Another channel number has slots of its own.
      EXPECT_EQ(device->IsPlaying(ch + 1), 0);
      // Channel 8 was never touched, so an answer of 1 here would mean that channels share a slot.
      EXPECT_EQ(device->IsRecording(ch + 1), 0);
    }
  }
}

// Both ends of the valid range are tested with their outside neighbours. Out of range, setters do
// nothing and queries give null, 0 or RECORD_STOPPED, so callers need no range check of their own
// before these calls.
TEST(DeviceClasses, ChannelNumbersOutsideOneToThirtyTwoReadAsNothing) {
  Probe<CVornDevice> device(nullptr);
  int marker = 0;
  for (long ch : {1L, 32L}) {
    device.SetPlayHandle(&marker, ch);
    // There is a slot for 1 and 32, so it can be dereferenced. In the loop below the lookup gives
    // null, and the handle must not be written this way.
    device.RecordSlot(ch)->StreamHandle = &marker;
    device.SetRecordState(RECORD_RUNNING, ch);
    EXPECT_TRUE(device.IsPlaying(ch));
    EXPECT_TRUE(device.IsRecording(ch));
  }
  // The setters are called first, so the empty answers show that the values were dropped and not
  // merely never set. Channel 33 must not run into storage beyond the last slot.
  for (long ch : {-1L, 0L, 33L, 1000L}) {
    SCOPED_TRACE(ch);
    device.SetPlayHandle(&marker, ch);
    device.SetRecordState(RECORD_RUNNING, ch);
    EXPECT_EQ(device.LiveSlot(ch), nullptr);
    EXPECT_EQ(device.RecordSlot(ch), nullptr);
    EXPECT_EQ(device.GetPlayHandle(ch), nullptr);
    EXPECT_EQ(device.IsPlaying(ch), 0);
    EXPECT_EQ(device.IsShowing(ch), 0);
    EXPECT_EQ(device.IsRecording(ch), 0);
    EXPECT_EQ(device.IsAlarmRecording(ch), 0);
    EXPECT_EQ(device.GetRecordState(ch), RECORD_STOPPED);
  }
}

// Index -1 appends, and any index from 0 to 31 stores at that place. A store returns 0 and a
// refusal returns -1, which must not be confused with the -1 passed in.
TEST(DeviceClasses, VideoServerKeepsUpToThirtyTwoChannels) {
  CDVS dvs(nullptr);
  // One more than the table holds, so that the last object can show the refusal when full. The
  // table refers to these stack objects and must not delete them.
  CIDevice channels[kMaxChannels + 1];
  EXPECT_EQ(dvs.GetSubChannel(0), nullptr);
  for (int i = 0; i < kMaxChannels; ++i)
    ASSERT_EQ(dvs.SetSubChannel(&channels[i], -1), 0);
  EXPECT_EQ(dvs.SetSubChannel(&channels[kMaxChannels], -1), -1) << "full";
  EXPECT_EQ(dvs.GetSubChannel(31), &channels[31]);
  for (int index : {-2, 32, 33})
    EXPECT_EQ(dvs.SetSubChannel(&channels[0], index), -1) << index;
  // For reading, -1 has no append meaning and is simply out of range.
  for (int index : {-1, 32})
    EXPECT_EQ(dvs.GetSubChannel(index), nullptr) << index;
  EXPECT_EQ(dvs.SetSubChannel(&channels[kMaxChannels], 4), 0) << "an explicit index overwrites";
  EXPECT_EQ(dvs.GetSubChannel(4), &channels[kMaxChannels]);

  // An overwrite counts as a store, so later appends start further on; the count never
  // lets an append run past the table.
  CDVS other(nullptr);
  // Two stores at index 0 bring the count to 2, so the append lands at index 2 and index 1 stays
  // null.
  other.SetSubChannel(&channels[0], 0);
  other.SetSubChannel(&channels[1], 0);
  EXPECT_EQ(other.SetSubChannel(&channels[2], -1), 0);
  EXPECT_EQ(other.GetSubChannel(2), &channels[2]);
  EXPECT_EQ(other.GetSubChannel(1), nullptr);
  // Forty more stores push the count past 32. The following append is refused although many places
  // are still empty.
  for (int i = 0; i < 40; ++i)
    other.SetSubChannel(&channels[3], 5);
  EXPECT_EQ(other.SetSubChannel(&channels[4], -1), -1);

  // Copying takes over the stored pointers, so both objects refer to the same channels.
  const CDVS copy = dvs;
  EXPECT_EQ(copy.GetSubChannel(31), &channels[31]);
}

// The base gives a failure answer to operations it does not implement, so code holding a CIDevice
// can call them for any class. Most answer 0, but SetSubChannel answers -1, because 0 means stored
// there.
TEST(DeviceClasses, InterfaceBaseFailsWhatNoFamilySupports) {
  CIDevice device(nullptr);
  HWND window(42);
  EXPECT_EQ(device.Login(1), 0);
  EXPECT_EQ(device.StartLiveView(window, 1), 0);
  EXPECT_EQ(device.OpenChannel(window, 1), 0);
  EXPECT_EQ(device.ShowVideo(window, 1, 1), 0);
  EXPECT_EQ(device.StartRecord(u"a.264"_s, 60, 1), 0);
  EXPECT_EQ(device.Snapshot(u"a.jpg"_s, 0, 1), 0);
  EXPECT_EQ(device.PTZCommand(1, 2, 3, 1), 0);
  EXPECT_EQ(device.GetSubChannel(0), nullptr);
  EXPECT_EQ(device.SetSubChannel(&device, -1), -1);
  EXPECT_NE(device.GetConnectState(1), CONNECT_OK);
  EXPECT_TRUE(device.GetRecordPath(1).isEmpty());
  // These two return nothing, so the test can only show that calling them leaves the channel not
  // playing.
  device.SetVolume(50, 1);
  device.SetVideoEnhanceMode(1);
  EXPECT_EQ(device.IsPlaying(1), 0);
}

// The type is set on a plain CIDevice, which shows that the answers depend on the type code and
// not on the class. Kinds can overlap: DEVTYPE_DVR is both a DVR and an IPCAM, while DEVTYPE_DVS
// and DEVTYPE_VORN are video devices but not IPCAMs.
TEST(DeviceClasses, KindsFollowTheTypeCode) {
  struct Case {
    int type;
    int dvs, vorn, dvr, camera, region, ipcam, video;
  };
  const Case cases[] = {
      {DEVTYPE_DVS, 1, 0, 0, 0, 0, 0, 1},     {DEVTYPE_CHANNEL, 0, 0, 0, 1, 0, 0, 0},
      {DEVTYPE_AREA, 0, 0, 0, 0, 1, 0, 0},    {DEVTYPE_VORN, 0, 1, 0, 0, 0, 0, 1},
      {DEVTYPE_DVR, 0, 0, 1, 0, 0, 1, 1},     {DEVTYPE_TOPSEE, 0, 0, 0, 0, 0, 1, 1},
      {DEVTYPE_ZHINUO, 0, 0, 0, 0, 0, 1, 1},  {DEVTYPE_XM, 0, 0, 0, 0, 0, 1, 1},
      {DEVTYPE_TUTKP2P, 0, 0, 0, 0, 0, 1, 1}, {DEVTYPE_ONVIF, 0, 0, 0, 0, 0, 1, 1},
      {DEVTYPE_LTP2P, 0, 0, 0, 0, 0, 1, 1},   {DEVTYPE_GENERIC, 0, 0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CIDevice object(nullptr);
    object.SetDevType(c.type);
    EXPECT_EQ(object.IsDvs(), c.dvs);
    EXPECT_EQ(object.IsVornDev(), c.vorn);
    EXPECT_EQ(object.IsDVRDev(), c.dvr);
    EXPECT_EQ(object.IsCamera(), c.camera);
    EXPECT_EQ(object.IsRegion(), c.region);
    EXPECT_EQ(object.IsIPCAM(), c.ipcam);
    EXPECT_EQ(object.bIsVideoDevice(), c.video);
  }
}

// Values go in through setters and are read back from a copy of the record, which ties each
// accessor to its field.
TEST(DeviceClasses, AccessorsStoreInTheRecord) {
  CDeviceBase object;
  object.SetDeviceName(u"Gate"_s);
  object.SetWndIndex(3);
  object.SetMapVieoWndIndex(2);
  object.SetGroupSeq(9);
  object.SetPlayStreamMode(STREAM_SUB);
  object.SetDeviceGuid(u"64_12"_s);
  EXPECT_EQ(object.SetAlarmTriggerID(2, 11), 1);
  // Kinds outside the trigger table are refused with 0 and read as 0, so a bad kind neither
  // reaches a neighbouring field nor reads one.
  for (int kind : {-1, 4, 6, 8, 10}) {
    EXPECT_EQ(object.SetAlarmTriggerID(kind, 5), 0) << kind;
    EXPECT_EQ(object.GetAlarmTriggerID(kind), 0u) << kind;
  }
  EXPECT_EQ(object.GetAlarmTriggerID(2), 11u);
  _tagDEV_DATA copy;
  object.GetDeviceData(copy);
  EXPECT_EQ(copy.DeviceName, u"Gate"_s);
  EXPECT_EQ(copy.WndIndex, 3);
  EXPECT_EQ(copy.MapVideoWndIndex, 2);
  EXPECT_EQ(copy.GroupSeq, 9);
  EXPECT_EQ(copy.StreamType, STREAM_SUB);
  EXPECT_EQ(copy.TriggerID[2], 11u);
  EXPECT_EQ(object.GetDeviceGuid(), u"64_12"_s);
  // The overload without an argument gives access to the object's own record, so this write
  // changes what GetSoundDuration answers from the default 30 to 12.
  object.GetDeviceData().RingTime = 12;
  EXPECT_EQ(object.GetSoundDuration(), 12);
}

// A copy has its own handle values but shares the event objects. Login state lives in a shared
// event, so either object sees a change made through the other, while a changed login handle stays
// with one object.
TEST(DeviceClasses, LoginStateIsReadWithoutWaitingAndSharedByCopies) {
  CXMDevice device(nullptr);
  device.SetLoginHandle(77);
  int marker = 0;
  device.SetPlayHandle(&marker, 3);
  const CXMDevice copy = device;
  EXPECT_EQ(copy.GetLoginHandle(), 77) << "handles are copied as values";
  EXPECT_EQ(copy.GetPlayHandle(3), &marker);
  EXPECT_EQ(copy.GetWorkEvent(), device.GetWorkEvent()) << "the events are shared";

  EXPECT_FALSE(copy.IsLogined());
  device.SetLogined(1);
  EXPECT_TRUE(device.IsLogined());
  EXPECT_TRUE(device.IsLogined()) << "reading does not consume the event";
  EXPECT_TRUE(copy.IsLogined());
  device.SetLogined(0);
  EXPECT_FALSE(copy.IsLogined());

  device.SetLoginHandle(0);
  EXPECT_EQ(copy.GetLoginHandle(), 77) << "the words themselves are the copy's own";

  // Assignment must share the events just as copy construction does, or an assigned object would
  // wait on events that nobody signals.
  CXMDevice assigned(nullptr);
  assigned = copy;
  EXPECT_EQ(assigned.GetWorkEvent(), device.GetWorkEvent());
}

// Plays both sides of the work queue: the adapter hands an item over and waits on that item, while
// the login thread waits for the work event, takes the item and finishes it. Results belong to the
// item, so a late or withdrawn one cannot answer for another.
TEST(DeviceClasses, WorkItemReachesTheLoginThreadSideOnceWithItsOwnResult) {
  Probe<CVornDevice> device(nullptr);
  std::thread loginThread([&] {
    ASSERT_EQ(device.GetWorkEvent()->Wait(5000), WAIT_OBJECT_0);
    unsigned long type = 0;
    void* info = nullptr;
    // Only looks at the item at the front: it fills in the type and a pointer to the arguments,
    // and the item is still there for TakeWork.
    device.GetWorkInfomation(type, info);
    EXPECT_EQ(type, WORK_OPEN_CHANNEL);
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<OPEN_CHANNEL_WORK*>(info)->Channel, 4);
    const std::shared_ptr<TDeviceWork> work = device.TakeWork();
    ASSERT_TRUE(work);
    EXPECT_FALSE(device.TakeWork()) << "taken once";
    // Finish stores the 7 and releases whoever waits on this item; the device's own finish event
    // is signalled separately afterwards.
    work->Finish(7);
    device.SetWorkFinishEvent();
  });
  // The thread may or may not be waiting yet; the event stays signalled until it gets there, so
  // either order works.
  const auto work = device.HandOverWork(WORK_OPEN_CHANNEL, OPEN_CHANNEL_WORK{HWND(9), 4});
  ASSERT_TRUE(work->Wait(5000));
  loginThread.join();
  EXPECT_EQ(work->Result(), 7);
  EXPECT_FALSE(device.WithdrawWork(work)) << "the login thread had it";
  EXPECT_EQ(device.GetWorkFinishEvent()->Wait(0), WAIT_OBJECT_0);

  // Not taken: withdrawn, and the next item is not answered by anything the first one left.
  const auto late = device.HandOverWork(WORK_OPEN_CHANNEL, OPEN_CHANNEL_WORK{HWND(9), 1});
  // Withdrawing succeeds only while the item is still queued, which tells the adapter whether the
  // login thread may still run it.
  EXPECT_TRUE(device.WithdrawWork(late));
  EXPECT_FALSE(device.TakeWork()) << "a withdrawn item is nobody's to run";
  // Items handed over while others wait are carried out in order, none lost.
  const auto first = device.HandOverWork(WORK_OPEN_CHANNEL, OPEN_CHANNEL_WORK{HWND(9), 2});
  // The queue now holds channel 2, the task and channel 3, and a task takes its turn like any
  // other item.
  const auto task = device.HandOverTask([] { return 5; });
  const auto replacing = device.HandOverWork(WORK_OPEN_CHANNEL, OPEN_CHANNEL_WORK{HWND(9), 3});
  EXPECT_FALSE(first->Wait(0)) << "a later item does not finish an earlier one";
  ASSERT_EQ(device.GetWorkEvent()->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(device.TakeWork(), first);
  EXPECT_EQ(device.GetWorkEvent()->Wait(0), WAIT_OBJECT_0) << "signalled again while more wait";
  const auto taken = device.TakeWork();
  ASSERT_EQ(taken, task);
  EXPECT_EQ(taken->Type(), WORK_ADAPTER_TASK);
  // RunTask calls the stored function and also finishes the item, so Result gives 5 without a
  // separate Finish.
  EXPECT_EQ(taken->RunTask(), 5);
  EXPECT_EQ(task->Result(), 5);
  EXPECT_EQ(device.GetWorkEvent()->Wait(0), WAIT_OBJECT_0);
  unsigned long nextType = 0;
  void* nextInfo = nullptr;
  device.GetWorkInfomation(nextType, nextInfo);
  ASSERT_TRUE(nextInfo);
  EXPECT_EQ(static_cast<OPEN_CHANNEL_WORK*>(nextInfo)->Channel, 3);
  const CVornDevice copy = device;
  // Both variables start with non-null content, so a null info afterwards proves that the call
  // wrote to it.
  unsigned long type = 1;
  void* info = &type;
  copy.GetWorkInfomation(type, info);
  EXPECT_EQ(info, nullptr) << "a copy carries out no item of the original";
  // Dropping a pending item also finishes it, so an adapter waiting on it is released and not left
  // until its timeout.
  device.ResetChannelState();
  EXPECT_TRUE(replacing->Wait(0)) << "a reused object drops its pending item";
  EXPECT_FALSE(device.TakeWork());
}

// Set and read without an object, so a change applies to all devices in the process. The test ends
// on STREAM_MAIN, and that is the mode tests running later will find.
TEST(DeviceClasses, RecordStreamModeIsOneForAllDevices) {
  CIDevice::SetRecordStreamMode(STREAM_SUB);
  EXPECT_EQ(CIDevice::GetRecStreamMode(), STREAM_SUB);
  CIDevice::SetRecordStreamMode(STREAM_MAIN);
  EXPECT_EQ(CIDevice::GetRecStreamMode(), STREAM_MAIN);
}
