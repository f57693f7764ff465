// The configuration host against a simulated device of the system's own family: the module's
// settings travel through the host's pass-through to the device and back, a firmware upload shows
// its progress to the end and closes the host, and a missing firmware file is refused.
#include "adapters/FamilySimulator.h"
#include "devadmin/ConfigModule.h"
#include "devadmin/DMSRemoteCfgDlg.h"
#include "devadmin/RemoteConfigHosts.h"
#include "devadmin/Remotecfgctrl1.h"
#include "devadmin/TsConfig.h"
#include "devadmin/UpgradeProgressDlg.h"
#include "foundation/LanTable.h"
#include "support/LookCheck.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "widgets/SkinTheme.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

class TsConfigTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    ApplySkinTheme();
  }
  void Open(CTsConfig& host) {
    const DeviceConfig c = sim.Config(64);
    host.SetDeviceInfo(c.address, c.dataPort, c.user, c.password);
    host.OnInitDialog();
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(WaitUntil([&host] { return !host.LoggingIn(); }, kWaitMs));
  }

  // A login of the device's own, as the device tree holds it; 0 when refused.
  long SdkLogin() {
    const DeviceConfig c = sim.Config(64);
    long handle = 0;
    ZELK_OpenServer(c.address.toUtf8().constData(), c.dataPort, c.user.toUtf8().constData(),
                    c.password.toUtf8().constData(), &handle);
    return handle;
  }

  TempHome home;
  FamilySimulator sim;
};

} // namespace

TEST_F(TsConfigTest, AValueWrittenInTheModuleReachesTheDevice) {
  {
    CTsConfig host;
    Open(host);
    ASSERT_NE(host.LoginHandle(), 0);
    EXPECT_EQ(host.windowTitle(), GetLanText(10629));
    EXPECT_TRUE(host.Module()->LanguageFile().endsWith("Language/English.lang"));
    EXPECT_TRUE(host.Module()->LanguageFile().startsWith(home.dir()));
    host.Module()->NameEdit()->setText("Gate 7");
    EXPECT_EQ(host.Module()->Apply(), 0);
    const QStringList faults = look::Faults(&host, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    host.grab().save(QDir::tempPath() + "/TsConfig.png");
    host.close();
  }
  // A new login reads it back from the device.
  CTsConfig again;
  Open(again);
  EXPECT_EQ(again.Module()->NameEdit()->text(), "Gate 7");
}

// The host logs in on a worker: while the device holds its login answer the window is open with
// the module waiting and the user interface goes on; when the login gives up the module is empty.
// A host closed while it logs in is left alone, and a login taken after it closed is logged out.
TEST_F(TsConfigTest, TheHostWaitsForAHeldLoginOffTheUserInterface) {
  SimDevice& device = sim.Device(64);
  device.HoldReplies(SimOp::Login);
  const DeviceConfig c = sim.Config(64);
  auto host = std::make_unique<CTsConfig>();
  host->SetDeviceInfo(c.address, c.dataPort, c.user, c.password);
  host->OnInitDialog();
  EXPECT_TRUE(host->LoggingIn());
  EXPECT_FALSE(host->Module()->isEnabled()) << "the module waits with the login";
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  EXPECT_SOON(ticked);
  EXPECT_TRUE(host->LoggingIn()) << "the device still holds the login";
  ASSERT_TRUE(WaitUntil([&] { return !host->LoggingIn(); }, kWaitMs));
  EXPECT_EQ(host->LoginHandle(), 0);
  EXPECT_TRUE(host->Module()->isEnabled());
  EXPECT_EQ(host->Module()->NameEdit()->text(), QString());
  host.reset();

  device.Restore();
  const std::uint64_t logins = device.Stats().logins;
  for (bool destroyed : {false, true}) {
    auto gone = std::make_unique<CTsConfig>();
    gone->SetDeviceInfo(c.address, c.dataPort, c.user, c.password);
    gone->OnInitDialog();
    if (destroyed)
      gone.reset();
    else
      gone->close();
  }
  EXPECT_SOON(device.Stats().logins >= logins + 2);
  EXPECT_SOON(device.Stats().links == 0) << "the late logins were logged out";
}

TEST_F(TsConfigTest, AFirmwareUploadShowsItsProgressToTheEndAndClosesTheHost) {
  CTsConfig host;
  Open(host);
  host.Module()->FirmwareEdit()->setText(home.path("missing.bin"));
  EXPECT_EQ(host.Module()->Upgrade(), CTsConfig::kFileCannotOpen);
  EXPECT_FALSE(host.Progress()->isVisible());
  // A path the device could not be given whole is refused, though the file is there.
  const QString deep = home.path(QString(120, 'd') + "/" + QString(120, 'e'));
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString tooLong = deep + "/" + QString(40, 'f') + ".bin";
  ASSERT_GT(tooLong.toUtf8().size(), 259);
  {
    QFile file(tooLong);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'f'));
  }
  host.Module()->FirmwareEdit()->setText(tooLong);
  EXPECT_EQ(host.Module()->Upgrade(), CTsConfig::kFileCannotOpen);
  EXPECT_FALSE(host.Progress()->isVisible());

  const QString firmware = home.path("V2.1.0.bin");
  {
    QFile file(firmware);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'f'));
  }
  host.Module()->FirmwareEdit()->setText(firmware);
  ASSERT_EQ(host.Module()->Upgrade(), 0);
  EXPECT_TRUE(host.Progress()->isVisible());
  EXPECT_EQ(host.Progress()->windowTitle(), GetLanText(11296));
  EXPECT_EQ(host.Progress()->Status()->text(), GetLanText(11297));
  const QStringList faults = look::Faults(host.Progress(), QRect(0, 0, 1920, 1080));
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  host.Progress()->grab().save(QDir::tempPath() + "/UpgradeProgress.png");
  std::set<int> seen{host.Progress()->Bar()->value()};
  QObject::connect(host.Progress()->Bar(), &QProgressBar::valueChanged,
                   [&](int value) { seen.insert(value); });
  ASSERT_TRUE(WaitUntil([&] { return !host.isVisible(); }, kLongWaitMs));
  EXPECT_FALSE(host.Progress()->isVisible());
  EXPECT_EQ(host.Progress()->Bar()->value(), 100);
  EXPECT_EQ(host.Progress()->Percent()->text(), "100%");
  EXPECT_GE(seen.size(), 3u) << "steps between 0 and 100 were shown";
  EXPECT_TRUE(
      WaitUntil([&] { return sim.Device(64).Info().firmware == "V2.1.0.bin"; }, kLongWaitMs));
  EXPECT_EQ(host.LoginHandle(), 0) << "closing the host ended its connection";
}

TEST_F(TsConfigTest, ProgressMessagesMoveTheBarAndTheEndMessagesCloseTheHost) {
  CTsConfig host;
  Open(host);
  host.Progress()->show();
  host.WindowProc(WM_UPGRADE_PROGRESS, 99, 0);
  EXPECT_EQ(host.Progress()->Bar()->value(), 99);
  EXPECT_EQ(host.Progress()->Percent()->text(), "99%");
  EXPECT_TRUE(host.isVisible());
  // The device's word that it is done, from the library's thread.
  ZELK_MESSAGE closed;
  closed.code = ZELK_MSG_UPGRADE_CLOSED;
  std::thread([&] {
    CTsConfig::OnDeviceMessage(0, &closed, reinterpret_cast<void*>(host.GetSafeHwnd().value()));
  }).join();
  ASSERT_TRUE(WaitUntil([&] { return !host.isVisible(); }, kLongWaitMs));

  CTsConfig other;
  Open(other);
  other.Progress()->show();
  other.WindowProc(WM_UPGRADE_PROGRESS, 100, 0);
  EXPECT_FALSE(other.Progress()->isVisible());
  EXPECT_FALSE(other.isVisible());
}

TEST(ConfigModuleLanguage, EveryLanguageHasItsFile) {
  const char* files[] = {"SimpChinese.lang", "English.lang", "Portugal.lang", "Russian.lang",
                         "English.lang"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ConfigModuleLanguageFile("/p/", i), QString("/p/Language/") + files[i]) << i;
    EXPECT_EQ(ConfigModuleLanguageFile("/p", i), QString("/p/Language/") + files[i]) << i;
  }
}

TEST_F(TsConfigTest, TheSdkWindowWorksOnTheDevicesOwnLogin) {
  const DeviceConfig c = sim.Config(64);
  const long handle = SdkLogin();
  ASSERT_NE(handle, 0);
  REMOTE_CONFIG_REQUEST request;
  request.Host = RemoteConfigHost::DmsRemoteConfig;
  request.LoginHandle = handle;
  request.UserName = c.user;
  request.Password = c.password;
  {
    CDMSRemoteCfgDlg host;
    host.SetDeviceInfo(handle, c.user, c.password, 1);
    host.OnInitDialog();
    host.show();
    ZELK_SERVER_INFO info;
    ASSERT_EQ(ZELK_GetServerInfo(handle, &info), 0);
    EXPECT_SOON(host.windowTitle() == QString("%1(%2)").arg(info.name).arg(info.number));
    CRemotecfgctrl1* control = host.Control();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Calls(), QStringList({"2 0", QString("1 %1 %2 3").arg(handle).arg(c.user)}))
        << "English, then the login with the further value plus 2";
    // A changed name keeps the window open, by its close box and by a close.
    EXPECT_SOON(!control->Busy());
    control->NameEdit()->selectAll();
    QTest::keyClicks(control->NameEdit(), "Yard 3");
    QTest::mouseClick(host.findChild<QToolButton*>("FrameClose"), Qt::LeftButton);
    EXPECT_TRUE(host.isVisible());
    EXPECT_FALSE(host.close());
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(control->Calls().mid(2), QStringList({"7", "7"}));
    EXPECT_EQ(control->Status()->text(), GetLanText(13074));
    QTest::mouseClick(control->findChild<QPushButton*>("Save"), Qt::LeftButton);
    EXPECT_SOON(!control->Busy());
    EXPECT_TRUE(host.close()) << "saved: the control lets the window go";
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(host.Control(), nullptr) << "the control goes with the window's close";
  }
  // The value is the device's: a new window reads it back.
  CDMSRemoteCfgDlg again;
  again.SetDeviceInfo(handle, c.user, c.password, 0);
  again.OnInitDialog();
  ASSERT_TRUE(again.Control());
  EXPECT_SOON(!again.Control()->Busy());
  EXPECT_EQ(again.Control()->NameEdit()->text(), "Yard 3");
  EXPECT_TRUE(again.close()) << "nothing changed: it closes at once";
  // The window's login stays open: it was the device's.
  ZELK_SERVER_INFO info;
  EXPECT_EQ(ZELK_GetServerInfo(handle, &info), 0);
  ZELK_CloseServer(handle);
  // A window that is not built here (the device's own setup shows in the container) is told apart.
  request.Host = RemoteConfigHost::DeviceSetup;
  EXPECT_EQ(OpenRemoteConfigHost(request), 0);
}

// Changes that no Save can take now hold no one in the window: without a login, while a save
// waits for a device that holds its answers (the changes travel with it), or once the device
// refused the last save. A device that answers keeps the window open (the test above).
TEST_F(TsConfigTest, TheSdkWindowLetsGoOfChangesNoSaveCanTakeNow) {
  SimDevice& device = sim.Device(64);
  const DeviceConfig c = sim.Config(64);
  const auto save = [](CRemotecfgctrl1* control) {
    QTest::mouseClick(control->findChild<QPushButton*>("Save"), Qt::LeftButton);
  };
  const struct {
    const char* road;
    bool login;
    std::function<void(CRemotecfgctrl1*)> then;
  } roads[] = {
      {"no login", false, [](CRemotecfgctrl1*) {}},
      {"a save held by the device", true,
       [&](CRemotecfgctrl1* control) {
         device.HoldReplies(SimOp::Config);
         save(control);
         EXPECT_TRUE(control->Busy());
       }},
      {"a save the device refused", true,
       [&](CRemotecfgctrl1* control) {
         device.FailNext(SimOp::Config, 1);
         save(control);
         EXPECT_SOON(!control->Busy());
         EXPECT_EQ(control->Status()->text(), GetLanText(13073));
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    const long handle = road.login ? SdkLogin() : 0;
    ASSERT_EQ(handle != 0, road.login);
    CDMSRemoteCfgDlg host;
    host.SetDeviceInfo(handle, c.user, c.password, 1);
    host.OnInitDialog();
    host.show();
    CRemotecfgctrl1* control = host.Control();
    ASSERT_TRUE(control);
    EXPECT_SOON(!control->Busy());
    control->NameEdit()->selectAll();
    QTest::keyClicks(control->NameEdit(), "Yard 4");
    ASSERT_TRUE(control->Unsaved());
    road.then(control);
    EXPECT_TRUE(host.close());
    EXPECT_FALSE(host.isVisible());
    device.Restore();
    if (handle)
      ZELK_CloseServer(handle);
  }
}

// The window asks the device for its title on a worker: a device that stalls holds neither the
// window's opening nor the user interface, the title comes with the answer, and a window closed
// while it asks is left alone by the answer.
TEST_F(TsConfigTest, TheSdkWindowAsksForItsTitleOffTheUserInterface) {
  const DeviceConfig c = sim.Config(64);
  const long handle = SdkLogin();
  ASSERT_NE(handle, 0);
  ZELK_SERVER_INFO info;
  ASSERT_EQ(ZELK_GetServerInfo(handle, &info), 0);
  const QString title = QString("%1(%2)").arg(info.name).arg(info.number);
  const auto open = [&] {
    auto host = std::make_unique<CDMSRemoteCfgDlg>();
    host->SetDeviceInfo(handle, c.user, c.password, 0);
    host->OnInitDialog();
    return host;
  };
  SimDevice& device = sim.Device(64);
  // Closed while it asks.
  device.Stall(0);
  open().reset();
  // The user interface goes on while the device stalls, and its end lets the answer come.
  std::optional<QString> titleWhenTicked;
  std::unique_ptr<CDMSRemoteCfgDlg> host;
  QTimer::singleShot(0, [&] {
    titleWhenTicked = host ? host->windowTitle() : QString();
    device.Restore();
  });
  host = open();
  EXPECT_SOON(titleWhenTicked.has_value());
  EXPECT_NE(titleWhenTicked, title) << "the answer came before the user interface went on";
  EXPECT_SOON(host->windowTitle() == title);
  host.reset();
  ZELK_CloseServer(handle);
}

TEST(ConfigModuleLanguage, TheSdkWindowTakesItsOwnCodes) {
  const int codes[] = {1, 0, 3, 4, 4};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(DmsLanguageCode(i), codes[i]) << i;
}
