/*
 * Brings up a whole live chain for a test: simulated camera, database rows, device cache, tree,
 * login and at last a grid with a playing window for each channel. Each stage of SetUp reads what
 * the one before left: the rows carry the address and port of the running simulator, and the grid
 * opens the camera only once it is logged in. TearDown lets go in the reverse order, users before
 * what they use.
 */
#pragma once
// One simulated camera "Cam" of a few channels ("View n"), logged in, and a video grid of the
// test's own that shows every channel from window 0 on.
#include "DeviceSimulator.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "device/DeviceTreeMessages.h"
#include "liveview/VideoMngDlg.h"
#include "support/WaitUntil.h"

class CameraGridFixture : public TreeFixture {
protected:
  // windows must be no less than channels, as SetUp polls windows 0 to channels - 1.
  CameraGridFixture(int channels, int windows) : channels_(channels), windows_(windows) {}

  void SetUp() override {
    TreeFixture::SetUp();
    sim = std::make_unique<DeviceSimulator>(SimulatorConfig{});
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, 0);
    device.dataPort = 0;
    device.httpPort = -1;
    device.channels = channels_;
    device.main = {320, 240, 10};
    device.sub = {176, 144, 10};
    const int index = sim->AddDevice(device, &error);
    ASSERT_GE(index, 0) << error.toStdString();
    // The port was given as 0 above, so the row needs the running device's own settings, not those
    // asked for.
    const DeviceConfig running = sim->Device(index)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
        "LoginPsw) values(?,?,?,?,?,?,?,?)",
        {AddArea("Yard"), QString("Cam"), running.address, running.dataPort, DEVTYPE_VORN,
         channels_, running.user, running.password}));
    for (int ch = 1; ch <= channels_; ++ch)
      AddChannel(dev, ch, QString("View %1").arg(ch));
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    ASSERT_TRUE(WaitUntil([&] { return Cam() && Cam()->IsLogined(); }, kLongWaitMs));
    BeforeGrid();
    grid = std::make_unique<CVideoMngDlg>(windows_);
    grid->OnInitDialog();
    grid->resize(640, 480);
    grid->show();
    RegisterVideoMngDlg(grid.get());
    SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(Cam()), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (int i = 0; i < channels_; ++i)
            if (!grid->PreviewWnd(i)->IsPlaying())
              return false;
          return true;
        },
        kLongWaitMs));
  }
  // Also runs after an ASSERT in SetUp has failed, when some members are still null; reset()
  // accepts that.
  void TearDown() override {
    grid.reset();
    tree.reset();
    cache.reset(); // logs the camera out before the simulator goes
    sim.reset();
    TreeFixture::TearDown();
  }
  // What a test sets before the grid starts (its listener reads the settings then).
  virtual void BeforeGrid() {}

  // Looks the camera up by name at each call, so SetUp can poll it; null while the cache finds
  // none or the first match is no CIDevice.
  CIDevice* Cam() {
    TDeviceCache::DeviceList found;
    cache->RQueryDevice(QByteArray("Cam"), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  std::unique_ptr<CVideoMngDlg> grid;

private:
  int channels_;
  int windows_;
};
