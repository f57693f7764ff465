// The device-management tree against simulated devices: login events turn its device icons
// online, remote configuration tells an unreachable device, a device without a setup of its own
// and a device whose family offers a window apart, and deleting a device whose channel plays
// closes its window, logs it out and removes its rows.
#include "BoxAnswers.h"
#include "DeviceSimulator.h"
#include "LoginFrame.h"
#include "TreeFixture.h"

#include "adapters/AdapterDevice.h"
#include "device/LoginThreads.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/ConfigTreeMenu.h"
#include "device/tree/TreeNodeOps.h"
#include "liveview/VideoMngDlg.h"
#include "support/WaitUntil.h"
#include "widgets/MyMenu.h"

#include <QElapsedTimer>

#include <QWidget>

#include <cstring>

namespace {

class Owner : public IConfigTreeOwner {
public:
  void ShowDevice(CIDevice*, BOOL) override {}
  void EnableDeviceForm(BOOL) override {}
  void SetAlarmLinkDevice(CDeviceBase*) override {}
  void MarkSearchResult(const QString&, int, int) override {}
  QWidget* ConfigControl() const override { return &control; }
  mutable QWidget control;
  int RunAreaDialog(AREA_DIALOG&) override { return IDCANCEL; }
};

} // namespace

class ConfigTreeDevsimTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig simConfig;
    simConfig.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(simConfig);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    area = AddArea("Depot");
    dockId = AddSimulated(DEVTYPE_VORN, "Dock", 100004, 2);
    domeId = AddSimulated(DEVTYPE_ONVIF, "Dome", 0x10D30003, 1);
    // Nothing listens there: the login finds the device unreachable.
    lostId = AddDevice(area, "Lost", DEVTYPE_VORN, "127.0.71.250", 1, 1);
    AddChannel(lostId, 1, "Gone");
    cache->SetAutoLoginPeriods({30, 50, 10});
    RecordLog();
  }
  void TearDown() override {
    config.reset();
    grid.reset();
    tree.reset();
    cache.reset(); // logs every device out before the simulator goes
    sim.reset();
    SetRemoteConfigServices({});
    DevsimDevice::SetSessionOptions({});
    TreeFixture::TearDown();
  }

  int AddSimulated(int type, const QString& name, std::uint32_t kind, int channels) {
    DeviceConfig device = DeviceConfig::ForType(std::uint32_t(type), sim->DeviceCount());
    device.dataPort = 0;
    device.httpPort = -1;
    device.channels = channels;
    device.configKind = kind;
    device.main = device.sub = {176, 144, 5};
    QString error;
    const int index = sim->AddDevice(device, &error);
    EXPECT_GE(index, 0) << error.toStdString();
    const DeviceConfig running = sim->Device(index)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,LoginPsw) "
        "values(?,?,?,?,?,?,?,?)",
        {area, name, running.address, running.dataPort, type, channels, running.user,
         running.password}));
    for (int i = 1; i <= channels; ++i)
      AddChannel(dev, i, QString("Bay %1").arg(i));
    return dev;
  }
  void ShowConfigTree() {
    MakeTree();
    config = std::make_unique<TConfigTree>();
    config->SetOwner(&owner);
    ASSERT_TRUE(config->CreateTree(1000, nullptr, TRUE));
    RegisterConfigTree(config.get());
  }
  // The tree, the device "Dock" logged in and an empty grid.
  void ShowDockOnlineWithGrid() {
    ASSERT_NO_FATAL_FAILURE(ShowConfigTree());
    CIDevice* dock = Device(dockId);
    RegisterMainWindow(frame.GetSafeHwnd());
    ASSERT_TRUE(WaitUntil([&] { return TBaseTree::GetItemImage(Node(dock)) == kImageDeviceOnline; },
                          kWaitMs));
    ShowGrid();
  }
  void ShowGrid() {
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->OnInitDialog();
    grid->resize(400, 300);
    grid->show();
    RegisterVideoMngDlg(grid.get());
  }
  CIDevice* Device(int devId) const {
    return dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(devId)));
  }
  QTreeWidgetItem* Node(const CDeviceBase* object) const {
    return config->FindItemByObject(nullptr, object);
  }
  void Remote(CIDevice* device) {
    target = device;
    config->setCurrentItem(Node(device));
    SendMessage(config->GetSafeHwnd(), WM_COMMAND, ID_CONFIG_REMOTE_CONFIG, 0);
    // The device's kind is asked on a worker: the window opens with its answer.
    WaitUntil([] { return !ServerKindQueriesPending(); }, kWaitMs);
  }
  // The SDK's server-configuration query over the session of the device being configured (the
  // simulated devices number their sessions each from 1, so a handle alone does not tell them
  // apart).
  int ServerConfig(long handle, DWORD command, void* buffer, DWORD length) {
    DevsimDevice* engine = target ? AdapterEngine(target) : nullptr;
    devsim::ConfigValues values;
    if (!engine || target->GetLoginHandle() != handle ||
        !engine->Session().GetConfig(0, {QString("0x%1").arg(command, 0, 16)}, &values) ||
        values.entries.isEmpty())
      return -1;
    const QByteArray& block = values.entries.front().second;
    std::memcpy(buffer, block.constData(), std::min<size_t>(length, size_t(block.size())));
    return 0;
  }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  Owner owner;
  std::unique_ptr<TConfigTree> config;
  std::unique_ptr<CVideoMngDlg> grid;
  CIDevice* target = nullptr;
  int area = 0, dockId = 0, domeId = 0, lostId = 0;
};

TEST_F(ConfigTreeDevsimTest, RemoteConfigurationAndDeletionOfLiveDevices) {
  ASSERT_NO_FATAL_FAILURE(ShowConfigTree());
  config->resize(260, 300);
  config->show();
  CIDevice* dock = Device(dockId);
  CIDevice* dome = Device(domeId);
  CIDevice* lost = Device(lostId);
  RegisterMainWindow(frame.GetSafeHwnd());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return TBaseTree::GetItemImage(Node(dock)) == kImageDeviceOnline &&
               TBaseTree::GetItemImage(Node(dome)) == kImageDeviceOnline &&
               lost->GetLastErrorMsg() == RETURN_UNREACHABLE;
      },
      kWaitMs));
  EXPECT_EQ(TBaseTree::GetItemImage(Node(lost)), kImageDeviceOffline);

  std::vector<REMOTE_CONFIG_REQUEST> opened;
  SetRemoteConfigServices({[this](long handle, DWORD command, void* buffer, DWORD length) {
                             return ServerConfig(handle, command, buffer, length);
                           },
                           [&opened](const REMOTE_CONFIG_REQUEST& request) {
                             opened.push_back(request);
                             return request.Host == RemoteConfigHost::DmsRemoteConfig ? 1 : 0;
                           }});
  BoxAnswers boxes;
  Remote(lost);
  EXPECT_EQ(boxes.Take(), QStringList{"Error: " + GetLanText(10697)}) << "unreachable";
  Remote(dock);
  EXPECT_EQ(boxes.Take(), QStringList{"Error: " + GetLanText(10697)})
      << "the system's own device: its adapter has no setup window yet";
  EXPECT_TRUE(opened.empty());
  Remote(dome);
  EXPECT_TRUE(boxes.Take().isEmpty());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Host, RemoteConfigHost::DmsRemoteConfig);
  EXPECT_EQ(opened[0].LoginHandle, dome->GetLoginHandle());
  EXPECT_NE(opened[0].LoginHandle, 0);
  EXPECT_EQ(opened[0].UserName, dome->GetUserNameW());

  // A playing channel of the deleted device leaves its window; the device leaves its session.
  ShowGrid();
  grid->OnOpenDevice(dock, 0);
  ASSERT_TRUE(WaitUntil([&] { return dock->IsPlaying(1) && dock->IsPlaying(2); }, kWaitMs));
  ASSERT_EQ(grid->PreviewWnd(0)->ShownChannel(), dock->GetSubChannel(0));
  ChooseFromMenu(config.get(), Node(dock), ID_CONFIG_DELETE_DEVICE);
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(10042)});
  EXPECT_EQ(grid->PreviewWnd(0)->ShownChannel(), nullptr);
  EXPECT_EQ(grid->PreviewWnd(1)->ShownChannel(), nullptr);
  EXPECT_EQ(dock->IsRemoved(), 1);
  EXPECT_TRUE(WaitUntil([&] { return dock->IsLogined() == 0; }, kWaitMs));
  EXPECT_EQ(QueryRecordCount("SELECT * FROM [DevMng] where DevID = ?", {dockId}), 0);
  EXPECT_EQ(QueryRecordCount("SELECT * FROM [ChannelMng] where DevID = ?", {dockId}), 0);
  EXPECT_EQ(Node(dock), nullptr);
  EXPECT_EQ(tree->FindItemByObject(nullptr, dock), nullptr);
  const QStringList configuration = log.filter(QRegularExpression("^1/"));
  EXPECT_EQ(configuration.size(), 1) << "the live view logs its link states apart";
  EXPECT_TRUE(configuration.value(0).startsWith("1/10003 Delete device\nDock ("));
  EXPECT_EQ(dome->IsRemoved(), 0);
}

// A window whose open the device refused keeps its channel; deleting the device empties it, for
// the removed object may be reused for another device.
TEST_F(ConfigTreeDevsimTest, DeletingADeviceEmptiesAWindowWhoseOpenWasRefused) {
  ASSERT_NO_FATAL_FAILURE(ShowDockOnlineWithGrid());
  CIDevice* dock = Device(dockId);

  sim->Device(0)->FailNext(SimOp::Stream, 1);
  CVideoPViewDlg* window = grid->PreviewWnd(0);
  ASSERT_TRUE(window->OpenChannel(dock->GetSubChannel(0)));
  ASSERT_TRUE(WaitUntil([&] { return !dock->IsPlaying(1); }, kWaitMs)) << "refused";
  ASSERT_EQ(window->ShownChannel(), dock->GetSubChannel(0));

  BoxAnswers boxes;
  ChooseFromMenu(config.get(), Node(dock), ID_CONFIG_DELETE_DEVICE);
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(10042)});
  EXPECT_EQ(dock->IsRemoved(), 1);
  EXPECT_EQ(window->ShownChannel(), nullptr);
}

// An edit or a delete runs on the user-interface thread while the device's login thread may be
// inside a login that a silent device stalls: neither may wait for it.
TEST_F(ConfigTreeDevsimTest, EditingOrDeletingADeviceWhoseLoginStallsReturnsAtOnce) {
  DevsimOptions options;
  options.connectTimeoutMs = 1000;
  options.requestTimeoutMs = Scaled(10000); // the stalled login's length, ten times the bound
  DevsimDevice::SetSessionOptions(options);
  sim->Device(0)->Stall(0);
  sim->Device(1)->Stall(0);
  ASSERT_NO_FATAL_FAILURE(ShowConfigTree());
  CIDevice* dock = Device(dockId);
  CIDevice* dome = Device(domeId);
  RegisterMainWindow(frame.GetSafeHwnd());
  ASSERT_TRUE(WaitUntil(
      [&] { return sim->Device(0)->Stats().links == 1 && sim->Device(1)->Stats().links == 1; },
      kWaitMs))
      << "both logins wait for their silent devices";

  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(
      ExecuteSql("update DevMng set ServerName = ? where DevID = ?", {"Dock East", dockId}));
  RefreshDeviceNode(dock);
  EXPECT_EQ(dock->GetTreeItem()->text(0), "Dock East");
  EXPECT_EQ(dock->GetLastErrorMsg(), RETURN_OK) << "the edit returned before the login ended";

  BoxAnswers boxes;
  ChooseFromMenu(config.get(), Node(dome), ID_CONFIG_DELETE_DEVICE);
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(10042)});
  EXPECT_EQ(dome->IsRemoved(), 1);
  EXPECT_EQ(dome->GetLastErrorMsg(), RETURN_OK) << "the delete returned before the login ended";
  EXPECT_LT(clock.elapsed(), options.requestTimeoutMs / 10) << "well under the stall";
  EXPECT_EQ(QueryRecordCount("SELECT * FROM [DevMng] where DevID = ?", {domeId}), 0);

  // The devices answer again: the edited one logs in, the deleted one is let go of.
  sim->Device(0)->Restore();
  sim->Device(1)->Restore();
  ASSERT_TRUE(WaitUntil(
      [&] { return TBaseTree::GetItemImage(dock->GetTreeItem()) == kImageDeviceOnline; }, kWaitMs));
  ASSERT_TRUE(WaitUntil(
      [&] { return sim->Device(1)->Stats().links == 0 && dome->GetLoginHandle() == 0; }, kWaitMs))
      << "the deleted device was disconnected after its login";
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(dome->IsLogined(), 0);
  EXPECT_EQ(sim->Device(1)->Stats().links, 0);
  cache->StopAutoLogin();
  EXPECT_EQ(cache->LoginThreadCount(), 0);
}

// A device that holds its stream answers while its channels play: closing its session waits on
// it. The delete hands that to the device's login thread and returns at once, the user interface
// goes on answering, and the device is let go of once its link ends. The login thread is kept out
// of its passes (no main window), as an idle one at the moment of the delete.
TEST_F(ConfigTreeDevsimTest, DeletingADeviceThatHoldsItsStreamAnswersReturnsAtOnce) {
  DevsimOptions options;
  options.requestTimeoutMs = Scaled(10000); // the held close's length, many times a delete's
  DevsimDevice::SetSessionOptions(options);
  ASSERT_NO_FATAL_FAILURE(ShowDockOnlineWithGrid());
  CIDevice* dock = Device(dockId);
  grid->OnOpenDevice(dock, 0);
  DevsimDevice* engine = AdapterEngine(dock);
  ASSERT_TRUE(WaitUntil([&] { return engine->IsLiveOpen(1) && engine->IsLiveOpen(2); }, kWaitMs))
      << "both streams open on the device";
  RegisterMainWindow(HWND());
  sim->Device(0)->HoldReplies(SimOp::Stream);

  BoxAnswers boxes;
  ChooseFromMenu(config.get(), Node(dock), ID_CONFIG_DELETE_DEVICE);
  EXPECT_EQ(boxes.Take(), QStringList{"Prompt: " + GetLanText(10042)});
  EXPECT_EQ(dock->IsRemoved(), 1);
  EXPECT_EQ(dock->IsLogined(), 1) << "the delete returned while the device held its answers";
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  EXPECT_SOON(ticked);
  EXPECT_EQ(dock->IsLogined(), 1) << "the device still holds its answers";
  EXPECT_EQ(grid->PreviewWnd(0)->ShownChannel(), nullptr);
  EXPECT_EQ(grid->PreviewWnd(1)->ShownChannel(), nullptr);
  EXPECT_EQ(QueryRecordCount("SELECT * FROM [DevMng] where DevID = ?", {dockId}), 0);
  EXPECT_EQ(Node(dock), nullptr);

  // The link ends: the held closes fail and the session is closed.
  sim->Device(0)->DropLinks(0);
  ASSERT_TRUE(
      WaitUntil([&] { return dock->GetLoginHandle() == 0 && dock->IsLogined() == 0; }, kWaitMs));
  sim->Device(0)->Restore();
  RegisterMainWindow(frame.GetSafeHwnd());
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(dock->IsLogined(), 0) << "a deleted device never logs in again";
  EXPECT_EQ(sim->Device(0)->Stats().links, 0);
}
