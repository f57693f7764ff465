// The adapter layer's device classes against simulated devices: login and its errors, P2P ids,
// live view into a window's surface, snapshots to files, and the device-event callback.
#include "DeviceSimulator.h"
#include "TestPattern.h"
#include "adapters/AdapterDevice.h"
#include "adapters/DeviceEvents.h"
#include "adapters/VideoSurface.h"

#include "support/FileBytes.h"
#include "support/ScopedMount.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace {

// One call of the message callback. The text is copied out of the caller's buffer, so an entry can
// be read long after the call.
struct Raised {
  long code;
  unsigned long user;
  QByteArray text;
};

// Guards g_raised, which Record fills from the devices' threads while a test is polling it.
std::mutex g_raisedMutex;
std::vector<Raised> g_raised;

// The user value is a number carried in a pointer, a channel or device id, and is cast back here.
// A null data pointer is kept as an empty text.
void Record(void*, long code, void* data, void* user) {
  std::lock_guard lock(g_raisedMutex);
  g_raised.push_back({code, static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(user)),
                      data ? QByteArray(static_cast<const char*>(data)) : QByteArray()});
}

// Finds the oldest matching entry. Entries pile up until the list is cleared, so a test that
// expects an event a second time, or expects none after an earlier one, has to clear it first.
bool RaisedEvent(long code, unsigned long user, Raised* out = nullptr) {
  std::lock_guard lock(g_raisedMutex);
  for (const Raised& r : g_raised)
    if (r.code == code && r.user == user) {
      if (out)
        *out = r;
      return true;
    }
  return false;
}

// Channel objects of device GlobalID 7 are 1000 + their number.
unsigned long ChannelIds(const CIDevice* device, long channel) {
  return device->GetGlobalID() == 7 ? 1000 + unsigned(channel) : 0;
}

// The user value is the colour itself. The 4 x 4 patch covers pixel (1, 1), which the live view
// test reads back.
void MarkCorner(QPainter* painter, int, int, unsigned long user) {
  painter->fillRect(0, 0, 4, 4, QColor(QRgb(user)));
}

// Gives each test a fresh simulator with a two-channel Vorn device at index 0 and a P2P device at
// index 1. Session options, callback and id lookup are static settings shared by the whole
// process, so SetUp sets them again each time, whatever the test before has changed.
class AdapterDeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    DeviceConfig vorn = DeviceConfig::ForType(DEVTYPE_VORN);
    // Port 0 leaves the choice of a port to the simulator; Vorn() reads the port in use back from
    // the device's configuration.
    vorn.dataPort = 0;
    vorn.httpPort = -1;
    vorn.channels = 2;
    vorn.main = {320, 240, 25};
    vorn.sub = {176, 144, 25};
    ASSERT_EQ(sim->AddDevice(vorn, &error), 0);
    DeviceConfig tutk = DeviceConfig::ForType(DEVTYPE_TUTKP2P, 1);
    tutk.dataPort = 0;
    tutk.httpPort = -1;
    ASSERT_EQ(sim->AddDevice(tutk, &error), 1);

    DevsimOptions options;
    // Short times keep the link tests quick. Six keep-alive intervals fit into one link timeout,
    // so a single late answer does not count as a lost link.
    options.keepAliveMs = Scaled(100);
    options.linkTimeoutMs = Scaled(600);
    options.reconnectIntervalMs = Scaled(100);
    options.reconnectAttempts = 6;
    DevsimDevice::SetSessionOptions(options);
    DevsimDevice::SetSearchEndpoint("127.0.0.1", sim->SearchPort());
    DevsimDevice::SetLiveViewOnLoginThread(false); // no login threads here, but in one test
    CIDevice::st_messageCallback(Record);
    SetChannelIdLookup(ChannelIds);
    // Cleared after the callback is set and before the test makes its devices, so the list holds
    // this test's events.
    std::lock_guard lock(g_raisedMutex);
    g_raised.clear();
  }

  // The devices are locals of the test body and are gone by now, so none of them still needs the
  // callback or the lookup.
  void TearDown() override {
    CIDevice::st_messageCallback(nullptr);
    SetChannelIdLookup(nullptr);
  }

  // Its live view goes to its login thread; a slow run is no link loss here.
  std::unique_ptr<CIDevice> VornWithLiveViewOnLoginThread() {
    // The options are changed before the device is created, and start from the current ones, so
    // the other times of SetUp stay in force.
    DevsimOptions options = DevsimDevice::SessionOptions();
    options.linkTimeoutMs = Scaled(10000);
    DevsimDevice::SetSessionOptions(options);
    DevsimDevice::SetLiveViewOnLoginThread(true);
    return Vorn();
  }
  // Returns a device that is not logged in yet. GlobalID 7 is what ChannelIds looks for, so events
  // of its channels arrive as 1001 and 1002, and events of the device itself as 7.
  std::unique_ptr<CIDevice> Vorn(const QString& password = "qorte") {
    _tagDEV_DATA data;
    data.DevType = DEVTYPE_VORN;
    data.HostName = "127.0.0.1";
    data.RTSPPort = sim->Device(0)->Config().dataPort;
    data.UserName = "qorte";
    data.Password = password;
    data.GlobalID = 7;
    return std::unique_ptr<CIDevice>(CreateAdapterDevice(DEVTYPE_VORN, &data));
  }

  std::unique_ptr<DeviceSimulator> sim;
};

} // namespace

TEST_F(AdapterDeviceTest, FactoryBuildsTheFamiliesOnly) {
  for (int type : {16, 18, 20, 22, 64, 128, 256, 288}) {
    _tagDEV_DATA data;
    data.DevType = type;
    std::unique_ptr<CIDevice> device(CreateAdapterDevice(type, &data));
    ASSERT_TRUE(device) << type;
    EXPECT_EQ(device->GetDevType(), type);
    EXPECT_TRUE(AdapterEngine(device.get())) << type;
  }
  // The unknown types get no data at all, so the factory has to reject them by the type alone.
  for (int type : {-1, 1, 2, 4, 32, 65})
    EXPECT_FALSE(CreateAdapterDevice(type, nullptr)) << type;
  // A device of the base class has no engine, which tells it apart from those the factory builds.
  CIDevice plain;
  EXPECT_FALSE(AdapterEngine(&plain));
}

TEST_F(AdapterDeviceTest, LoginSetsTheHandleAndErrorsTellRefusalFromUnreachable) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  EXPECT_NE(device->GetLoginHandle(), 0);
  EXPECT_EQ(device->GetLastErrorMsg(), RETURN_OK);

  auto refused = Vorn("wrong");
  EXPECT_EQ(refused->Login(1), 0);
  EXPECT_EQ(refused->GetLastErrorMsg(), RETURN_LOGIN_REFUSED);
  EXPECT_EQ(refused->GetLoginHandle(), 0);

  // The address, port and login are right and only the family is wrong. This must read as a
  // refusal, not as an unreachable device, since something does answer there.
  _tagDEV_DATA data;
  data.DevType = DEVTYPE_DVR;
  data.HostName = "127.0.0.1";
  data.RTSPPort = sim->Device(0)->Config().dataPort;
  data.UserName = "qorte";
  data.Password = "qorte";
  std::unique_ptr<CIDevice> wrongFamily(CreateAdapterDevice(DEVTYPE_DVR, &data));
  EXPECT_EQ(wrongFamily->Login(1), 0) << "a Vorn device is no DVR";
  EXPECT_EQ(wrongFamily->GetLastErrorMsg(), RETURN_LOGIN_REFUSED);

  // The device cannot be reached after this, so the case has to come last.
  sim->Device(0)->DropLinks(0);
  auto offline = Vorn();
  EXPECT_EQ(offline->Login(1), 0);
  EXPECT_EQ(offline->GetLastErrorMsg(), RETURN_UNREACHABLE);
}

// The id stands where other devices have their host name, and no port is given: the device is
// located through the search endpoint set in SetUp.
TEST_F(AdapterDeviceTest, P2PDevicesAreFoundByTheirId) {
  _tagDEV_DATA data;
  data.DevType = DEVTYPE_TUTKP2P;
  data.HostNameType = 3;
  data.HostName = sim->Device(1)->Config().p2pId;
  data.UserName = "qorte";
  data.Password = "qorte";
  std::unique_ptr<CIDevice> device(CreateAdapterDevice(DEVTYPE_TUTKP2P, &data));
  ASSERT_EQ(device->Login(1), 1);
  EXPECT_NE(device->GetLoginHandle(), 0);

  // An id that nobody answers to has to end as unreachable. A refusal would mean that some device
  // had judged the login.
  data.HostName = "VZ128-999999";
  data.P2PTimeOut = 1;
  std::unique_ptr<CIDevice> unknown(CreateAdapterDevice(DEVTYPE_TUTKP2P, &data));
  EXPECT_EQ(unknown->Login(1), 0);
  EXPECT_EQ(unknown->GetLastErrorMsg(), RETURN_UNREACHABLE);
}

TEST_F(AdapterDeviceTest, LiveViewRendersIntoTheWindowsSurface) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  // The handle belongs to no real window. It serves as the key under which the surface is attached
  // and later found by the live view.
  const HWND window(0x5101);
  auto surface = std::make_shared<VideoSurface>();
  // Atomic because the update callback is run by the thread that delivers frames while the test
  // reads the count.
  std::atomic<int> updates{0};
  surface->SetUpdateCallback([&] { ++updates; });
  VideoSurface::Attach(window, surface);

  // Set for channel 2 before the live view starts, so that the first frame taken is already
  // marked.
  device->SetDrawCB(MarkCorner, qRgb(0, 255, 0), 2);
  ASSERT_EQ(device->StartLiveView(window, 2), 1);
  EXPECT_EQ(device->IsPlaying(2), 1);
  EXPECT_EQ(device->IsShowing(2), 1);
  EXPECT_EQ(device->IsPlaying(1), 0);
  EXPECT_EQ(device->GetConnectState(2), CONNECT_OK);
  ASSERT_TRUE(WaitUntil([&] { return surface->FrameCount() >= 3; }));
  // Three frames have arrived but nobody has taken one, so a single repaint is pending. TakeFrame
  // makes room for the next request, which the wait for a second update proves.
  EXPECT_EQ(updates, 1) << "one repaint asked until the window takes the frame";
  QImage frame = surface->TakeFrame();
  EXPECT_EQ(frame.size(), QSize(320, 240));
  EXPECT_EQ(frame.pixel(1, 1), qRgb(0, 255, 0)) << "the draw callback painted over the picture";
  ASSERT_TRUE(WaitUntil([&] { return updates >= 2; }));

  // The zoom is a cut-out of the 320 x 240 picture, so the frame shrinks to the rectangle's own
  // 100 x 80.
  QRect zoom(10, 20, 100, 80);
  device->ZoomImage(&zoom, 2);
  ASSERT_TRUE(WaitUntil([&] { return surface->LastFrame().size() == QSize(100, 80); }));
  CLIENT_PARAM param;
  ASSERT_EQ(device->GetClientParam(param, 2), 1);
  EXPECT_EQ(param.MainWidth, 320);
  EXPECT_EQ(param.SubHeight, 144);
  unsigned long rate = 0, rate2 = 0;
  // The rate is measured from received data and may be zero at first, hence the wait for a
  // positive value.
  ASSERT_TRUE(WaitUntil([&] { return device->GetBitRate(rate, rate2, 2) && rate > 0; }));

  ASSERT_EQ(device->ShowVideo(window, 0, 2), 1) << "the window shows the sub stream";
  // Lifts the cut-out, so the frame shows the sub stream's full 176 x 144.
  device->ZoomImage(nullptr, 2);
  ASSERT_TRUE(WaitUntil([&] { return surface->LastFrame().size() == QSize(176, 144); }));
  ASSERT_EQ(device->ShowVideo(HWND(), 0, 2), 1) << "detached";
  // One frame may already be on its way when the live view stops, so the count may grow by one,
  // but not by more.
  const std::uint64_t shown = surface->FrameCount();
  ASSERT_EQ(device->StopLiveView(2), 1);
  EXPECT_LE(surface->FrameCount(), shown + 1);
  EXPECT_EQ(device->IsPlaying(2), 0);
  EXPECT_EQ(device->GetConnectState(2), CONNECT_NONE);
  EXPECT_EQ(device->StartLiveView(window, 3), 0) << "the device has two channels";
  VideoSurface::Detach(window);
}

TEST_F(AdapterDeviceTest, FramesAreDecodedAndFittedToTheSizeTheWindowShows) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  const HWND window(0x5102);
  auto surface = std::make_shared<VideoSurface>();
  VideoSurface::Attach(window, surface);
  // Waits rather than comparing at once, since frames fitted to the former size may still arrive.
  // The source size has to stay 320 x 240 throughout, even when the frame is smaller or zoomed.
  const auto shows = [&](QSize frame) {
    return WaitUntil([&] {
      return surface->LastFrame().size() == frame && surface->LastSourceSize() == QSize(320, 240);
    });
  };
  // Decoded at the scale that covers the window (half size still covers 150 x 100), then fitted
  // to it, so the window copies the frame as it is.
  surface->SetShownSize(QSize(150, 100));
  ASSERT_EQ(device->StartLiveView(window, 1), 1);
  EXPECT_TRUE(shows(QSize(150, 100)));
  // The height limits here: 100 lines of a 320 x 240 picture are 100 * 320 / 240 = 133 pixels
  // wide, so the frame is narrower than the 150 the window offers.
  surface->SetShownSize(QSize(150, 100), true);
  EXPECT_TRUE(shows(QSize(133, 100))) << "a window that keeps the aspect";
  // Without the aspect flag the picture is stretched to the exact size, although 50 x 40 is not
  // 4:3.
  surface->SetShownSize(QSize(50, 40));
  EXPECT_TRUE(shows(QSize(50, 40)));
  QRect zoom(0, 0, 100, 80);
  device->ZoomImage(&zoom, 1);
  surface->SetShownSize(QSize(40, 40));
  EXPECT_TRUE(shows(QSize(40, 40))) << "the zoomed part fitted to the window";
  device->ZoomImage(nullptr, 1);
  surface->SetShownSize(QSize(640, 480));
  EXPECT_TRUE(shows(QSize(320, 240))) << "a larger window scales the picture up itself";
  surface->SetShownSize(QSize());
  EXPECT_TRUE(shows(QSize(320, 240))) << "a window of unknown size gets the whole picture";
  EXPECT_GT(AdapterEngine(device.get())->GetVideoStats().decoded, 0u);
  ASSERT_EQ(device->StopLiveView(1), 1);
  VideoSurface::Detach(window);
}

// What a device's login thread does with work items 1 and 2, until destroyed.
class LoginThreadStandIn {
public:
  // thread_ is the last member, so device_ and stop_ are initialised before the loop that reads
  // them starts. The list behind opened must outlive this object.
  LoginThreadStandIn(CIDevice* device, std::vector<long>* opened)
      : device_(device), thread_([this, opened] {
          while (!stop_) {
            // The short wait lets the loop notice stop_ even when no work comes in.
            if (device_->GetWorkEvent()->Wait(20) != WAIT_OBJECT_0)
              continue;
            if (const auto work = device_->TakeWork()) {
              // Opens are noted and answered with the device's result; other work, such as a stop,
              // runs as a task and leaves no trace in the list.
              if (const OPEN_CHANNEL_WORK* open = work->Open()) {
                opened->push_back(open->Channel);
                work->Finish(device_->OpenChannel(open->Window, open->Channel));
              } else {
                work->RunTask();
              }
            }
            device_->SetWorkFinishEvent();
          }
        }) {}
  // The join makes the opened list readable without a lock once the object has gone out of scope,
  // which the tests use by giving it a block of its own.
  ~LoginThreadStandIn() {
    stop_ = true;
    thread_.join();
  }
  // Whether every item handed over was carried out in time.
  bool Drained() {
    // Both values start out set, so the wait can succeed only after the device itself has reported
    // that no item is left.
    unsigned long type = 1;
    void* info = &type;
    return WaitUntil(
        [&] {
          device_->GetWorkInfomation(type, info);
          return info == nullptr && type == 0;
        },
        10000);
  }

private:
  CIDevice* const device_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(AdapterDeviceTest, LiveViewGoesToTheLoginThreadInOrderAndTheCallerNeverWaits) {
  auto device = VornWithLiveViewOnLoginThread();
  ASSERT_EQ(device->Login(1), 1);
  // Handed over with no login thread to take them: the calls return at once, nothing is done.
  EXPECT_EQ(device->StartLiveView(HWND(0x5102), 1), 1);
  EXPECT_EQ(device->ShowVideo(HWND(0x5102), 1, 1), 1);
  EXPECT_EQ(device->StartLiveView(HWND(0x5103), 2), 1);
  EXPECT_EQ(device->StopLiveView(2), 1);
  EXPECT_EQ(device->IsPlaying(1), 1) << "the caller's open shows in the slots at once";
  EXPECT_EQ(device->IsPlaying(2), 0) << "and so does its stop";
  EXPECT_NE(device->GetConnectState(1), CONNECT_OK) << "not connected before a login thread opens";

  std::vector<long> opened;
  {
    // Only now does somebody take the queued work, in the order in which it was handed over. Had
    // the stop of channel 2 overtaken its open, the channel would be left playing.
    LoginThreadStandIn loginThread(device.get(), &opened);
    ASSERT_TRUE(loginThread.Drained());
  }
  EXPECT_EQ(opened, (std::vector<long>{1, 2}));
  EXPECT_EQ(device->IsPlaying(2), 0) << "the stop ran after its open";
  EXPECT_EQ(device->GetConnectState(1), CONNECT_OK);
  EXPECT_NE(device->GetConnectState(2), CONNECT_OK);
  DevsimDevice::SetLiveViewOnLoginThread(false);
  EXPECT_EQ(device->StopLiveView(1), 1);
  EXPECT_EQ(device->IsPlaying(1), 0);
}

// An open that the device refuses on the login thread clears the play state the caller saw at
// once, unless the caller has stopped and opened the channel again since: then the later open's
// state stands.
TEST_F(AdapterDeviceTest, ARefusedOpenOnTheLoginThreadClearsThePlayStateUnlessTheCallerMovedOn) {
  auto device = VornWithLiveViewOnLoginThread();
  ASSERT_EQ(device->Login(1), 1);
  std::vector<long> opened;

  // Makes the device refuse just the next stream request. The caller cannot know this yet, so its
  // play state is set at first and has to be taken back when the open fails.
  sim->Device(0)->FailNext(SimOp::Stream, 1);
  EXPECT_EQ(device->StartLiveView(HWND(0x5102), 1), 1);
  EXPECT_EQ(device->IsPlaying(1), 1);
  {
    LoginThreadStandIn loginThread(device.get(), &opened);
    ASSERT_TRUE(loginThread.Drained());
  }
  EXPECT_EQ(device->IsPlaying(1), 0) << "refused: nothing plays";
  EXPECT_NE(device->GetConnectState(1), CONNECT_OK);

  // Two opens of channel 2 are queued with a stop between them, and the refusal hits the first.
  // Its late failure must not clear the state that belongs to the second.
  sim->Device(0)->FailNext(SimOp::Stream, 1);
  EXPECT_EQ(device->StartLiveView(HWND(0x5102), 2), 1);
  EXPECT_EQ(device->StopLiveView(2), 1);
  EXPECT_EQ(device->StartLiveView(HWND(0x5103), 2), 1);
  {
    LoginThreadStandIn loginThread(device.get(), &opened);
    ASSERT_TRUE(loginThread.Drained());
  }
  // The list is shared by both blocks, so its first entry is channel 1 from the block above.
  EXPECT_EQ(opened, (std::vector<long>{1, 2, 2}));
  EXPECT_EQ(device->IsPlaying(2), 1) << "the second open plays";
  EXPECT_EQ(device->GetConnectState(2), CONNECT_OK);
  DevsimDevice::SetLiveViewOnLoginThread(false);
  EXPECT_EQ(device->StopLiveView(2), 1);
}

TEST_F(AdapterDeviceTest, SnapshotsGoToFilesAndTheOperatorsRaiseTheirEvents) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  QTemporaryDir dir;
  const QString jpeg = dir.filePath("P_01.jpg"), remote = dir.filePath("P_02.jpg"),
                bmp = dir.filePath("P_02.bmp"), unnamed = dir.filePath("P_02");
  ASSERT_EQ(device->Snapshot(jpeg, 0, 1), 1);
  ASSERT_EQ(device->Snapshot(remote, 1, 2), 1);
  ASSERT_EQ(device->Snapshot(bmp, 1, 2), 1);
  ASSERT_EQ(device->Snapshot(unnamed, 1, 2), 1);
  // Naming the format makes the load fail for other contents, so these checks prove what is in the
  // files and not just how they are called.
  EXPECT_EQ(QImage(jpeg, "JPEG").size(), QSize(320, 240));
  EXPECT_FALSE(QImage(remote, "JPEG").isNull()) << "the file holds what its name says";
  EXPECT_FALSE(QImage(bmp, "BMP").isNull());
  EXPECT_FALSE(QImage(unnamed, "BMP").isNull()) << "mode 1 without a kind in the name is BMP";
  Raised done;
  // No waiting is needed: the event has been raised by the time Snapshot returns, with the file's
  // path as its text.
  ASSERT_TRUE(RaisedEvent(MSG_SNAPSHOT_DONE, 1001, &done));
  EXPECT_EQ(done.text, jpeg.toUtf8());
  // Mode 1 (timed capture, remote commands) reports to its caller only.
  EXPECT_FALSE(RaisedEvent(MSG_SNAPSHOT_DONE, 1002));
  EXPECT_FALSE(RaisedEvent(MSG_SNAPSHOT_FAILED, 1002));

  // Two ways to fail: the device refuses the picture, or the picture cannot be written because the
  // folder does not exist and is not created.
  sim->Device(0)->FailNext(SimOp::Snapshot, 1);
  EXPECT_EQ(device->Snapshot(dir.filePath("x.jpg"), 0, 1), 0);
  EXPECT_TRUE(RaisedEvent(MSG_SNAPSHOT_FAILED, 1001));
  EXPECT_EQ(device->Snapshot(dir.filePath("missing/folder/y.jpg"), 0, 1), 0)
      << "an unwritable file fails";
}

// A picture on a full disk is no picture: the old one stays byte for byte and the operator hears
// of a failure, though the picture's writer meets the full disk only at its close.
TEST_F(AdapterDeviceTest, ASnapshotOnAFullDiskFailsAndKeepsTheOldPicture) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  QTemporaryDir dir;
  // A small memory disk of 256 KiB can be filled quickly without touching the real one. Mounting
  // needs rights that not every machine grants, hence the skip.
  ScopedMount disk(ScopedMount::Tmpfs, dir.filePath("disk"), 256 * 1024);
  if (!disk.ok())
    GTEST_SKIP() << "no tmpfs can be mounted here";
  const QString picture = dir.filePath("disk/P_01.jpg");
  ASSERT_EQ(device->Snapshot(picture, 0, 1), 1);
  const QByteArray old = FileBytes(picture);
  ASSERT_FALSE(old.isEmpty());
  FillDisk(dir.filePath("disk"));
  {
    // The first snapshot has raised its own success event; it must go, or the check below for no
    // success would find it.
    std::lock_guard lock(g_raisedMutex);
    g_raised.clear();
  }
  EXPECT_EQ(device->Snapshot(picture, 0, 1), 0);
  EXPECT_TRUE(RaisedEvent(MSG_SNAPSHOT_FAILED, 1001));
  EXPECT_FALSE(RaisedEvent(MSG_SNAPSHOT_DONE, 1001));
  EXPECT_EQ(FileBytes(picture), old);
  // Hidden files are listed too, so a half-written temporary file left beside the old picture
  // would show up here.
  EXPECT_EQ(QDir(dir.filePath("disk")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({"P_01.jpg", "filler"}));
}

TEST_F(AdapterDeviceTest, AlarmsAndLinkStatesReachTheCallback) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  ASSERT_EQ(device->StartLiveView(HWND(), 1), 1);
  EXPECT_EQ(sim->Execute("alarm 0 1 motion"), "OK");
  // Channel 0 addresses the device as a whole, so this event comes with the device id 7 and not
  // with a channel id.
  EXPECT_EQ(sim->Execute("alarm 0 0 603"), "OK");
  EXPECT_EQ(sim->Execute("alarm 0 2 videoloss off"), "OK");
  ASSERT_TRUE(WaitUntil([&] {
    return RaisedEvent(MSG_MOTION_DETECT, 1001) && RaisedEvent(603, 7);
  })) <<
      [] {
        // Evaluated only when the wait has failed: lists the events that did arrive as code/user
        // pairs.
        std::lock_guard lock(g_raisedMutex);
        std::string s;
        for (const Raised& r : g_raised)
          s += std::to_string(r.code) + "/" + std::to_string(r.user) + " ";
        return s;
      }();
  EXPECT_FALSE(RaisedEvent(MSG_VIDEO_LOST, 1002)) << "a cleared alarm raises nothing";

  // A short loss of the link, which the reconnect attempts outlast. The events go to the playing
  // channel: first the loss, then the attempt, then the restored link.
  sim->Device(0)->DropLinks(250);
  ASSERT_TRUE(WaitUntil([&] { return RaisedEvent(MSG_LINK_RECONNECT, 1001); }));
  EXPECT_EQ(device->GetConnectState(1), CONNECT_NONE);
  ASSERT_TRUE(WaitUntil([&] { return RaisedEvent(MSG_LINK_OK, 1001); }));
  EXPECT_TRUE(RaisedEvent(MSG_LINK_CONNECTING, 1001));
  EXPECT_EQ(device->GetConnectState(1), CONNECT_OK);
  EXPECT_FALSE(RaisedEvent(MSG_LINK_RECONNECT, 1002)) << "channel 2 does not play";

  // This time the device stays away, so the attempts run out. The final failure concerns the login
  // as a whole, so it carries the device id and the handle goes back to 0.
  sim->Device(0)->DropLinks(0);
  ASSERT_TRUE(WaitUntil([&] { return RaisedEvent(MSG_LINK_FAILED, 7); }))
      << "given up: the device's id";
  EXPECT_EQ(device->GetLoginHandle(), 0);
}

TEST_F(AdapterDeviceTest, ARefusedLoginReportsMinusTwoAndEndsALostLinkAtOnce) {
  auto refused = Vorn("wrong");
  EXPECT_EQ(refused->Login(1), 0);
  EXPECT_EQ(refused->GetLastErrorMsg(), RETURN_LOGIN_REFUSED);
  EXPECT_EQ(refused->GetLoginHandle(), 0);
  {
    std::lock_guard lock(g_raisedMutex);
    EXPECT_TRUE(g_raised.empty()) << "a refused login raises no device event";
  }

  // The password changes on the device while the link is down: the link fails at once with the
  // refusal, after a single attempt. Retried without end otherwise, so that only the refusal ends
  // it however long a loaded machine keeps the device down.
  DevsimOptions options = DevsimDevice::SessionOptions();
  options.reconnectAttempts = 0;
  DevsimDevice::SetSessionOptions(options);
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  ASSERT_EQ(device->StartLiveView(HWND(0x5301), 1), 1);
  // Changed before the link drops, so that the first reconnect already meets the new password.
  sim->Device(0)->SetPassword("changed");
  sim->Device(0)->DropLinks(200);
  ASSERT_TRUE(WaitUntil([&] { return RaisedEvent(MSG_LINK_FAILED, 7); }));
  EXPECT_TRUE(RaisedEvent(MSG_LINK_RECONNECT, 1001));
  EXPECT_EQ(device->GetLastErrorMsg(), RETURN_LOGIN_REFUSED);
  EXPECT_EQ(device->GetLoginHandle(), 0);
  // One refusal comes from the wrong password at the top, the other from the single reconnect. A
  // third would mean that the refused password had been tried again.
  EXPECT_EQ(sim->Device(0)->Stats().refusedLogins, 2u) << "no retries with a refused password";
}

TEST_F(AdapterDeviceTest, ColourPtzAudioAndTalk) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  ASSERT_EQ(device->SetShowParam(1, 2, 3, 4, 0, 2), 1);
  BYTE b = 0, c = 0, s = 0, h = 0;
  ASSERT_EQ(device->GetShowParam(b, c, s, h, 2), 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(h, 4);
  // With the fifth argument at 1 the values passed are ignored and the defaults return, so
  // saturation reads 128 and not the 0 given here.
  ASSERT_EQ(device->SetShowParam(0, 0, 0, 0, 1, 2), 1);
  ASSERT_EQ(device->GetShowParam(b, c, s, h, 2), 1);
  EXPECT_EQ(s, 128) << "restored defaults";

  ASSERT_EQ(device->PTZCommand(3, 20, 0, 1), 1); // left
  // The camera moves over time, so its position is polled; a falling pan value is a move to the
  // left. Command 0 then stops it, and a number outside the known commands fails.
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Ptz(1).pan < -10; }));
  ASSERT_EQ(device->PTZCommand(0, 0, 0, 1), 1);
  EXPECT_EQ(device->PTZCommand(40, 0, 0, 1), 0);
  EXPECT_EQ(device->GetLastErrorMsg(), RETURN_FAILED);

  // Played without a window: audio and talk need the channel's stream, not a picture on the
  // screen.
  ASSERT_EQ(device->StartLiveView(HWND(), 1), 1);
  ASSERT_EQ(device->OpenAudio(1, 1), 1);
  EXPECT_EQ(device->IsOpenAudio(1), 1);
  ASSERT_EQ(device->StartTalk(1, 1), 1);
  EXPECT_EQ(device->IsTalking(1), 1);
  ASSERT_EQ(device->StartTalk(0, 1), 1);
  EXPECT_EQ(device->IsTalking(1), 0);
  const char block[] = "server block";
  ASSERT_EQ(device->SetServerConfig(const_cast<char*>(block), sizeof block, 0), 1);
  EXPECT_EQ(device->Refresh(1), 1);
  // Ends the play state and the open audio together, with no separate call to close the sound.
  device->DisConnectLiveView();
  EXPECT_EQ(device->IsPlaying(1), 0);
  EXPECT_EQ(device->IsOpenAudio(1), 0);
}

TEST_F(AdapterDeviceTest, StaticsOfTheInterface) {
  std::array<std::int32_t, 20> support{};
  ASSERT_EQ(CVornDevice::GetShowParamSupport(support.data()), 1);
  // Minimum and maximum of brightness at bytes 8 and 12, then hue, saturation, contrast.
  EXPECT_EQ(support[2], 0);
  EXPECT_EQ(support[3], 255);
  EXPECT_EQ(support[9], 255);
  EXPECT_EQ(CVornDevice::GetShowParamSupport(nullptr), 0);
  EXPECT_EQ(CXMDevice::InitXMNetSdk(), 1);
  CDVRDevice::SetSoundState(40, 1); // out of range: ignored
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  // A static call that also ends the sessions of devices still in existence; the object remains,
  // but is no longer logged in.
  CIDevice::ReleaseDeviceInterface();
  EXPECT_FALSE(AdapterEngine(device.get())->Session().IsLoggedIn());
}

TEST_F(AdapterDeviceTest, RecordingsWriteTheDeviceStreamFormatAndRaiseTheirEvents) {
  // The mode is static and applies to later recordings as well, so the main stream is restored at
  // the end.
  CIDevice::SetRecordStreamMode(STREAM_SUB);
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  QTemporaryDir dir;
  const QString normal = dir.filePath("01_02_03.264"), alarm = dir.filePath("alarm.264");
  ASSERT_EQ(device->StartRecord(normal, 60, 1), 1);
  EXPECT_EQ(device->GetRecordPath(1), normal);
  EXPECT_EQ(device->GetRecordConnectState(1), CONNECT_OK);
  EXPECT_EQ(device->IsRecording(1), 0) << "until the system stores the record state";
  // Stands in for the system, which stores the state once it has seen the recording begin.
  device->SetRecordState(RECORD_RUNNING, 1);
  EXPECT_EQ(device->IsRecording(1), 1);
  Raised begin;
  ASSERT_TRUE(WaitUntil([&] { return RaisedEvent(MSG_RECORD_BEGIN, 1001, &begin); }));
  EXPECT_EQ(begin.text, normal.toUtf8());

  // Runs beside the normal recording on the same channel with an event code of its own, so that
  // the two can be told apart.
  ASSERT_EQ(device->StartAlarmRecord(alarm, 30, 1), 1);
  EXPECT_EQ(device->IsAlarmRecording(1), 1);
  ASSERT_TRUE(WaitUntil([&] { return RaisedEvent(MSG_RECORD_BEGIN_ANOTHER, 1001); }));
  // Waits for enough data that the file holds several chunks, which the count below relies on.
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo(normal).size() > 20000; }));
  ASSERT_EQ(device->StopAlarmRecord(1), 1);
  EXPECT_EQ(device->IsAlarmRecording(1), 0);
  EXPECT_EQ(device->IsRecording(1), 1) << "the normal recording goes on";
  ASSERT_EQ(device->StopRecord(1), 1);
  EXPECT_EQ(device->IsRecording(1), 0);
  EXPECT_EQ(device->GetRecordConnectState(1), CONNECT_NONE);

  RecordFileReader reader;
  QString error;
  ASSERT_TRUE(reader.Open(normal, &error)) << error.toStdString();
  EXPECT_EQ(reader.FrameRate(), 25);
  EXPECT_EQ(reader.ResolutionCode(), 3) << "176x144: the sub stream";
  QByteArray frame, frames;
  bool key = false;
  int chunks = 0;
  // Next also returns false on an error, so the empty error text afterwards is what proves that
  // the file ended at a whole chunk.
  while (reader.Next(&frame, &key, &error)) {
    EXPECT_TRUE(key);
    EXPECT_EQ(QImage::fromData(frame, "JPEG").size(), QSize(176, 144)) << "chunk " << chunks;
    frames += frame;
    ++chunks;
  }
  EXPECT_TRUE(error.isEmpty()) << "whole chunks: " << error.toStdString();
  EXPECT_GE(chunks, 2);
  // On request the recording becomes a Motion-JPEG file that ordinary players open.
  const QString mjpeg = dir.filePath("export.mjpeg");
  EXPECT_EQ(ExportMotionJpeg(normal, mjpeg, &error), chunks);
  QFile exported(mjpeg);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  // The export is the frames one after another, without the recording's header or chunk data, so
  // it has to equal the bytes gathered above.
  EXPECT_EQ(exported.readAll(), frames);
  EXPECT_GT(QFileInfo(alarm).size(), RecordFile::kHeaderSize);

  EXPECT_EQ(device->StartRecord(dir.filePath("no/such/folder/x.264"), 60, 1), 0);
  CIDevice::SetRecordStreamMode(STREAM_MAIN);
}

namespace {

// The frame numbers of a recording, in file order.
std::vector<std::uint32_t> FramesOf(const QString& file) {
  std::vector<std::uint32_t> frames;
  RecordFileReader reader;
  QString error;
  QByteArray payload;
  bool key = false;
  int channel = 0;
  std::uint32_t frame = 0;
  if (reader.Open(file, &error))
    while (reader.Next(&payload, &key, &error))
      if (ReadFrameMark(payload, &channel, &frame))
        frames.push_back(frame);
  return frames;
}

} // namespace

// A file cut is a cut and a start; the frames that arrive between the two go to the next file,
// however long the system takes in between, so the files hold every frame once. A stop that no
// start follows gives the stream up once the hand-over time has passed. (An operator's stop keeps
// nothing: the recording tests of the main frame show it.)
TEST_F(AdapterDeviceTest, ACutHandsTheStreamToTheNextFileWithoutAGap) {
  auto device = Vorn();
  ASSERT_EQ(device->Login(1), 1);
  QTemporaryDir dir;
  const QString first = dir.filePath("first.asf"), second = dir.filePath("second.asf");
  const auto sent = [&] { return sim->Device(0)->Stats().videoFrames; };
  // Each file is cut once it holds frames (written unbuffered), not when the device has sent
  // them: a loaded machine may still have them on their way.
  ASSERT_EQ(device->StartRecord(first, 60, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return FramesOf(first).size() >= 5; }, 20000));
  ASSERT_EQ(device->CutRecord(1), 1);
  // Five more frames are sent while no file is open. They are the ones that would be missing if
  // the stream were not held between the cut and the next start.
  const std::uint64_t mark = sent();
  ASSERT_TRUE(WaitUntil([&] { return sent() >= mark + 5; }, 20000)) << "frames between the two";
  ASSERT_EQ(device->StartRecord(second, 60, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return FramesOf(second).size() >= 10; }, 20000));
  ASSERT_EQ(device->CutRecord(1), 1);

  const std::vector<std::uint32_t> a = FramesOf(first), b = FramesOf(second);
  ASSERT_GE(a.size(), 5u);
  ASSERT_GE(b.size(), 10u);
  // Joined in file order, the numbers must rise by exactly one. If the first file ends with frame
  // 7, the second has to begin with 8: a 9 would be a lost frame, another 7 a doubled one.
  std::vector<std::uint32_t> all = a;
  all.insert(all.end(), b.begin(), b.end());
  for (size_t i = 1; i < all.size(); ++i)
    ASSERT_EQ(all[i], all[i - 1] + 1)
        << "frame " << i << " of " << all.size() << " (" << a.size() << " in the first file)";

  // Nothing takes the held frames: after the hand-over time the stream goes.
  EXPECT_TRUE(WaitUntil(
      [&] {
        // The inner wait looks for a new frame within 500 ms, about twelve frame times at 25
        // frames a second. The outer one repeats this until such a span passes in silence, so the
        // hand-over time need not be known here.
        const std::uint64_t before = sent();
        return !WaitUntil([&] { return sent() > before; }, 500);
      },
      20000))
      << "the device still sends";
}
