// The main frame against simulated devices: the login threads' results turn devices online and
// offline in the device tree, a channel open's result reaches the window showing the channel, and
// bytes on the serial port reach the simulated camera of the selected window.
#include "FrameFixture.h"
#include "OwnDevices.h"
#include "devadmin/DeviceVtdu.h"

#include "device/DeviceCache.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/BaseTree.h"
#include "device/tree/RemoteConfig.h"
#include "device/tree/TreeNodeOps.h"
#include "liveview/VideoMngDlg.h"
#include "shell/AppWizardHost.h"
#include "shell/QelDvrClientApp.h"
#include "support/Invariants.h"
#include "support/PtyPair.h"
#include "support/WaitUntil.h"
#include "users/SerialService.h"

#include <QApplication>
#include <QTimer>

#include <cstring>

namespace {

class MainFrameDevsimTest : public MainFrameTest {
protected:
  void SetUp() override {
    QString error;
    sim = StartOwnDevices(2, 1, 5, &error);
    ASSERT_TRUE(sim) << error.toStdString();
    sim->Device(1)->SetLoginRefused(true);
    // The devices are added once the database stands, before the frame loads its tree.
    app.beforeFrame = [this] {
      // An administrator: the tree shows every area, the windows play.
      TreeContext().UserLevel = kUserLevelAdministrator;
      TreeContext().UserRights = 0x7FFF;
      const int area = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                         {QString("Depot"), 0}));
      for (int i = 0; i < 2; ++i) {
        const qint64 dev =
            StoreOwnDevice(area, QString("Dock %1").arg(i + 1), sim->Device(i)->Config(), 1);
        ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                      {dev, 1, QString("Bay"), 0});
      }
      GetDeviceCache()->SetAutoLoginPeriods({30, 50, 10});
    };
    Start();
    docks[0] = Dock(0);
    docks[1] = Dock(1);
    ASSERT_TRUE(docks[0] && docks[1] && docks[0]->GetTreeItem());
  }
  void TearDown() override {
    GetDeviceCache()->StopAutoLogin();
    MainFrameTest::TearDown();
  }

  static CIDevice* Dock(int index) {
    TDeviceCache::DeviceList found;
    GetDeviceCache()->RQueryDevice(QString("Dock %1").arg(index + 1).toUtf8(), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }
  static int Image(CIDevice* device) { return TBaseTree::GetItemImage(device->GetTreeItem()); }
  void Send(UINT message, CIDevice* device, long channel = 0) {
    SendMessage(app.frame->GetSafeHwnd(), message, WPARAM(channel),
                reinterpret_cast<LPARAM>(device));
  }

  std::unique_ptr<DeviceSimulator> sim;
  CIDevice* docks[2] = {};
};

} // namespace

TEST_F(MainFrameDevsimTest, AcceptingDevicesTurnOnlineAndRefusingOnesStayOffline) {
  ASSERT_TRUE(WaitUntil([&] { return Image(docks[0]) == kImageDeviceOnline; }, kWaitMs));
  EXPECT_EQ(docks[0]->IsDevOnLine(), 1);
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Image(docks[1]), kImageDeviceOffline);
}

// A login result for a device whose channels cannot be walked changes nothing.
TEST_F(MainFrameDevsimTest, ALoginOfADeviceWithUnusableChannelsChangesNothing) {
  GetDeviceCache()->StopAutoLogin();
  CIDevice* dock = docks[1];
  dock->SetChannelCount(40);
  Send(WM_DEVICE_LOGIN_OK, dock);
  EXPECT_EQ(Image(dock), kImageDeviceOffline) << "40 channels";
  dock->SetChannelCount(1);
  CIDevice* channel = dock->GetSubChannel(0);
  ASSERT_TRUE(channel);
  channel->SetDevType(DEVTYPE_VORN);
  Send(WM_DEVICE_LOGIN_OK, dock);
  EXPECT_EQ(Image(dock), kImageDeviceOffline) << "a sub-channel that is no channel";
  channel->SetDevType(DEVTYPE_CHANNEL);
  Send(WM_DEVICE_LOGIN_OK, dock);
  EXPECT_EQ(Image(dock), kImageDeviceOnline);
}

// Connected, the window plays the channel; refused, the stream stops and the window keeps the
// channel without playing it.
TEST_F(MainFrameDevsimTest, ChannelOpenResultsReachTheWindowOfTheChannel) {
  ExpectKnownFault(Invariant::NoticeOncePerCause,
                   "a refusal, a reconnect and a refusal again the test makes at one instant",
                   "^\"Video connection lost ");
  CIDevice* dock = docks[0];
  ASSERT_TRUE(WaitUntil([&] { return Image(dock) == kImageDeviceOnline; }, kWaitMs));
  CIDevice* channel = dock->GetSubChannel(0);
  CVideoPViewDlg* window = app.frame->VideoGrid()->PreviewWnd(2);
  ASSERT_TRUE(window->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return window->IsPlaying(); }, kWaitMs))
      << "the open is the login thread's, and its result comes by message";
  EXPECT_EQ(channel->GetWndIndex(), 2);

  Send(WM_CHANNEL_OPEN_FAILED, dock);
  EXPECT_FALSE(window->IsPlaying());
  EXPECT_EQ(window->ShownChannel(), channel);
  // The device's own opening of its video may show the channel in another window too: that
  // window, still playing, keeps hearing of the channel.
  const int index = channel->GetWndIndex();
  EXPECT_NE(index, 2);
  if (index != -1) {
    const CVideoPViewDlg* other = app.frame->VideoGrid()->PreviewWnd(index);
    EXPECT_TRUE(other->ShownChannel() == channel && other->IsPlaying());
  }
  EXPECT_EQ(dock->IsPlaying(1), 0);

  channel->SetWndIndex(2); // as a new open of the window leaves it
  Send(WM_CHANNEL_OPEN_OK, dock);
  EXPECT_TRUE(window->IsPlaying());
  EXPECT_EQ(channel->GetWndIndex(), 2);

  // A result that names another channel leaves this one's window alone.
  Send(WM_CHANNEL_OPEN_FAILED, dock, 2);
  EXPECT_TRUE(window->IsPlaying());
  Send(WM_CHANNEL_OPEN_FAILED, dock, 1);
  EXPECT_FALSE(window->IsPlaying());
}

// A window closed while its open still waits on a silent device leaves no stream open behind it.
TEST_F(MainFrameDevsimTest, AWindowClosedWhileItsOpenWaitsLeavesNoStreamBehind) {
  CIDevice* dock = docks[0];
  ASSERT_TRUE(WaitUntil([&] { return Image(dock) == kImageDeviceOnline; }, kWaitMs));
  CIDevice* channel = dock->GetSubChannel(0);
  CVideoMngDlg* grid = app.frame->VideoGrid();
  unsigned long type = 1;
  void* info = &type;
  const auto settled = [&] {
    dock->GetWorkInfomation(type, info);
    return type == 0 && dock->GetConnectState(1) != CONNECT_OK && dock->IsPlaying(1) == 0;
  };
  // The grid opens the device once it is online ("DefaultOpenVideo"): closed first.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const int index = channel->GetWndIndex();
        return index >= 0 && grid->PreviewWnd(index)->IsPlaying();
      },
      kWaitMs));
  ASSERT_TRUE(grid->PreviewWnd(channel->GetWndIndex())->CloseShownChannel());
  ASSERT_TRUE(WaitUntil(settled, kWaitMs));

  CVideoPViewDlg* window = grid->PreviewWnd(2);
  sim->Device(0)->Stall(800);
  ASSERT_TRUE(window->OpenChannel(channel));
  EXPECT_FALSE(window->IsPlaying()) << "still waiting";
  ASSERT_TRUE(window->CloseShownChannel());
  EXPECT_EQ(window->ShownChannel(), nullptr);
  ASSERT_TRUE(WaitUntil(settled, kWaitMs));
  WaitUntil([] { return false; }, 300);
  EXPECT_NE(dock->GetConnectState(1), CONNECT_OK);
  EXPECT_FALSE(window->IsPlaying());
}

// A device that logs in while the setup wizard is open opens its video ("DefaultOpenVideo") once
// the wizard closes, however it closes; one the wizard already opened stays open.
TEST_F(MainFrameDevsimTest, ADeviceLoggedInDuringTheWizardOpensItsVideoWhenItCloses) {
  CIDevice* dock = docks[0];
  CIDevice* channel = dock->GetSubChannel(0);
  CVideoMngDlg* grid = app.frame->VideoGrid();
  const auto playing = [&] {
    const int index = channel->GetWndIndex();
    return index >= 0 && grid->PreviewWnd(index)->IsPlaying();
  };
  ASSERT_TRUE(WaitUntil(playing, kWaitMs));
  ASSERT_TRUE(grid->PreviewWnd(channel->GetWndIndex())->CloseShownChannel());
  ASSERT_EQ(WindowKeeping(channel), nullptr);

  CAppWizardHost host;
  host.SetWizardFlag(1);
  Send(WM_DEVICE_LOGIN_OK, dock);
  EXPECT_EQ(WindowKeeping(channel), nullptr) << "nothing opens while the wizard is open";
  host.SetWizardFlag(0);
  ASSERT_TRUE(WaitUntil(playing, kWaitMs)) << "the wizard closed: the video opens";

  IPreviewWnd* window = WindowKeeping(channel);
  host.SetWizardFlag(1);
  Send(WM_DEVICE_LOGIN_OK, dock);
  host.SetWizardFlag(0);
  EXPECT_EQ(WindowKeeping(channel), window) << "already open: left open";
  EXPECT_TRUE(WaitUntil(playing, kWaitMs));
}

// A device that logs in again after a lost link plays on in the window it had, and the selected
// window stays the selected one.
TEST_F(MainFrameDevsimTest, AReconnectKeepsTheWindowAndTheSelection) {
  CIDevice* dock = docks[0];
  CIDevice* channel = dock->GetSubChannel(0);
  CVideoMngDlg* grid = app.frame->VideoGrid();
  // Linked, not only playing: the link's report moves the selection on, and one that came late
  // would move it after the operator's choice below.
  const auto playing = [&] {
    const int index = channel->GetWndIndex();
    return index >= 0 && grid->PreviewWnd(index)->IsPlaying() &&
           grid->PreviewWnd(index)->State() == 2;
  };
  ASSERT_TRUE(WaitUntil(playing, kWaitMs));
  IPreviewWnd* window = WindowKeeping(channel);
  const int selected = channel->GetWndIndex() == 3 ? 2 : 3;
  grid->SelectWindow(selected);
  Send(WM_DEVICE_LOGIN_OK, dock);
  ASSERT_TRUE(WaitUntil(playing, kWaitMs));
  EXPECT_EQ(WindowKeeping(channel), window);
  EXPECT_EQ(grid->SelectedWindow(), selected);
  EXPECT_EQ(grid->PreviewWnd(selected)->ShownChannel(), nullptr);
}

// The program's remote-configuration services are the device SDK's: the kind query reaches a
// logged-in device and reads its kind word.
TEST_F(MainFrameDevsimTest, TheRemoteConfigurationKindQueryReachesTheDevice) {
  CIDevice* dock = docks[0];
  ASSERT_TRUE(WaitUntil([&] { return Image(dock) == kImageDeviceOnline; }, kWaitMs));
  SERVER_KIND_BLOCK block = NewServerKindBlock();
  ASSERT_EQ(QueryServerKind(dock->GetLoginHandle(), &block), 0);
  std::uint32_t kind = 0;
  std::memcpy(&kind, block.data() + 148, sizeof kind);
  EXPECT_EQ(kind, sim->Device(0)->Config().configKind);
  EXPECT_EQ(ServerKindHost(0, block), RemoteConfigHost::DeviceSetup);
}

// The frame's own serial service, a pseudo-terminal as its port: a burst typed on the line arrives
// whole at the simulated camera's channel shown in the selected window, in pieces of at most 256
// bytes.
TEST_F(MainFrameDevsimTest, SerialBytesReachTheSimulatedCameraOfTheSelectedWindow) {
  CIDevice* dock = docks[0];
  ASSERT_TRUE(WaitUntil([&] { return Image(dock) == kImageDeviceOnline; }, kWaitMs));
  CVideoMngDlg* grid = app.frame->VideoGrid();
  ASSERT_TRUE(grid->PreviewWnd(2)->OpenChannel(dock->GetSubChannel(0)));
  ASSERT_TRUE(WaitUntil([&] { return grid->PreviewWnd(2)->IsPlaying(); }, kWaitMs));
  PtyPair pty;
  ASSERT_TRUE(pty.ok);
  ASSERT_TRUE(SerialService());
  ASSERT_TRUE(SerialService()->Open(pty.path, SerialLine{115200}))
      << SerialService()->LastError().toStdString();
  QByteArray burst;
  for (int i = 0; i < 700; ++i)
    burst += char(i % 251);
  SimDevice& camera = *sim->Device(0);
  // The stream's link report follows the open and moves the selection on, as a window whose
  // picture starts does; bytes that came while the empty window was selected went nowhere and
  // are written again.
  for (int attempt = 0; attempt < 3 && camera.SerialPieces(1).isEmpty(); ++attempt) {
    WaitUntil([&] { return grid->SelectedWindow() == 3; }, kWaitMs / 4);
    grid->SelectWindow(2);
    pty.Write(burst);
    WaitUntil([&] { return camera.SerialPieces(1).join().size() >= burst.size(); }, kWaitMs / 4);
  }
  const QList<QByteArray> pieces = camera.SerialPieces(1);
  EXPECT_EQ(pieces.join(), burst);
  EXPECT_GE(pieces.size(), 3);
  for (const QByteArray& piece : pieces)
    EXPECT_LE(piece.size(), kSerialPieceBytes);
  SerialService()->Close();
}

// A device moved to another transfer server has its open windows restarted on the new route;
// windows of other devices are left alone.
TEST_F(MainFrameDevsimTest, ADeviceMovedToAnotherServerHasItsWindowsRestarted) {
  CIDevice* dock = docks[0];
  ASSERT_TRUE(WaitUntil([&] { return Image(dock) == kImageDeviceOnline; }, kWaitMs));
  CVideoPViewDlg* window = app.frame->VideoGrid()->PreviewWnd(1);
  ASSERT_TRUE(window->OpenChannel(dock->GetSubChannel(0)));
  ASSERT_TRUE(WaitUntil([&] { return window->IsPlaying(); }, kWaitMs));
  // A restart closes the channel, which leaves the window's digital zoom.
  window->SetZoomLevel(3);
  ChangeDeviceVtdu(dock->GetDevID(), dock->GetVtduID());
  EXPECT_EQ(window->ZoomLevel(), 3) << "the same server: nothing restarts";
  ChangeDeviceVtdu(docks[1]->GetDevID(), docks[1]->GetVtduID() + 1);
  EXPECT_EQ(window->ZoomLevel(), 3) << "another device";
  const UINT server = dock->GetVtduID() + 1;
  ChangeDeviceVtdu(dock->GetDevID(), server);
  EXPECT_EQ(dock->GetVtduID(), server);
  EXPECT_EQ(window->ZoomLevel(), 0);
  EXPECT_EQ(window->ShownChannel(), dock->GetSubChannel(0));
  EXPECT_TRUE(WaitUntil([&] { return window->IsPlaying(); }, kWaitMs));
}

// The preview menu's command and the F5 key reach the configuration window of the device whose
// channel the selected window plays; an empty or idle window opens nothing.
TEST_F(MainFrameDevsimTest, TheSelectedWindowsDeviceGetsItsConfigurationWindow) {
  CIDevice* dock = docks[0];
  ASSERT_TRUE(WaitUntil([&] { return Image(dock) == kImageDeviceOnline; }, kWaitMs));
  app.frame->VideoGrid()->SelectWindow(1);
  EXPECT_EQ(app.frame->RemoteConfigOfSelectedWindow(true), 0) << "an empty window";
  CVideoPViewDlg* window = app.frame->VideoGrid()->PreviewWnd(1);
  ASSERT_TRUE(window->OpenChannel(dock->GetSubChannel(0)));
  app.frame->VideoGrid()->SelectWindow(1);
  ASSERT_EQ(GetSelectedPreviewWnd(), window);
  // Taken for a recorder, the device opens the recorders' window, which is closed as it comes up.
  GetDeviceCache()->StopAutoLogin(); // its supervisor reads the types
  dock->SetDevType(DEVTYPE_DVR);
  QStringList seen;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&seen] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      seen << modal->objectName();
      modal->close();
    }
  });
  closer.start();
  EXPECT_EQ(app.frame->RemoteConfigOfSelectedWindow(true), 1);
  app.frame->VideoGrid()->SelectWindow(1); // the focus came back to another window
  EXPECT_EQ(app.frame->RemoteConfigOfSelectedWindow(false), 1);
  dock->SetDevType(DEVTYPE_VORN);
  EXPECT_EQ(seen, QStringList({"CDlgDVRConfig", "CDlgDVRConfig"}));
}
