// The configuration windows of the recorders (16), TopSee (18), ZhiNuo (20) and XM (22) devices and
// the viewer window against simulated devices: each opens on the device's settings, and a value
// written there reaches the device; a component that is not there takes its failure road; the
// dispatch of the preview menu and the F5 key finds every family's window. Pictures of every
// window in the four languages are left in the temporary folder.
#include "adapters/FamilySimulator.h"
#include "adapters/SdkConnections.h"
#include "adapters/ZelkSdk.h"
#include "devadmin/DeviceSetupDlg.h"
#include "devadmin/DeviceSetupForm.h"
#include "devadmin/DlgDVRConfig.h"
#include "devadmin/DlgXMConfig.h"
#include "devadmin/RemoteCfgDlg.h"
#include "devadmin/RemoteConfigDispatch.h"
#include "devadmin/RemoteConfigDlg.h"
#include "devadmin/RemoteConfigHosts.h"
#include "devadmin/Surveillancectrlctrl1.h"
#include "devadmin/UCRemoteConfig.h"
#include "device/DeviceSetupWindow.h"
#include "device/DeviceTypes.h"
#include "device/HostClassifier.h"
#include "device/TreeContext.h"
#include "device/tree/BoxAnswers.h"
#include "foundation/LanTable.h"
#include "support/LookCheck.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinTheme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// CheckLook measures every window against this rectangle. The tests move a window to (0, 0) before
// the check, so its position on the real desktop does not decide the outcome. The viewer's 1024 by
// 768 control has to fit in it together with its window.
const QRect kSmallScreen(0, 0, 1280, 800);

// The dispatch run to its end: whether a window opened. A kind query answers on a worker and the
// window opens on this thread after it.
int Configure(CIDevice* device, RemoteConfigEntry entry, CIDevice* valuesOf = nullptr,
              QWidget* control = nullptr) {
  // The callback shares ownership of the result, so an answer that comes after the wait has given
  // up still writes to live memory. The optional keeps "answered 0" apart from "no answer yet".
  auto opened = std::make_shared<std::optional<int>>();
  RemoteConfigOfDevice(device, entry, valuesOf, control,
                       [opened](int result) { *opened = result; });
  WaitUntil([&] { return opened->has_value(); }, 30000);
  // The value -1 means that no answer came within 30 seconds. The tests expect only 0 or 1, so a
  // lost callback shows up as a failed comparison.
  return opened->value_or(-1);
}

// The page's login, read or write came back.
bool Settled(const CDeviceSetupForm* form) {
  // True says only that the page is no longer busy, not that its call succeeded: a refused login
  // and a timed-out read settle too. Callers therefore look at the status text or the fields
  // afterwards. False means the page was still busy after kWaitMs.
  return WaitUntil([form] { return !form->Busy(); }, kWaitMs);
}

// The page's controls that take input.
QStringList EnabledControls(const CDeviceSetupForm* form) {
  // The names are tried in a fixed order, because the result is compared with kAllControls as a
  // list. The child found is used without a null check, so a form passed here must have all four.
  // A control also counts as off when a parent widget is disabled.
  QStringList on;
  for (const char* name : {"DeviceName", "VideoStandard", "Refresh", "Save"})
    if (form->findChild<QWidget*>(name)->isEnabled())
      on << name;
  return on;
}
// The order must match the names in EnabledControls, since QStringList compares element by
// element. A control added to one list has to be added to the other at the same place.
const QStringList kAllControls{"DeviceName", "VideoStandard", "Refresh", "Save"};

// Every test gets a new temporary home and a new simulator, so values written to a device last for
// one test only. The language table, the services, the user's level and the component
// registrations are global to the process; whatever a test changes there must be put back by
// SetUp, TearDown or the test itself.
class RemoteConfigWindowsTest : public testing::Test {
protected:
  void SetUp() override {
    // The global table is emptied before the English one is loaded, because
    // PicturesInEveryLanguage ends with the Russian table in place and the tests compare texts
    // taken from this table.
    CLanTable::Global() = CLanTable();
    CLanTable::Global().Load("LanTable-en.xml");
    ApplySkinTheme();
    // An administrator: the configuration windows are device management.
    TreeContext().UserLevel = kUserLevelAdministrator;
    TreeContext().UserRights = 0x7FFF;
  }
  void TearDown() override {
    // The services that tests install hold lambdas with references to the test's local variables.
    // Those are gone once the body ends, so the services must not outlast the test. The device
    // setup window hook is not reset here; each test that sets it clears it as its last step.
    SetRemoteConfigServices({});
    SetHostServices({});
    TreeContext().UserLevel = 0;
    TreeContext().UserRights = 0;
  }

  // The simulated device is asked directly, not through the page or its login, so the answer shows
  // what really arrived there. One key is requested, hence the first entry is the one wanted. A
  // key the device does not hold and a key with an empty value both give an empty array.
  QByteArray Stored(int type, const QString& key) {
    const devsim::ConfigValues values = sim.Device(type).GetConfig(devsim::ConfigGet{0, {key}});
    return values.entries.isEmpty() ? QByteArray() : values.entries.front().second;
  }
  // Types and clicks through the form and checks that the device keeps what was written.
  void WriteAndCheck(CDeviceSetupForm* form, int type, const QString& name) {
    // The page must be idle first: its controls are disabled during a call and would not take the
    // keystrokes. An ASSERT in this helper leaves only the helper, so the calling test goes on
    // after a failure here.
    ASSERT_TRUE(Settled(form)) << type;
    // keyClicks types into the text already there, so without the clear the old name would remain
    // as part of the new one.
    form->NameEdit()->clear();
    QTest::keyClicks(form->NameEdit(), name);
    form->StandardBox()->setCurrentText("NTSC");
    auto* save = form->findChild<QPushButton*>("Save");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    // The click only starts the write. The page is busy from the click until the answer, so this
    // wait cannot pass early, and the device is not looked at before the write has come back.
    ASSERT_TRUE(Settled(form)) << type;
    EXPECT_EQ(form->Status()->text(), GetLanText(13072)) << type;
    EXPECT_EQ(Stored(type, "setup.name"), name.toUtf8()) << type;
    EXPECT_EQ(Stored(type, "setup.videoStandard"), "NTSC") << type;
  }
  static void CheckLook(QWidget* window, const QString& picture) {
    // Faults are reported with EXPECT, so the picture is still saved when the look is wrong and
    // can be opened to see why. A later run writes over the file of the same name.
    const QStringList faults = look::Faults(window, kSmallScreen);
    EXPECT_TRUE(faults.isEmpty()) << picture.toStdString() << "\n"
                                  << faults.join("\n").toStdString();
    window->grab().save(QDir::tempPath() + "/" + picture + ".png");
  }

  TempHome home;
  FamilySimulator sim;
};

} // namespace

TEST(RemoteConfigRules, SurveillanceControlsLanguagesAndTextTables) {
  using E = RemoteConfigEntry;
  // The field made says that the entry point has had a control before, alive that it still exists;
  // alive without made cannot occur and is left out. The rows differ at one point: with made true
  // and alive false, the tree and the key create a new control while the preview does nothing.
  struct Case {
    E entry;
    bool made, alive;
    ControlStep step;
  } cases[] = {
      {E::Tree, false, false, ControlStep::Create},
      {E::Tree, true, false, ControlStep::Create},
      {E::Tree, true, true, ControlStep::Use},
      {E::Key, false, false, ControlStep::Create},
      {E::Key, true, false, ControlStep::Create},
      {E::Key, true, true, ControlStep::Use},
      {E::Preview, false, false, ControlStep::Create},
      {E::Preview, true, false, ControlStep::Nothing},
      {E::Preview, true, true, ControlStep::Use},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SurveillanceControlStep(c.entry, c.made, c.alive), c.step)
        << int(c.entry) << c.made << c.alive;
  EXPECT_EQ(SurveillanceControlRect(E::Tree), QRect(100, 100, 60, 45));
  EXPECT_EQ(SurveillanceControlRect(E::Preview), QRect(0, 0, 60, 45));
  EXPECT_EQ(SurveillanceControlRect(E::Key), QRect(0, 0, 60, 45));

  // The three arrays are read by the same language number. Number 2, for example, gives 6 for the
  // DVR control, en-us for the library's pages and LanTable-ptg.xml for the texts. Number 4 is
  // outside the four languages and falls back to -1, en-us and the English table.
  const int dvr[] = {1, 0, 6, 4, -1};
  const char* uc[] = {"zh-cn", "en-us", "en-us", "en-us", "en-us"};
  const char* tables[] = {"LanTable-cn.xml", "LanTable-en.xml", "LanTable-ptg.xml",
                          "LanTable-ru.xml", "LanTable-en.xml"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(DvrOcxLanguageCode(i), dvr[i]) << i;
    EXPECT_EQ(UcLanguageCode(i), uc[i]) << i;
    EXPECT_EQ(LanTableFileName(i), tables[i]) << i;
  }
  EXPECT_EQ(NotRegisteredText("DVROCX"), "DVROCX not register!");
}

TEST_F(RemoteConfigWindowsTest, ThePreviewMenuAndTheKeyFindEveryFamilysWindow) {
  std::vector<REMOTE_CONFIG_REQUEST> opened;
  REMOTE_CONFIG_SERVICES services;
  std::uint32_t kind = 0;
  BYTE flag = 0;
  // The fake answer reads kind and flag by reference, so each case changes it without installing
  // the services again. A kind of 0 makes the query fail with -1. Otherwise the kind goes to bytes
  // 148 to 151 and the flag to byte 165, and the length check keeps both writes inside the
  // caller's buffer.
  services.GetServerConfig = [&](long, DWORD, void* buffer, DWORD length) {
    if (kind == 0 || length < 168)
      return -1;
    std::memcpy(static_cast<BYTE*>(buffer) + 148, &kind, sizeof kind);
    static_cast<BYTE*>(buffer)[165] = flag;
    return 0;
  };
  // Requests are only recorded and no window opens. The 1 returned here is the result that
  // Configure hands back for every case with a host.
  services.OpenHost = [&opened](const REMOTE_CONFIG_REQUEST& r) {
    opened.push_back(r);
    return 1;
  };
  SetRemoteConfigServices(services);
  // Types 16, 18, 20 and 22 reach their host although the query would fail, so the type alone
  // decides. Types 64 and 256 depend on the answer: with kind 0x10D30003 a flag of 1 leads to
  // TsConfig and a flag of 0 to DmsRemoteConfig, and a failed query leads to DmsRemoteConfig as
  // well.
  struct Case {
    int type;
    std::uint32_t kind;
    BYTE flag;
    long handle;
    RemoteConfigHost host; // None: nothing opens
  } cases[] = {
      {16, 0, 0, 0, RemoteConfigHost::DvrConfig},
      {18, 0, 0, 0, RemoteConfigHost::TopSeeConfig},
      {20, 0, 0, 0, RemoteConfigHost::SurveillanceControl},
      {22, 0, 0, 9, RemoteConfigHost::XMConfig},
      {64, 0x10D30003, 1, 7, RemoteConfigHost::TsConfig},
      {64, 0x10D30003, 0, 7, RemoteConfigHost::DmsRemoteConfig},
      {256, 0x10D30003, 1, 7, RemoteConfigHost::TsConfig},
      {256, 0, 0, 0, RemoteConfigHost::DmsRemoteConfig}, // no login: the block stays zero
      {128, 0, 0, 0, RemoteConfigHost::None},
      {288, 0, 0, 0, RemoteConfigHost::None},
  };
  for (RemoteConfigEntry entry : {RemoteConfigEntry::Preview, RemoteConfigEntry::Key})
    for (const Case& c : cases) {
      opened.clear();
      // Configure returns only after the answer or its time limit, so the values normally change
      // between queries and not while a worker is reading them.
      kind = c.kind;
      flag = c.flag;
      auto device = sim.AdapterDevice(c.type);
      // The handle is an invented number and no login takes place. It serves to prove that the
      // dispatch passes the device's handle on unchanged into the request.
      device->SetLoginHandle(c.handle);
      const int result = Configure(device.get(), entry);
      // The table names the host for the preview menu; the key is the exception for XM. The row
      // with type 22 and handle 9 thus opens XMConfig from the preview, but gives 0 and no request
      // from the key.
      const bool keyOnXm = entry == RemoteConfigEntry::Key && c.type == DEVTYPE_XM;
      if (c.host == RemoteConfigHost::None || keyOnXm) {
        EXPECT_EQ(result, 0) << c.type;
        EXPECT_TRUE(opened.empty()) << c.type;
        continue;
      }
      // This has to stop the test, since the checks below read opened[0]. It also catches a
      // dispatch that opens two hosts for one call.
      ASSERT_EQ(opened.size(), 1u) << c.type;
      EXPECT_EQ(result, 1);
      EXPECT_EQ(opened[0].Host, c.host) << c.type << " kind " << c.kind;
      EXPECT_EQ(opened[0].Entry, entry);
      EXPECT_EQ(opened[0].HostName, sim.Config(c.type).address);
      EXPECT_EQ(opened[0].Port, sim.Config(c.type).dataPort);
      EXPECT_EQ(opened[0].LoginHandle, c.handle) << c.type;
    }

  // A recorder named by a domain is configured at the platform's address, or not at all.
  auto recorder = sim.AdapterDevice(16);
  recorder->SetHostNameType(2);
  recorder->SetHostName("rec9.example.test");
  bool known = false;
  // The lookup fails while known is false and the dispatch then opens nothing. Once known is true
  // it supplies the simulator's address, and the request must carry that address instead of the
  // domain name.
  SetHostServices({{},
                   [&known, this](const QString& host, DOMAIN_DEVICE_INFO* info) {
                     if (!known || host != "rec9.example.test")
                       return 0;
                     info->IP = sim.Config(16).address;
                     return 1;
                   },
                   {}});
  opened.clear();
  EXPECT_EQ(Configure(recorder.get(), RemoteConfigEntry::Preview), 0);
  EXPECT_TRUE(opened.empty());
  known = true;
  EXPECT_EQ(Configure(recorder.get(), RemoteConfigEntry::Preview), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].HostName, sim.Config(16).address);
  EXPECT_EQ(RemoteConfigOfShown(nullptr, RemoteConfigEntry::Key), 0) << "an empty window";
}

TEST_F(RemoteConfigWindowsTest, TheRecorderWindowShowsAndChangesTheRecordersSettings) {
  const DeviceConfig c = sim.Config(16);
  {
    CDlgDVRConfig host;
    host.SetDeviceInfo(c.address, c.dataPort, c.user, c.password);
    // Preparing and showing the window by hand, in place of DoModal, leaves no nested event loop
    // running, so the test can work on the page while the window is up.
    ASSERT_TRUE(host.OnInitDialog());
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    CDvrOcx* control = host.Control();
    ASSERT_NE(control, nullptr);
    // The control logs each call as its number followed by arguments. The whole list is compared,
    // so an extra, lost or reordered call fails. The entry for the login data shows the user name
    // without the password.
    EXPECT_EQ(control->Calls(), QStringList({QString("3 %1 %2").arg(c.address).arg(c.dataPort),
                                             "5 " + c.user, "6 1 0"}));
    ASSERT_TRUE(Settled(control));
    EXPECT_EQ(control->NameEdit()->text(), c.name) << "the recorder's own value";
    EXPECT_EQ(control->StandardBox()->currentText(), "PAL");
    EXPECT_EQ(control->size(), QSize(1000, 600));
    CheckLook(&host, "DlgDVRConfig");
    WriteAndCheck(control, 16, "Recorder east");
    // A change made on the recorder shows after a refresh.
    sim.Device(16).SetConfig(devsim::ConfigValues{0, {{"setup.videoStandard", "PAL"}}});
    QTest::mouseClick(control->findChild<QPushButton*>("Refresh"), Qt::LeftButton);
    ASSERT_TRUE(Settled(control));
    EXPECT_EQ(control->StandardBox()->currentText(), "PAL");
    // The change on the recorder named the video standard alone, so the name typed earlier must
    // come through the refresh untouched.
    EXPECT_EQ(control->NameEdit()->text(), "Recorder east");
  }
  // A refused login leaves the page saying so, and nothing is written.
  CDlgDVRConfig refused;
  refused.SetDeviceInfo(c.address, c.dataPort, c.user, "wrong");
  // Opening succeeds even with a wrong password, because the login is answered later. The refusal
  // can be seen only once the page has settled.
  ASSERT_TRUE(refused.OnInitDialog());
  ASSERT_TRUE(Settled(refused.Control()));
  EXPECT_EQ(refused.Control()->Status()->text(), GetLanText(10697));
  // Without a login Save refuses at once and reports it by its return value. The check after it
  // proves that the name stored through the first window is still there.
  EXPECT_FALSE(refused.Control()->Save());
  EXPECT_EQ(Stored(16, "setup.name"), "Recorder east");
}

// Where the control does not cover it, the recorder window shows the skin's setup background,
// stretched over the client area.
TEST_F(RemoteConfigWindowsTest, TheRecorderWindowPaintsTheSetupBackgroundStretched) {
  EXPECT_EQ(QColor(CDlgDVRConfig::kBackgroundColour), QColor(229, 232, 234));
  Skin::SetFolder(VZ_SKIN_DIR);
  // OnInitDialog is not called and no device is set, so the client area is bare and the background
  // can be compared over its whole surface.
  CDlgDVRConfig host;
  host.move(0, 0);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  const QImage painted = host.grab().toImage();
  const QRect client = host.ClientArea();
  const QImage skin(Skin::MainPath("setup_bg2.png"));
  ASSERT_FALSE(skin.isNull());
  ASSERT_NE(skin.size(), client.size()) << "the picture must show the stretch";
  // The expected picture ignores the aspect ratio and uses smooth scaling. A window painting with
  // another kind of scaling would differ in its pixels, beyond what the tolerance below allows.
  const QImage expected =
      skin.scaled(client.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int off = 0;
  // A coarse grid is enough to tell a stretched picture from a tiled or shifted one. The margin of
  // 4 pixels keeps the samples away from the edges of the client area.
  for (int y = 4; y < client.height() - 4; y += 37)
    for (int x = 4; x < client.width() - 4; x += 41) {
      const QColor a = painted.pixelColor(client.topLeft() + QPoint(x, y));
      const QColor b = expected.pixelColor(x, y);
      // The sum is taken before the comparison, so each sample adds 1 or 0. Differences of 2, 2
      // and 2 make 6 and pass; 3, 2 and 2 make 7 and count as one sample that is off.
      off += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                 std::abs(a.blue() - b.blue()) >
             6;
    }
  EXPECT_EQ(off, 0);
  // The skin's picture runs from light to dark: a flat fill is not it.
  EXPECT_NE(painted.pixelColor(client.topLeft() + QPoint(8, 8)),
            painted.pixelColor(client.bottomLeft() + QPoint(8, -8)));
  painted.save(QDir::tempPath() + "/DlgDVRConfig_background.png");
  Skin::SetFolder(QString());
}

TEST_F(RemoteConfigWindowsTest, TheTopSeeWindowRunsTheLibrarysPageWhileItIsOpen) {
  auto device = sim.AdapterDevice(18);
  long handle = 0;
  {
    // The second argument is the language number. Number 2 is Portuguese, for which UcLanguageCode
    // gives en-us, and the page's language below confirms it.
    CRemoteCfgDlg host(device.get(), 2);
    host.OnInitDialog();
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    handle = host.Handle();
    // Valid handles start at 1. A handle of 0 means that the window has no library instance,
    // either because it was closed or because the component is not registered.
    ASSERT_GE(handle, 1);
    EXPECT_EQ(host.windowTitle(), GetLanText(10629));
    // The page belongs to the library's instance and is found by the handle. Closing the window
    // ends the instance and the page with it, so after the close the test asks by handle again and
    // leaves the old pointer alone.
    CDeviceSetupForm* page = CFG_UC_Page(handle);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->Language(), "en-us") << "Portuguese gets the English pages";
    ASSERT_TRUE(Settled(page));
    EXPECT_EQ(page->NameEdit()->text(), sim.Config(18).name);
    EXPECT_EQ(page->geometry(), host.ClientArea());
    CheckLook(&host, "RemoteCfgDlg");
    WriteAndCheck(page, 18, "Lobby");
    host.close();
    EXPECT_EQ(host.Handle(), 0);
    EXPECT_EQ(CFG_UC_Page(handle), nullptr) << "closing ends the library's instance";
  }
}

TEST_F(RemoteConfigWindowsTest, TheXmWindowWorksOnTheDevicesLoginOrItsOwn) {
  const DeviceConfig c = sim.Config(22);
  int error = 0;
  // This login is made outside the window and belongs to the test. The window only borrows it, so
  // the session must still exist after the window is gone, and the test removes it itself.
  const long login =
      SdkConnections::Open(c.address, quint16(c.dataPort), c.user, c.password, {22}, &error);
  ASSERT_NE(login, 0) << error;
  {
    DlgXMConfig host;
    // The arguments come in another order than in the recorder window: the login handle is first
    // and the port last. A handle of 0 makes the control log in with the address, user and
    // password.
    host.SetDeviceInfo(login, c.address, c.user, c.password, c.dataPort);
    ASSERT_TRUE(host.OnInitDialog());
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(host.windowTitle(), c.address);
    EXPECT_EQ(
        host.Control()->Calls(),
        QStringList(
            {"1 LanTable-en.xml",
             QString("2 %1 %2 %3 %4").arg(login).arg(c.address).arg(c.dataPort).arg(c.user)}));
    ASSERT_TRUE(Settled(host.Control()));
    EXPECT_EQ(host.Control()->NameEdit()->text(), c.name);
    CheckLook(&host, "DlgXMConfig");
    WriteAndCheck(host.Control(), 22, "Car park");
  }
  EXPECT_NE(SdkConnections::Session(login), nullptr) << "the device's login stays open";
  SdkConnections::Remove(login, true);
  // Without a live login the control logs in itself.
  DlgXMConfig own;
  own.SetDeviceInfo(0, c.address, c.user, c.password, c.dataPort);
  ASSERT_TRUE(own.OnInitDialog());
  ASSERT_TRUE(Settled(own.Control()));
  // The name was written through the first window on the other login. Reading it here shows that
  // the control's own login reaches the same device.
  EXPECT_EQ(own.Control()->NameEdit()->text(), "Car park");
}

TEST_F(RemoteConfigWindowsTest, EachEntryPointKeepsItsOwnSurveillanceControl) {
  const DeviceConfig c = sim.Config(20);
  // The request is filled in by hand and given straight to OpenRemoteConfigHost, so neither the
  // dispatch nor a kind query takes part in this test.
  REMOTE_CONFIG_REQUEST request;
  request.Host = RemoteConfigHost::SurveillanceControl;
  request.Entry = RemoteConfigEntry::Key;
  request.HostName = c.address;
  request.Port = c.dataPort;
  request.UserName = c.user;
  request.Password = "wrong";
  // The result is 1 in spite of the wrong password: opening the control does not wait for the
  // login, whose refusal appears later in the form's status.
  EXPECT_EQ(OpenRemoteConfigHost(request), 1);
  CSurveillancectrlctrl1* key = SurveillanceControlOf(RemoteConfigEntry::Key);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->isVisible());
  EXPECT_EQ(key->size(), QSize(60, 45));
  EXPECT_EQ(key->Property(2), 101);
  ASSERT_NE(key->ConfigWindow(), nullptr) << "the window waits with the login";
  ASSERT_TRUE(Settled(key->Form()));
  EXPECT_EQ(key->Form()->Status()->text(), GetLanText(10697)) << "and says it was refused";

  request.Password = c.password;
  EXPECT_EQ(OpenRemoteConfigHost(request), 1);
  EXPECT_EQ(SurveillanceControlOf(RemoteConfigEntry::Key), key) << "the same control again";
  ASSERT_NE(key->ConfigWindow(), nullptr);
  EXPECT_TRUE(key->ConfigWindow()->isVisible());
  // The control lives on between openings and its log still holds the calls of the refused
  // attempt. The last three entries are those of the second opening: the property, then the login
  // data, then the call that shows the window.
  EXPECT_EQ(
      key->Calls().mid(key->Calls().size() - 3),
      QStringList({"property 2 101",
                   QString("42 %1 %2 %3 0").arg(c.address).arg(c.dataPort).arg(c.user), "23"}));
  ASSERT_TRUE(Settled(key->Form()));
  EXPECT_EQ(key->Form()->NameEdit()->text(), c.name);
  key->ConfigWindow()->move(0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(key->ConfigWindow()));
  CheckLook(key->ConfigWindow(), "SurveillanceConfig");
  WriteAndCheck(key->Form(), 20, "Back door");

  request.Entry = RemoteConfigEntry::Preview;
  EXPECT_EQ(OpenRemoteConfigHost(request), 1);
  CSurveillancectrlctrl1* preview = SurveillanceControlOf(RemoteConfigEntry::Preview);
  ASSERT_NE(preview, nullptr);
  EXPECT_NE(preview, key);
  ASSERT_TRUE(Settled(preview->Form()));
  EXPECT_EQ(preview->Form()->NameEdit()->text(), "Back door") << "read back from the device";
  // The preview menu makes no second control once its first has gone.
  delete preview;
  // The result is 1 again although nothing is made, so it does not tell whether a control exists;
  // SurveillanceControlOf does. This is the preview row with made true and alive false, whose step
  // is Nothing.
  EXPECT_EQ(OpenRemoteConfigHost(request), 1);
  EXPECT_EQ(SurveillanceControlOf(RemoteConfigEntry::Preview), nullptr);
  // The same state for the key, a control made once and now gone, leads to Create. Deleting the
  // object is enough for the lookup to notice that it has gone.
  delete key;
  request.Entry = RemoteConfigEntry::Key;
  EXPECT_EQ(OpenRemoteConfigHost(request), 1);
  ASSERT_NE(SurveillanceControlOf(RemoteConfigEntry::Key), nullptr) << "the key makes a new one";
  // A control stays until someone deletes it. One left behind would be found again by the next
  // opening from the key in the same process.
  delete SurveillanceControlOf(RemoteConfigEntry::Key);
}

TEST_F(RemoteConfigWindowsTest, TheViewerWindowReachesTheDeviceDirectlyOrByItsTransferServer) {
  const DeviceConfig c = sim.Config(16);
  {
    TRemoteConfigDlg host;
    // The fourth argument chooses the road: 1 goes straight to the device and the server id at the
    // end is 0, while 3, used further down, goes through the transfer server with that id.
    host.SetDeviceInfo(c.address, c.dataPort, c.httpPort, 1, c.user, c.password, 0);
    ASSERT_TRUE(host.OnInitDialog());
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(host.windowTitle(), c.address);
    EXPECT_EQ(
        host.Control()->Calls(),
        QStringList(
            {QString("55 %1 %2 %3 %4").arg(c.address).arg(c.dataPort).arg(c.httpPort).arg(c.user),
             "54 2"}));
    EXPECT_EQ(host.Control()->size(), QSize(1024, 768));
    ASSERT_TRUE(Settled(host.Control()));
    EXPECT_EQ(host.Control()->NameEdit()->text(), c.name);
    CheckLook(&host, "RemoteConfigDlg");
    WriteAndCheck(host.Control(), 16, "Viewer set");
  }
  // The lookup is static and serves every viewer window, so it is cleared at the end of the test.
  // It knows id 5 only; id 6 gets false, which is what stops the last window.
  TRemoteConfigDlg::SetServerLookup([](int id, TRANSFER_SERVER_ADDRESS* out) {
    if (id != 5)
      return false;
    *out = {"127.0.0.1", 9100, 9180};
    return true;
  });
  TRemoteConfigDlg relayed;
  relayed.SetDeviceInfo(c.address, c.dataPort, c.httpPort, 3, c.user, c.password, 5);
  ASSERT_TRUE(relayed.OnInitDialog());
  // On this road call 55 carries the transfer server's address and ports, and an added call 57
  // carries the device's own together with the 3. Call 54 comes last on both roads.
  EXPECT_EQ(
      relayed.Control()->Calls(),
      QStringList(
          {"55 127.0.0.1 9100 9180 " + c.user,
           QString("57 %1 %2 %3 %4 3").arg(c.address).arg(c.dataPort).arg(c.httpPort).arg(c.user),
           "54 2"}));
  ASSERT_TRUE(Settled(relayed.Control()));
  EXPECT_EQ(relayed.Control()->NameEdit()->text(), "Viewer set");
  // An unknown transfer server: the control cannot start and the window ends with 0.
  TRemoteConfigDlg unknown;
  unknown.SetDeviceInfo(c.address, c.dataPort, c.httpPort, 3, c.user, c.password, 6);
  EXPECT_EQ(unknown.DoModal(), 0);
  TRemoteConfigDlg::SetServerLookup({});
}

// The DVR, XM, ZELK and configuration-module hosts open through one function: a failed or
// throwing opening ends with result 3 and shows no window.
TEST(ConfigHostTest, AnOpeningThatFailsOrThrowsEndsWithResultThree) {
  // The second lambda needs its written return type. A body that only throws would be deduced as
  // returning void, and std::function<bool()> cannot be built from that.
  const std::function<bool()> openings[] = {[] { return false; },
                                            []() -> bool { throw std::runtime_error("open"); }};
  for (const auto& open : openings) {
    QDialog host;
    // Both openings must give the same result, so an exception has to be caught inside
    // RunConfigHost. If it escaped, the loop would end there and the test would fail.
    EXPECT_EQ(RunConfigHost(&host, open), CDlgDVRConfig::kResultFailed);
    EXPECT_EQ(CDlgDVRConfig::kResultFailed, 3);
    EXPECT_FALSE(host.isVisible());
  }
}

TEST_F(RemoteConfigWindowsTest, AComponentThatIsNotRegisteredTakesItsFailureRoad) {
  const DeviceConfig dvr = sim.Config(16);
  // Message boxes are answered here, as nobody is present to close them. Take returns the texts
  // gathered since the previous Take, so each comparison sees only the boxes of the window just
  // opened.
  BoxAnswers boxes;
  // An empty factory takes the component out of the registry, which is shared by the whole
  // process. The checks from here to the registrations at the end use EXPECT only: an ASSERT would
  // return early and leave the later tests without their controls.
  RegisterSetupComponent(kDvrOcxClassId, {});
  RegisterSetupComponent(kXmDeviceCfgClassId, {});
  RegisterSetupComponent(kSurveillanceClassId, {});
  RegisterSetupComponent(kViewerxClassId, {});
  RegisterSetupComponent(kUcRemoteConfigName, {});
  {
    CDlgDVRConfig host;
    host.SetDeviceInfo(dvr.address, dvr.dataPort, dvr.user, dvr.password);
    EXPECT_EQ(host.DoModal(), CDlgDVRConfig::kResultFailed);
    EXPECT_EQ(boxes.Take(),
              QStringList{QApplication::applicationName() + ": DVROCX not register!"});
    DlgXMConfig xm;
    xm.SetDeviceInfo(0, dvr.address, dvr.user, dvr.password, dvr.dataPort);
    EXPECT_EQ(xm.DoModal(), DlgXMConfig::kResultFailed);
    // The two spaces belong to the text and are compared as they stand.
    EXPECT_EQ(boxes.Take(),
              QStringList{QApplication::applicationName() + ": XMDeviceCfgOcx  not register!"});
    TRemoteConfigDlg viewer;
    viewer.SetDeviceInfo(dvr.address, dvr.dataPort, 0, 1, dvr.user, dvr.password, 0);
    EXPECT_EQ(viewer.DoModal(), 0);
    auto topSee = sim.AdapterDevice(18);
    CRemoteCfgDlg uc(topSee.get(), 1);
    uc.OnInitDialog();
    EXPECT_EQ(uc.Handle(), 0) << "no library: an empty window";
  }
  REMOTE_CONFIG_REQUEST request;
  request.Host = RemoteConfigHost::SurveillanceControl;
  request.Entry = RemoteConfigEntry::Tree;
  request.HostName = sim.Config(20).address;
  request.Port = sim.Config(20).dataPort;
  EXPECT_EQ(OpenRemoteConfigHost(request), 1);
  EXPECT_EQ(SurveillanceControlOf(RemoteConfigEntry::Tree), nullptr);
  // The last Take was after the XM window, so an empty list also proves that the viewer window and
  // the TopSee window reported nothing.
  EXPECT_TRUE(boxes.Take().isEmpty()) << "the surveillance control is silently missing";

  // Each factory gives the new control the parent it receives, and Qt then deletes the control
  // together with that parent. All five are put back because the other tests create the same
  // components.
  RegisterSetupComponent(kDvrOcxClassId, [](QWidget* p) { return new CDvrOcx(p); });
  RegisterSetupComponent(kXmDeviceCfgClassId,
                         [](QWidget* p) { return new CXmdevicecfgocxctrl1(p); });
  RegisterSetupComponent(kSurveillanceClassId,
                         [](QWidget* p) { return new CSurveillancectrlctrl1(p); });
  RegisterSetupComponent(kViewerxClassId, [](QWidget* p) { return new CViewerxctrl1(p); });
  RegisterSetupComponent(kUcRemoteConfigName, [](QWidget* p) { return new CDeviceSetupForm(p); });
}

TEST_F(RemoteConfigWindowsTest, TheKeyOpensEachFamilysModalWindow) {
  // The modal windows are looked at and closed as they come up.
  QStringList seen;
  QTimer closer;
  closer.setInterval(20);
  // A modal window holds Configure until it is closed, so this timer, which fires inside the
  // window's own event loop, has to close it. A tick with no modal window or with a busy form does
  // nothing, and the next one tries again 20 ms later. The name is thus read only after the device
  // has answered.
  QObject::connect(&closer, &QTimer::timeout, [&seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
      return;
    const auto* form = modal->findChild<CDeviceSetupForm*>();
    if (form && form->Busy())
      return;
    seen << modal->objectName() + " " + (form ? form->NameEdit()->text() : QString());
    modal->close();
  });
  closer.start();
  REMOTE_CONFIG_SERVICES services;
  // Only the opening is supplied and no kind query, because the three types used here get their
  // window from the type alone.
  services.OpenHost = OpenRemoteConfigHost;
  SetRemoteConfigServices(services);
  for (int type : {16, 18, 22}) {
    auto device = sim.AdapterDevice(type);
    // The key leaves XM devices alone; their window comes from the preview menu.
    if (type == DEVTYPE_XM) {
      EXPECT_EQ(Configure(device.get(), RemoteConfigEntry::Key), 0);
    }
    const auto entry = type == DEVTYPE_XM ? RemoteConfigEntry::Preview : RemoteConfigEntry::Key;
    EXPECT_EQ(Configure(device.get(), entry), 1) << type;
  }
  EXPECT_EQ(seen, QStringList({"CDlgDVRConfig " + sim.Config(16).name,
                               "CRemoteCfgDlg " + sim.Config(18).name,
                               "DlgXMConfig " + sim.Config(22).name}));
}

// The system's own devices show their own setup: from the preview menu and the F5 key alike the
// window opens on the device's login, and what is saved there reaches the device.
TEST_F(RemoteConfigWindowsTest, TheOwnFamilysWindowOpensFromThePreviewMenuAndTheKeyAndSaves) {
  InstallRemoteConfigHosts();
  auto device = sim.AdapterDevice(64);
  // The setup works on the device's existing login, so the login has to come before the window.
  // The device without one at the end of the test gets 0 from ShowSetup.
  ASSERT_EQ(device->Login(0), 1);
  QString typed;
  QStringList seen;
  QTimer saver;
  saver.setInterval(20);
  QObject::connect(&saver, &QTimer::timeout, [&] {
    // The cast gives null both when no modal window is up and when it is of another class, so the
    // timer touches only the device setup window.
    auto* window = qobject_cast<CDeviceSetupDlg*>(QApplication::activeModalWidget());
    if (!window)
      return;
    CDeviceSetupForm* form = window->Form();
    if (form->Busy())
      return;
    // The name is noted before WriteAndCheck replaces it. The list therefore holds the simulator's
    // name for the first window and, for the second, the name that the first one saved.
    seen << form->NameEdit()->text();
    CheckLook(window, "CDeviceSetupDlg");
    WriteAndCheck(form, 64, typed);
    window->close();
  });
  saver.start();
  QWidget control;
  // The window opens, is filled in and closes inside Configure, so the text to type must be set
  // before the call.
  typed = "Own by menu";
  EXPECT_EQ(Configure(device.get(), RemoteConfigEntry::Preview, nullptr, &control), 1);
  typed = "Own by key";
  EXPECT_EQ(Configure(device.get(), RemoteConfigEntry::Key, nullptr, &control), 1);
  EXPECT_EQ(seen, QStringList({sim.Config(64).name, "Own by menu"}))
      << "each window reads what the device holds";
  EXPECT_EQ(Stored(64, "setup.name"), "Own by key");

  // A device that is not logged in has no setup to show.
  auto offline = sim.AdapterDevice(64);
  EXPECT_EQ(offline->ShowSetup(&control), 0);
  SetDeviceSetupWindow({});
}

// A device that holds its settings' answers holds only its own page: the window opens at once
// with its controls waiting, the user interface goes on answering, the failure shows when the
// call gives up, and a window closed while its call waits is left alone by the answer.
TEST_F(RemoteConfigWindowsTest, TheOwnSetupWaitsForAHeldDeviceOffTheUserInterface) {
  auto device = sim.AdapterDevice(64);
  ASSERT_EQ(device->Login(0), 1);
  // The hold comes after the login and covers the configuration calls alone. The window thus gets
  // a valid login, and only its reading and writing have to wait.
  sim.Device(64).HoldReplies(SimOp::Config);
  auto window = std::make_unique<CDeviceSetupDlg>();
  CDeviceSetupForm* form = window->Form();
  // The text is put in before the read starts, to show later that a failed read leaves the field
  // as it was.
  form->NameEdit()->setText("Kept");
  ASSERT_TRUE(window->SetDevice(device.get()));
  EXPECT_TRUE(form->Busy());
  EXPECT_EQ(EnabledControls(form), QStringList()) << "the controls wait with the call";
  bool ticked = false;
  // A zero timer fires only when the event loop turns. If the page blocked this thread while
  // waiting for the device, the tick would not come while the form is still busy.
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  EXPECT_SOON(ticked);
  EXPECT_TRUE(form->Busy()) << "the device still holds its answer";
  // Nothing releases the device here, so the page settles because its call gives up. The read then
  // reports text 10697, and the save below reports 13073, where a successful one reports 13072.
  ASSERT_TRUE(Settled(form));
  EXPECT_EQ(form->Status()->text(), GetLanText(10697));
  EXPECT_EQ(form->NameEdit()->text(), "Kept");
  EXPECT_EQ(EnabledControls(form), kAllControls);

  QTest::mouseClick(form->findChild<QPushButton*>("Save"), Qt::LeftButton);
  ASSERT_TRUE(form->Busy());
  ASSERT_TRUE(Settled(form));
  EXPECT_EQ(form->Status()->text(), GetLanText(13073));

  // Closed mid-call: a later page's call, started after it, answers after it too.
  ASSERT_TRUE(form->Refresh());
  // This destroys the form while its read is outstanding, and the pointer form must not be used
  // from here on. The answer arrives later and must find that its page has gone.
  window.reset();
  CDeviceSetupForm later;
  // The later page uses the same login handle, which belongs to the device object and so outlives
  // the closed window.
  ASSERT_TRUE(later.Attach(device->GetLoginHandle(), QStringLiteral("later")));
  ASSERT_TRUE(later.Refresh());
  ASSERT_TRUE(Settled(&later));
  sim.Device(64).Restore();
  ASSERT_TRUE(later.Refresh());
  ASSERT_TRUE(Settled(&later));
  EXPECT_EQ(later.Status()->text(), QString()) << "the device answers again";
  EXPECT_EQ(later.NameEdit()->text(), Stored(64, "setup.name"));
}

// The pages that log in to the device themselves, each opened as its host opens it, while the
// device holds its login answer: the opening returns at once with the page's controls waiting,
// the user interface goes on answering, and the failure shows when the login gives up. A page
// closed while its login waits is left alone by the answer, and a login that the device takes
// after its page closed is logged out again.
TEST_F(RemoteConfigWindowsTest, APageThatLogsInItselfWaitsForAHeldLoginOffTheUserInterface) {
  // The host owns the page, so letting go of host destroys both and leaves form dangling. Holding
  // the host as a QObject is enough, because the shared pointer remembers how to delete the real
  // type.
  struct Opened {
    std::shared_ptr<QObject> host;
    CDeviceSetupForm* form = nullptr;
  };
  // The TopSee window keeps to this device by a plain pointer. It is declared before the pages and
  // is therefore destroyed after them.
  auto topSee = sim.AdapterDevice(18);
  // This returns the settings of the simulated device and does not log in. The roads capture it
  // and topSee by reference, so they can be run only within this test.
  const auto login = [this](int type) { return sim.Config(type); };
  struct Road {
    const char* name;
    int type;
    std::function<Opened()> open;
  } roads[] = {
      {"ZhiNuo", DEVTYPE_ZHINUO,
       [&] {
         const DeviceConfig c = login(DEVTYPE_ZHINUO);
         auto control = std::make_shared<CSurveillancectrlctrl1>();
         EXPECT_TRUE(control->Login(c.address, c.dataPort, c.user, c.password, 0));
         EXPECT_TRUE(control->ShowConfig()) << "the window waits with the login";
         return Opened{control, control->Form()};
       }},
      {"XM", DEVTYPE_XM,
       [&] {
         const DeviceConfig c = login(DEVTYPE_XM);
         auto host = std::make_shared<DlgXMConfig>();
         host->SetDeviceInfo(0, c.address, c.user, c.password, c.dataPort);
         EXPECT_TRUE(host->OnInitDialog());
         return Opened{host, host->Control()};
       }},
      {"TopSee", DEVTYPE_TOPSEE,
       [&] {
         auto host = std::make_shared<CRemoteCfgDlg>(topSee.get(), 1);
         host->OnInitDialog();
         return Opened{host, CFG_UC_Page(host->Handle())};
       }},
      {"recorder", DEVTYPE_DVR,
       [&] {
         const DeviceConfig c = login(DEVTYPE_DVR);
         auto host = std::make_shared<CDlgDVRConfig>();
         host->SetDeviceInfo(c.address, c.dataPort, c.user, c.password);
         EXPECT_TRUE(host->OnInitDialog());
         return Opened{host, host->Control()};
       }},
      {"viewer", DEVTYPE_DVR,
       [&] {
         const DeviceConfig c = login(DEVTYPE_DVR);
         auto host = std::make_shared<TRemoteConfigDlg>();
         host->SetDeviceInfo(c.address, c.dataPort, c.httpPort, 1, c.user, c.password, 0);
         EXPECT_TRUE(host->OnInitDialog());
         return Opened{host, host->Control()};
       }},
  };
  for (const Road& road : roads)
    sim.Device(road.type).HoldReplies(SimOp::Login);
  std::vector<Opened> pages;
  // All five pages are opened before any is waited for, so their logins are outstanding at the
  // same time. The recorder and the viewer even wait on the same simulated device.
  for (const Road& road : roads) {
    pages.push_back(road.open());
    CDeviceSetupForm* form = pages.back().form;
    ASSERT_NE(form, nullptr) << road.name;
    EXPECT_TRUE(form->Busy()) << road.name;
    EXPECT_EQ(EnabledControls(form), QStringList()) << road.name << ": the controls wait";
  }
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  EXPECT_SOON(ticked);
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_TRUE(pages[i].form->Busy()) << roads[i].name << ": the device still holds the login";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ASSERT_TRUE(Settled(pages[i].form)) << roads[i].name;
    EXPECT_EQ(pages[i].form->Status()->text(), GetLanText(10697)) << roads[i].name;
    EXPECT_EQ(EnabledControls(pages[i].form), kAllControls) << roads[i].name;
    EXPECT_FALSE(pages[i].form->Connected()) << roads[i].name;
  }

  // Closed mid-login: later pages, whose logins start after theirs, give up after them too.
  for (Opened& page : pages) {
    // Assigning an empty value to page also clears its plain pointer, so the form is watched
    // separately. A QPointer becomes null when its object is destroyed, which proves that the host
    // was the only thing keeping the page alive.
    QPointer<CDeviceSetupForm> form = page.form;
    page = {};
    EXPECT_TRUE(form.isNull());
  }
  pages.clear();
  for (const Road& road : roads)
    pages.push_back(road.open());
  for (std::size_t i = 0; i < pages.size(); ++i)
    ASSERT_TRUE(Settled(pages[i].form)) << roads[i].name;
  pages.clear();

  // A login the device takes after its page closed is logged out.
  for (const Road& road : roads) {
    SimDevice& device = sim.Device(road.type);
    device.Restore();
    // The count is taken before the opening and compared as an increase, since the recorder and
    // the viewer share one device and its counter is not zero the second time.
    const std::uint64_t before = device.Stats().logins;
    // The result is not kept, so the page is destroyed at the end of this statement with its login
    // still under way. The device then counts the login, and its links must fall back to 0 when
    // the unwanted session is closed.
    road.open();
    EXPECT_SOON(device.Stats().logins > before);
    EXPECT_SOON(device.Stats().links == 0) << road.name;
  }
  // And the pages log in again once the device answers.
  for (const Road& road : roads) {
    Opened page = road.open();
    ASSERT_TRUE(Settled(page.form)) << road.name;
    EXPECT_TRUE(page.form->Connected()) << road.name;
    // Being logged in does not yet mean that the settings have been read. The wait asks for both
    // an idle page and the right name, so a short idle moment between login and read does not
    // count as the end.
    EXPECT_SOON(!page.form->Busy() && page.form->NameEdit()->text() == login(road.type).name)
        << road.name;
  }
}

// The device's own setup shows in the entry point's configuration control, and only with one; a
// setup that cannot show is reported after a failed kind query from every entry point, after the
// system's own kind only from the tree (whose road is in the tree's tests).
TEST_F(RemoteConfigWindowsTest, TheOwnSetupNeedsTheControlAndIsReportedByTheRule) {
  using E = RemoteConfigEntry;
  std::uint32_t kind = 0;
  REMOTE_CONFIG_SERVICES services;
  // The query fails for kind 0 and otherwise writes only the kind. It reads the variable by
  // reference, so each case sets its own answer.
  services.GetServerConfig = [&kind](long, DWORD, void* buffer, DWORD) {
    if (kind == 0)
      return -1;
    std::memcpy(static_cast<BYTE*>(buffer) + 148, &kind, sizeof kind);
    return 0;
  };
  services.OpenHost = [](const REMOTE_CONFIG_REQUEST&) { return 1; };
  SetRemoteConfigServices(services);
  std::vector<QWidget*> handed;
  // The hook notes which control it was given and says that the setup cannot show. The list thus
  // tells a setup that was tried and failed from one that was not tried.
  SetDeviceSetupWindow([&handed](CIDevice*, QWidget* control) {
    handed.push_back(control);
    return 0; // the setup cannot show
  });
  QWidget control;
  enum Road { QueryFailed, OwnKind, NoControl };
  // After a failed query all three entry points show the box, and after the device's own kind only
  // the tree does. The NoControl rows fail the query too, yet show no box: without a control the
  // setup is not even tried.
  struct Case {
    E entry;
    Road road;
    bool box;
  } cases[] = {
      {E::Preview, QueryFailed, true}, {E::Preview, OwnKind, false}, {E::Preview, NoControl, false},
      {E::Key, QueryFailed, true},     {E::Key, OwnKind, false},     {E::Key, NoControl, false},
      {E::Tree, QueryFailed, true},    {E::Tree, OwnKind, true},     {E::Tree, NoControl, false},
  };
  BoxAnswers boxes;
  auto device = sim.AdapterDevice(64);
  device->SetLoginHandle(7);
  for (const Case& c : cases) {
    handed.clear();
    kind = c.road == OwnKind ? kKindOwnDevice : 0;
    QWidget* given = c.road == NoControl ? nullptr : &control;
    EXPECT_EQ(Configure(device.get(), c.entry, nullptr, given), 0);
    EXPECT_EQ(boxes.Take(),
              c.box ? QStringList{GetLanText(10122) + ": " + GetLanText(10697)} : QStringList())
        << int(c.entry) << " road " << c.road;
    // Comparing the whole list also checks the number of calls: the setup is tried exactly once
    // with the given control, or not at all.
    EXPECT_EQ(handed, given ? std::vector<QWidget*>{&control} : std::vector<QWidget*>())
        << int(c.entry) << " road " << c.road;
  }
  SetDeviceSetupWindow({});
}

// The kind query of a device that holds its answer runs off the user-interface thread: an event
// posted before the menu's click runs while the device still holds it, a second click meanwhile
// asks nothing more, and the one answer (here the query's time-out) opens the device's setup once.
TEST_F(RemoteConfigWindowsTest, AKindQueryNeverHoldsTheUserInterfaceAndAsksOnceAtATime) {
  InstallRemoteConfigHosts();
  int shown = 0;
  // This comes after InstallRemoteConfigHosts, so the window that counts its openings is the one
  // in place when the answer arrives.
  SetDeviceSetupWindow([&shown](CIDevice*, QWidget*) {
    ++shown;
    return 1;
  });
  auto device = sim.AdapterDevice(64);
  ASSERT_EQ(device->Login(0), 1);
  const QString name = sim.Config(64).name;
  ASSERT_EQ(sim.Sim().Execute("hold " + name + " config"), "OK");
  std::optional<int> shownWhenPosted;
  // The event is queued before the clicks and notes the count at the moment it runs. A click that
  // waited for the device on this thread would delay it until the setup had already been shown,
  // and it would note 1.
  QTimer::singleShot(0, qApp, [&] { shownWhenPosted = shown; });
  std::vector<int> done;
  QWidget control;
  // The first click returns 1 because its query has started. The second returns 0 and its callback
  // runs at once with 0, so done holds 0 first. When the query gives up, the first click's
  // callback adds 1, which makes the final order 0, 1.
  for (int click = 0; click < 2; ++click)
    EXPECT_EQ(RemoteConfigOfDevice(device.get(), RemoteConfigEntry::Preview, nullptr, &control,
                                   [&done](int opened) { done.push_back(opened); }),
              click == 0 ? 1 : 0);
  ASSERT_TRUE(WaitUntil([&] { return shownWhenPosted.has_value(); }, 30000));
  EXPECT_EQ(*shownWhenPosted, 0) << "the device still held its answer";
  EXPECT_EQ(done, std::vector<int>{0}) << "the second click asked nothing";
  ASSERT_TRUE(WaitUntil([&] { return done.size() == 2; }, 30000));
  EXPECT_EQ(done, (std::vector<int>{0, 1}));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(sim.Sim().Execute("restore " + name), "OK");
  SetDeviceSetupWindow({});
}

TEST_F(RemoteConfigWindowsTest, PicturesInEveryLanguage) {
  const DeviceConfig dvr = sim.Config(16);
  for (const char* suffix : {"cn", "en", "ptg", "ru"}) {
    // Windows take their texts from the global table, so it is replaced before any window of this
    // language is created. Starting from an empty table keeps texts of the previous language from
    // showing through.
    CLanTable::Global() = CLanTable();
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(suffix)));
    // The tag keeps the languages apart in the temporary folder: the recorder's Chinese picture
    // becomes DlgDVRConfig_cn_1280.png.
    const QString tag = QString("_%1_1280").arg(suffix);
    CDlgDVRConfig recorder;
    recorder.SetDeviceInfo(dvr.address, dvr.dataPort, dvr.user, dvr.password);
    ASSERT_TRUE(recorder.OnInitDialog());
    recorder.move(0, 0);
    recorder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&recorder));
    CheckLook(&recorder, "DlgDVRConfig" + tag);
    auto topSee = sim.AdapterDevice(18);
    CRemoteCfgDlg uc(topSee.get(), 1);
    uc.OnInitDialog();
    uc.move(0, 0);
    uc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&uc));
    CheckLook(&uc, "RemoteCfgDlg" + tag);
    TRemoteConfigDlg viewer;
    viewer.SetDeviceInfo(dvr.address, dvr.dataPort, 0, 1, dvr.user, "wrong", 0);
    ASSERT_TRUE(viewer.OnInitDialog());
    ASSERT_TRUE(Settled(viewer.Control())) << "a refused login";
    EXPECT_EQ(viewer.Control()->Status()->text(), GetLanText(10697));
    viewer.move(0, 0);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    CheckLook(&viewer, "RemoteConfigDlgRefused" + tag);
    const DeviceConfig x = sim.Config(22);
    DlgXMConfig xm;
    xm.SetDeviceInfo(0, x.address, x.user, x.password, x.dataPort);
    ASSERT_TRUE(xm.OnInitDialog());
    xm.move(0, 0);
    xm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&xm));
    CheckLook(&xm, "DlgXMConfig" + tag);
    const DeviceConfig z = sim.Config(20);
    CSurveillancectrlctrl1 control;
    // Login only starts the login, so ShowConfig can follow directly. The window that opens is
    // separate from the small control, which is why that window is moved and photographed.
    ASSERT_TRUE(control.Login(z.address, z.dataPort, z.user, z.password, 0));
    ASSERT_TRUE(control.ShowConfig());
    control.ConfigWindow()->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(control.ConfigWindow()));
    CheckLook(control.ConfigWindow(), "SurveillanceConfig" + tag);
  }
}
