#pragma once
// The main frame over one simulated device of four channels, with the session's timings shortened
// twentyfold and the login threads quick, and a record of the link messages the frame handled.
#include "FrameFixture.h"
#include "OwnDevices.h"

#include "adapters/DevsimDevice.h"
#include "device/DeviceCache.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/BaseTree.h"
#include "events/DeviceEventMessages.h"
#include "liveview/VideoMngDlg.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/SkinLayout.h"

#include <algorithm>

inline constexpr int kChannels = 4;

// The session's timings, a twentieth of the real ones: a drop of 3 s stands for one of 60 s.
inline DevsimOptions ShortTimings() {
  DevsimOptions options;
  options.keepAliveMs = Scaled(50);
  options.linkTimeoutMs = Scaled(250);
  options.reconnectIntervalMs = Scaled(100);
  options.reconnectAttempts = 5;
  options.connectTimeoutMs = Scaled(500);
  options.requestTimeoutMs = Scaled(1000);
  return options;
}

struct Seen {
  UINT message;
  unsigned long id;
  int state;       // of the first window after the message
  QString caption; // of the first window after the message
};

class DevsimFrameTest : public MainFrameTest {
protected:
  // The session's timings for the test's devices.
  virtual DevsimOptions Timings() const { return ShortTimings(); }

  void SetUp() override {
    DevsimDevice::SetSessionOptions(Timings());
    QString error;
    sim = StartOwnDevices(simDevices, kChannels, 10, &error);
    ASSERT_TRUE(sim) << error.toStdString();
    app.beforeFrame = [this] {
      TreeContext().UserLevel = kUserLevelAdministrator;
      TreeContext().UserRights = 0x7FFF;
      const int area = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                         {QString("Yard"), 0}));
      const qint64 dev = StoreOwnDevice(area, "Gatehouse", sim->Device(0)->Config(), kChannels);
      for (int ch = 1; ch <= kChannels; ++ch)
        ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType,TriggerID_md) "
                      "values(?,?,?,?,?)",
                      {dev, ch, QString("Cam %1").arg(ch), 0, ch});
      GetDeviceCache()->SetAutoLoginPeriods({30, 100, 10});
      if (beforeDevices)
        beforeDevices(dev);
    };
    Start(startAt);
    TDeviceCache::DeviceList found;
    GetDeviceCache()->RQueryDevice(QByteArray("Gatehouse"), found);
    ASSERT_FALSE(found.empty());
    device_ = dynamic_cast<CIDevice*>(found.front());
    ASSERT_TRUE(device_);
    app.frame->afterMessage = [this](UINT message, WPARAM wParam, LPARAM) {
      if (message == WM_CHANNEL_OPEN_OK)
        ++opened;
      if (message == WM_CHANNEL_OPEN_FAILED)
        ++refused;
      if (message < WM_DEVICE_LINK_OK || message > WM_DEVICE_LINK_FAILED)
        return;
      const CVideoPViewDlg* first = Window(0);
      seen.push_back(
          {message, static_cast<unsigned long>(wParam), first->State(), first->Caption()});
    };
  }
  void TearDown() override {
    if (app.frame)
      app.frame->afterMessage = nullptr;
    GetDeviceCache()->StopAutoLogin();
    MainFrameTest::TearDown();
    DevsimDevice::SetSessionOptions({});
  }

  CVideoPViewDlg* Window(int i) const { return app.frame->VideoGrid()->PreviewWnd(i); }
  int Image() const { return TBaseTree::GetItemImage(device_->GetTreeItem()); }
  // The channel's stream is open on a live link, as a recording's start asks: the play state
  // follows the call at once, and the login thread may open the stream after it.
  bool Sends(int number) const {
    return device_->IsPlaying(number) == 1 && device_->GetConnectState(number) == CONNECT_OK;
  }
  bool AllPlay() const {
    for (int i = 0; i < kChannels; ++i)
      if (!Window(i)->IsPlaying() || !device_->IsPlaying(i + 1))
        return false;
    return true;
  }
  // Online, and every channel playing in windows 0 to 3; the link messages so far forgotten.
  void PlayAll() {
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
    const int before = opened;
    for (int i = 0; i < kChannels; ++i)
      ASSERT_TRUE(Window(i)->OpenChannel(device_->GetSubChannel(i))) << i;
    // The play state follows the call at once; the login thread opens the streams after it.
    if (DevsimDevice::LiveViewOnLoginThread()) {
      ASSERT_TRUE(WaitUntil([&] { return opened - before >= kChannels; }, kWaitMs));
    }
    ASSERT_TRUE(WaitUntil([&] { return AllPlay(); }, kWaitMs));
    WaitUntil([] { return false; }, 200); // the windows' own link messages
    seen.clear();
  }
  std::vector<UINT> MessagesOf(unsigned long id) const {
    std::vector<UINT> out;
    for (const Seen& s : seen)
      if (s.id == id && (out.empty() || out.back() != s.message))
        out.push_back(s.message);
    return out;
  }

  std::unique_ptr<DeviceSimulator> sim;
  // Where the fake clock starts, and what a test adds to the database beside the device (its
  // DevID given) before the frame loads it.
  QDateTime startAt{QDate(2026, 1, 5), QTime(8, 0)};
  std::function<void(qint64 devId)> beforeDevices;
  int simDevices = 1; // the simulator's devices; the frame stores the first
  CIDevice* device_ = nullptr;
  std::vector<Seen> seen;
  int opened = 0;  // WM_CHANNEL_OPEN_OK handled
  int refused = 0; // WM_CHANNEL_OPEN_FAILED handled
};

// The same with the shipped skin: the tab strip's layout and the map's pin icons.
class ShippedSkinFrameTest : public DevsimFrameTest {
protected:
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR);
    DevsimFrameTest::SetUp();
  }
  void TearDown() override {
    DevsimFrameTest::TearDown();
    Skin::SetFolder(QString());
  }
};
