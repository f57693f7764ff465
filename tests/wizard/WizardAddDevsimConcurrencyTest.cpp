// The wizard's additions against simulated devices: a device typed into the manual add dialog is
// stored, shows in both trees and logs in; the dialog's refusals leave the database alone; the
// batch add stores every checked found device of its kind and passes over stored ones; a refused
// default login goes to the correction dialog; a device outside the PC's network is moved only
// when the operator agrees, to an address found free, and is added once a search lists it there.
// The wizard frame walks its pages and its finish stores the start-up choice.
#include "SearchPageFixture.h"

#include "device/tree/BoxAnswers.h"
#include "device/tree/LoginFrame.h"

#include "devadmin/AddSummary.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/DlgDeviceAdd.h"
#include "devadmin/ServerInfoDlg.h"
#include "devadmin/ServerScanfDlg.h"
#include "device/IDevice.h"
#include "foundation/XmlDom.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/SettingsStore.h"
#include "support/Invariants.h"
#include "support/LookCheck.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/SkinTheme.h"
#include "wizard/SetupWizardDlg.h"
#include "wizard/SetupWizardGenQRCode.h"
#include "wizard/SetupWizardManualAddServer.h"
#include "wizard/WizardBatchAdd.h"
#include "wizard/WizardHost.h"
#include "wizard/WizardLoginProbes.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>

#include <map>

namespace {

// Stands in for the program around the wizard: it hands out plain settings, has no main window to
// give, and keeps what the finish calls on it, so that a test can read the reload count and the
// flag afterwards.
struct WizardTestHost : IWizardHost {
  WizardRecordSettings settings;
  int reloads = 0;
  // Starts at -1 so that the 0 the finish is expected to pass can be told from a flag that was
  // never set.
  int wizardFlag = -1;
  WizardRecordSettings& Settings() override { return settings; }
  void SaveSystemConfig() override {}
  HWND MainWindow() const override { return nullptr; }
  void ReloadSystemConfig() override { ++reloads; }
  void SetWizardFlag(int flag) override { wizardFlag = flag; }
};

} // namespace

// Joins the search page of the base fixture with a device management dialog over the same cache,
// so that one addition can be followed through the database, both trees and the simulated device.
// Every test presses real buttons and then reads the rows, the boxes, the info texts and the tree
// images.
class WizardAddDevsimTest : public SearchPageFixture {
protected:
  // The base goes first because everything below builds on what it provides. The admin row comes
  // before any addition, since an addition writes one assignment row for each user found at that
  // moment.
  void SetUp() override {
    SearchPageFixture::SetUp();
    ApplySkinTheme();
    // The operator who runs the wizard: each new device is assigned to every user.
    ASSERT_TRUE(ExecuteSql("insert into UserList(UserName, UserRight, UserLevel) "
                           "values('admin', 32767, 1)"));
    // The area is stored before the trees are made: SelectArea looks it up by its id in the cache
    // and then needs its node in the dialog's tree.
    area = AddArea("Depot");
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    RecordLog();
    // Info texts are collected in place of being shown. The second argument is dropped, so a test
    // sees only the text, in the order of the calls.
    TreeContext().ShowInfo = [this](const QString& text, const QString&) { infos << text; };
    mng = std::make_unique<TDeviceMngDlg>();
    mng->resize(1280, 700);
    mng->show();
    SelectArea();
    // The PC is given an address of the simulator's own family. Tests about a foreign network
    // replace this function before they search.
    page->localAddresses = [] { return QStringList{FamilySimulator::Address(1)}; };
  }
  // The management dialog goes before the base is torn down, because its tree was built over the
  // cache and objects that the base provides.
  void TearDown() override {
    mng.reset();
    SearchPageFixture::TearDown();
  }

  // Clicks the node of the test's area, the one the additions are expected to be stored under. The
  // assertion ends only this method when the node is absent: the failure is recorded, but the
  // caller runs on.
  void SelectArea() {
    TConfigTree* config = mng->Tree();
    QTreeWidgetItem* node = config->FindItemByObject(nullptr, cache->FindAreaByID(UINT(area)));
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(config->viewport(), Qt::LeftButton, {}, At(node));
  }
  // Values in params are bound to the question marks in their order, so a test can compare names
  // and addresses without quoting them.
  static int Rows(const QString& sql, const QVariantList& params = {}) {
    return GetRecordCount(sql, params);
  }
  // Controls carry their numeric id as object name, and the id must exist in the dialog. The text
  // replaces the whole content and, unlike key strokes, is not held back by a validator, so a
  // value such as port 65536 gets into the field.
  static void Type(QWidget* dialog, int id, const QString& text) {
    dialog->findChild<QLineEdit*>(QString::number(id))->setText(text);
  }
  // A real click, so a disabled button does nothing. The handler runs inside the call, which is
  // why the tests read results and rows directly after it.
  static void Press(QWidget* dialog, int id) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton);
  }
  // Leaves the protocol alone. A caller that wants another one must choose it before this call,
  // because a change of protocol writes that type's port and login over whatever the fields hold.
  void FillManual(CSetupWizardManualAddServer& d, const QString& name, const DeviceConfig& c,
                  const QString& password, const QString& channels = "1") {
    using D = CSetupWizardManualAddServer;
    Type(&d, D::IDC_NAME, name);
    Type(&d, D::IDC_ADDRESS, c.address);
    Type(&d, D::IDC_PORT, QString::number(c.dataPort));
    Type(&d, D::IDC_CHANNELS, channels);
    Type(&d, D::IDC_USER, c.user);
    Type(&d, D::IDC_PASSWORD, password);
  }
  // A login alone is not enough: the item in the main tree and the item in the management tree
  // must both carry the online image. A null device counts as offline, so the result of a failed
  // lookup can be passed in.
  bool Online(CIDevice* device) const {
    return device && device->IsLogined() &&
           TBaseTree::GetItemImage(device->GetTreeItem()) == kImageDeviceOnline &&
           TBaseTree::GetItemImage(mng->Tree()->FindItemByObject(nullptr, device)) ==
               kImageDeviceOnline;
  }
  // Goes by the database first and by the cache second: the row with this name gives the id, the
  // id gives the object. Null means that no row has the name, or that the cache holds no CIDevice
  // for the row's id.
  CIDevice* StoredDevice(const QString& name) const {
    db::Recordset rs = OpenRecordset("SELECT * FROM [DevMng] where ServerName = ?", {name});
    if (rs.IsEOF())
      return nullptr;
    return dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(VariantToInt(rs.Field("DevID")))));
  }
  // Searches every kind and waits for the three rows with their login outcome. A search is one
  // probe a kind; a loaded machine can let an answer miss its window, and the operator searches
  // again.
  void SearchAll() {
    page->ProtocolCombo()->setCurrentIndex(0);
    QPushButton* search = Button(CSetupWizardSearchDev::kSearchId);
    const auto listed = [&] { return page->ResultList()->GetItemCount() == 3; };
    // Each attempt first waits for the button, which is disabled while a search runs, and then for
    // the rows. With two waits of half kWaitMs per attempt, three attempts take at most about
    // three times kWaitMs before the assertion below fails.
    for (int attempt = 0; attempt < 3; ++attempt) {
      WaitUntil([&] { return search->isEnabled(); }, kWaitMs / 2);
      QTest::mouseClick(search, Qt::LeftButton);
      if (WaitUntil(listed, kWaitMs / 2))
        break;
    }
    ASSERT_TRUE(listed()) << Column(1).join(",").toStdString();
    // On a string list, contains asks for an equal element, so this asks whether a row still has
    // an empty outcome. The wait ends once each listed row shows one.
    ASSERT_TRUE(WaitUntil([&] { return !Column(2).contains(QString()); }, kWaitMs));
  }
  // Writes every row's tick, on or off, and so also clears the ticks the list has set itself for
  // devices already stored.
  void CheckOnly(const QStringList& kinds) {
    for (int row = 0; row < page->ResultList()->GetItemCount(); ++row)
      page->ResultList()->SetCheck(row, kinds.contains(Column(1)[row]));
  }
  // The LAN search list is on the first page of the device management's add dialog. The cast gives
  // null for a page of another class, so the order of the pages matters here.
  CSortListCtrl* LanList() const {
    return qobject_cast<TServerScanfDlg*>(mng->DeviceAdd()->Page(0))->ResultList();
  }
  // Aims at the middle of the cell in column 2. The row is to be selected with its tick left as it
  // is; a click that set the tick itself would make the later check on it meaningless.
  static void ClickRow(CSortListCtrl* list, int row) {
    const QRect r = list->visualRect(list->model()->index(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Saves the window as a PNG in the working directory and prints the path, for a person to look
  // at. No test here compares the pictures.
  QString Picture(const QString& name, QWidget* window) {
    const QString path = QDir::currentPath() + "/" + name + ".png";
    window->grab().save(path);
    std::printf("picture: %s\n", qPrintable(path));
    return path;
  }

  // Its window is registered as the program's main window in SetUp.
  LoginFrame frame;
  // Held by pointer so that a test can drop the dialog and build it anew after the stored devices
  // have changed.
  std::unique_ptr<TDeviceMngDlg> mng;
  int area = 0;
  // Grows through the whole test unless it is cleared, so a comparison with the full list also
  // proves that nothing else was told before.
  QStringList infos;
};

TEST_F(WizardAddDevsimTest, ADeviceAddedByHandIsStoredShownInBothTreesAndLogsIn) {
  // Catches the message boxes. Take returns those shown since the last Take, each as caption,
  // colon and text, so an empty result means that no box came up in between.
  BoxAnswers boxes;
  std::map<int, CIDevice*> added;
  // A row selected in the device management's LAN search list takes the tick of each addition,
  // which is then logged.
  CSortListCtrl* lan = LanList();
  // No search button is pressed here: the management dialog's list is expected to fill by itself,
  // and the test needs a first row to select.
  ASSERT_TRUE(WaitUntil([&] { return lan->GetItemCount() > 0; }, kWaitMs));
  // The tick is cleared first so that the ticked row found at the end can only be the work of the
  // additions.
  lan->SetCheck(0, FALSE);
  ClickRow(lan, 0);
  // The second type is added with four channels, so the number of channel rows must follow the
  // typed field: 1 for type 64 and 4 for type 16.
  for (int type : {64, 16}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const DeviceConfig c = sim->Config(type);
    CSetupWizardManualAddServer dialog(page.get());
    // The dialog only reports an addition. The page's list of added devices, counted at the end,
    // is refreshed through this callback.
    dialog.onAdded = [&] { page->RefreshAddedList(); };
    dialog.show();
    // The protocol is set before the fields are filled, because choosing it writes the type's
    // defaults into the port and login fields.
    dialog.findChild<QComboBox*>(QString::number(CSetupWizardManualAddServer::IDC_PROTOCOL))
        ->setCurrentIndex(ProtocolIndexOfType(type, 0));
    const QString name = QString("Hand%1").arg(type);
    FillManual(dialog, name, c, c.password, type == 16 ? "4" : "1");
    if (type == 16)
      Picture("wizard_manual_add", &dialog);
    Press(&dialog, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
    // The result of a QDialog starts as Rejected, so Accepted shows that the press closed the
    // dialog by way of a successful addition.
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << infos.join("; ").toStdString();
    CIDevice* device = dialog.LastAdded();
    ASSERT_NE(device, nullptr) << boxes.Take().join("; ").toStdString();
    added[type] = device;
    const int devId = int(device->GetDevID());
    EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ? and ServerName = ? and nType = ? and "
                   "AreaID = ? and DevIP = ?",
                   {devId, name, QString::number(type), area, c.address}),
              1);
    EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {devId}), type == 16 ? 4 : 1);
    // Compared with the count of users, not with a fixed number: each user must have received
    // exactly one assignment to the new device.
    EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevID = ?", {devId}),
              Rows("SELECT * FROM [UserList]"));
    EXPECT_NE(mng->Tree()->FindItemByObject(nullptr, device), nullptr);
    EXPECT_NE(device->GetTreeItem(), nullptr);
  }
  EXPECT_EQ(page->AddedDeviceCount(), 2);
  EXPECT_TRUE(lan->GetCheck(0));
  // Checked after both additions, since the stored devices log in on their own in the background
  // and the press does not wait for them.
  for (const auto& [type, device] : added)
    EXPECT_TRUE(WaitUntil([&] { return Online(device); }, kWaitMs)) << type;
  const QString trace = log.join("\n");
  EXPECT_TRUE(trace.contains("1/10003") && trace.contains("Hand64")) << trace.toStdString();
  // The addition is logged with the device's name, but its password must not get into the log.
  EXPECT_FALSE(trace.contains(sim->Config(16).password));
  EXPECT_TRUE(boxes.Take().isEmpty());
  // This hold on the cache is given up while the locals above still exist and before TearDown
  // runs. The device pointers gathered in the test must not be used after this line.
  cache.reset();
}

// The operator picks the protocol with the keyboard: the port and login fields take that type's
// factory values, so only name, address and the simulator's own port are typed, and the device
// of each type logs in through its own library and comes online.
TEST_F(WizardAddDevsimTest, EachProtocolTakesItsDefaultsAndItsManualAddComesOnline) {
  BoxAnswers boxes;
  using D = CSetupWizardManualAddServer;
  const QString user = WizardDefaultUser(), password = WizardDefaultPassword();
  struct Case {
    int type;
    QString port, password;
  };
  // Expected defaults by type. Type 256 has port 554 and the others 8200; types 20 and 22 have an
  // empty password; type 64 takes the default user name as its password as well.
  const Case cases[] = {{16, "8200", password}, {18, "8200", password}, {256, "554", password},
                        {20, "8200", ""},       {22, "8200", ""},       {64, "8200", user}};
  for (const Case& k : cases) {
    SCOPED_TRACE("type " + std::to_string(k.type));
    const DeviceConfig c = sim->Config(k.type);
    // The count before the addition, so that the probe's login can be seen as a rise.
    const std::uint64_t logins = sim->Device(k.type).Stats().logins;
    D dialog(page.get());
    dialog.show();
    const auto text = [&](int id) { return dialog.findChild<QLineEdit*>(QString::number(id)); };
    // Foreign values are put in first. If the defaults are found afterwards, the change of
    // protocol must have written them over typed text.
    text(D::IDC_PORT)->setText("9999");
    text(D::IDC_PASSWORD)->setText("typed before");
    auto* protocol = dialog.findChild<QComboBox*>(QString::number(D::IDC_PROTOCOL));
    protocol->setFocus();
    // End gives a known starting point whatever entry the dialog opened with. From there each Up
    // goes back by one: with six entries and a target index of 2, the loop runs for 2, 3 and 4,
    // three steps from index 5.
    QTest::keyClick(protocol, Qt::Key_End);
    for (int i = ProtocolIndexOfType(k.type, 0); i < protocol->count() - 1; ++i)
      QTest::keyClick(protocol, Qt::Key_Up);
    ASSERT_EQ(dialog.GetSelectedDeviceType(), k.type);
    EXPECT_EQ(text(D::IDC_PORT)->text().toStdString(), k.port.toStdString());
    EXPECT_EQ(text(D::IDC_USER)->text().toStdString(), user.toStdString());
    EXPECT_EQ(text(D::IDC_PASSWORD)->text().toStdString(), k.password.toStdString());

    const QString name = QString("Typed%1").arg(k.type);
    Type(&dialog, D::IDC_NAME, name);
    Type(&dialog, D::IDC_ADDRESS, c.address);
    // The simulator listens on a port of its own, so the factory port just checked has to be
    // replaced. User and password stay as the protocol set them, and the login must work with
    // them.
    Type(&dialog, D::IDC_PORT, QString::number(c.dataPort));
    Press(&dialog, D::IDC_ADD_CLOSE);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << infos.join("; ").toStdString();
    CIDevice* device = dialog.LastAdded();
    ASSERT_NE(device, nullptr) << boxes.Take().join("; ").toStdString();
    EXPECT_EQ(device->GetDevType(), k.type);
    // Greater, not exactly one more: the stored device logs in by itself after the probe, and that
    // login may already be counted.
    EXPECT_GT(sim->Device(k.type).Stats().logins, logins) << "the probe reached the device";
    EXPECT_TRUE(WaitUntil([&] { return Online(device); }, kWaitMs));
  }
  EXPECT_TRUE(boxes.Take().isEmpty());
  cache.reset();
}

// Two ONVIF cameras on one address, the first refusing the factory login: every road that
// probes an ONVIF login reaches the camera on the port it was given, not the one that answers
// the discovery first.
TEST_F(WizardAddDevsimTest, EveryOnvifProbeReachesThePortItWasGiven) {
  const DeviceConfig first = sim->Config(256);
  // The camera that shares the address now refuses the factory login, so a probe that strays to it
  // fails and cannot pass by chance.
  sim->Device(256).SetPassword("changed");
  DeviceConfig second = DeviceConfig::ForType(256, 40);
  second.address = first.address;
  // With port 0 the simulator picks the ports itself. They are known only after the device is
  // added, which is why the configuration is read back below before it is used.
  second.dataPort = 0;
  second.httpPort = 0;
  QString error;
  const int at = sim->Sim().AddDevice(second, &error);
  ASSERT_GE(at, 0) << error.toStdString();
  second = sim->Sim().Device(at)->Config();
  NEW_DEVICE typed;
  typed.host = second.address;
  typed.port = second.dataPort;
  typed.type = 256;
  typed.user = second.user;
  typed.password = second.password;
  int code = 0;
  // Each entry wraps one probe function behind the same yes or no, so that all of them can be held
  // to the same two checks.
  const std::pair<const char*, std::function<bool()>> roads[] = {
      {"wizard manual add and correction",
       [&] { return RunManualProbe(ManualProbe::Onvif, typed).ok; }},
      {"wizard batch add and login check",
       [&] {
         return RunLoginRule(LoginRuleForKind("ONVIF"), second.address, second.dataPort, {},
                             &code) == TRUE;
       }},
      {"device form's add", [&] { return RunDeviceProbe(LoginProbe::Onvif, typed); }},
  };
  for (const auto& [road, probe] : roads) {
    // The login count of the second camera is taken before each probe. Exactly one more afterwards
    // proves that the success came from this camera and that the probe logged in only once.
    const std::uint64_t logins = sim->Sim().Device(at)->Stats().logins;
    EXPECT_TRUE(probe()) << road;
    EXPECT_EQ(sim->Sim().Device(at)->Stats().logins, logins + 1) << road;
  }
  cache.reset();
}

TEST_F(WizardAddDevsimTest, TheManualAddRefusesBadInputAndAWrongLoginAndStoresNothing) {
  BoxAnswers boxes;
  // Only a stored row to collide with. The refusals that meet it must come from the database,
  // before any login is tried.
  AddDevice(area, "Stored", 64, "127.0.0.9", 8200, 1);
  const DeviceConfig c = sim->Config(64);
  // Same address and same port as the stored device, under a name that is still free.
  DeviceConfig dup = c;
  dup.address = "127.0.0.9";
  dup.dataPort = 8200;
  // One above 65535, the highest port there is.
  DeviceConfig bigPort = c;
  bigPort.dataPort = 65536;
  DeviceConfig noUser = c;
  noUser.user = "";
  struct Case {
    const char* what;
    QString name;
    DeviceConfig config;
    // Numbers of the language texts expected in the box: its message and its caption.
    int text, caption;
    int holderText = 0; // the sentence naming the device that holds the name or the camera
  };
  // Each case has a single fault and is otherwise good. The stored name comes with the free
  // address of the simulated device and the stored address with a new name, so the box must belong
  // to the fault under test.
  const Case cases[] = {{"empty name", "", c, 10049, 10122},
                        {"stored name", "Stored", c, 10812, 10292, 13620},
                        {"port 65536", "New", bigPort, 10062, 10060},
                        {"stored address", "New", dup, 10820, 10122, 13621},
                        {"no user", "New", noUser, 10009, 10060}};
  const int devices = Rows("SELECT * FROM [DevMng]");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CSetupWizardManualAddServer dialog(page.get());
    dialog.show();
    FillManual(dialog, k.name, k.config, k.config.password);
    Press(&dialog, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
    const QString holder =
        k.holderText ? "\n" + FormatText(GetLanText(k.holderText), "Stored (127.0.0.9_8200)") : "";
    EXPECT_EQ(boxes.Take(),
              QStringList{GetLanText(k.caption) + ": " + GetLanText(k.text) + holder});
    // After a refusal the dialog stays open, so the operator can correct the entry.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), devices);
  }

  CSetupWizardManualAddServer dialog(page.get());
  dialog.show();
  FillManual(dialog, "Wrong", c, "not-the-password");
  Press(&dialog, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
  EXPECT_TRUE(dialog.isVisible());
  // The list was not cleared since the start of the test, so this single text also shows that none
  // of the refusals in the loop got as far as a login.
  EXPECT_EQ(infos, QStringList{GetLanText(11303)}) << "the device refused the login";
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), devices);

  // The login is right this time, so only the 33 channels are left to refuse, and the refusal
  // comes as a box, not as an info text.
  FillManual(dialog, "Many", c, c.password, "33");
  Press(&dialog, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10060) + ": " + GetLanText(10061)});
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), devices);
  cache.reset();
}

TEST_F(WizardAddDevsimTest, AnAddressThatIsNoneIsRefusedAsTheDevicePageRefusesIt) {
  BoxAnswers boxes;
  const DeviceConfig c = sim->Config(64);
  CSetupWizardManualAddServer dialog(page.get());
  dialog.show();
  // Types with real key strokes, which pass through whatever filters the field's input, as the
  // fixture's Type does not. The old content is selected first so that the keys replace it.
  const auto typeIn = [&](int id, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  typeIn(CSetupWizardManualAddServer::IDC_NAME, "Bad");
  typeIn(CSetupWizardManualAddServer::IDC_ADDRESS, "999.1.1.1");
  typeIn(CSetupWizardManualAddServer::IDC_USER, c.user);
  typeIn(CSetupWizardManualAddServer::IDC_PASSWORD, c.password);
  Press(&dialog, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10060) + ": " + GetLanText(11641)});
  // A refused login would show up as an info text, as in the test before.
  EXPECT_TRUE(infos.isEmpty()) << "no login was tried: " << infos.join("; ").toStdString();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);

  // The device page gives the same answer for the same address.
  TServerInfoDlg* form = mng->Form();
  SelectArea();
  auto* ip = form->findChild<QLineEdit*>(QString::number(TServerInfoDlg::IDC_IP));
  form->findChild<QLineEdit*>(QString::number(TServerInfoDlg::IDC_NAME))->setText("Bad");
  QTest::mouseClick(ip, Qt::LeftButton);
  QTest::keyClicks(ip, "999.1.1.1");
  QTest::mouseClick(form->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10060) + ": " + GetLanText(11641)});
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);
  cache.reset();
}

TEST_F(WizardAddDevsimTest, TheInsertionRefusesAnAddressStoredMeanwhileAndLogsOnlyWithALanRow) {
  BoxAnswers boxes;
  const DeviceConfig c = sim->Config(64);
  // Describes the simulated device with its right login, so the only thing that can stop the
  // addition is the row stored in the meantime.
  _tagDEV_DATA data;
  data.DeviceName = "Found";
  data.HostName = c.address;
  data.RTSPPort = c.dataPort;
  data.HTTPPort = 80;
  data.ChannelCount = 1;
  data.UserName = c.user;
  data.Password = c.password;
  data.DevType = 64;
  // Never stored itself. It only carries the values that the correction dialog copies into its
  // fields.
  CIDevice carrier(&data);
  CSetupWizardManualAddServer correction(page.get());
  correction.FillFromDevice(&carrier);
  correction.SetMode(CSetupWizardManualAddServer::kCorrectionMode);
  correction.show();
  // Stored by another road while the correction dialog stood open.
  AddDevice(area, "Meanwhile", 64, c.address, c.dataPort, 1);
  Press(&correction, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
  // The holder is named on a second line, built from the inside out: first name, address and port,
  // then the sentence around them.
  EXPECT_EQ(boxes.Take(),
            QStringList{GetLanText(10122) + ": " + GetLanText(10820) + "\n" +
                        FormatText(GetLanText(13621),
                                   FormatText(u"Meanwhile (%s_%d)", c.address, c.dataPort))})
      << "the add after the login proof names the device stored meanwhile";
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevIP = ?", {c.address}), 1);

  // With no row selected in the LAN search list, an addition neither ticks nor logs.
  ExecuteSql("delete from DevMng where ServerName = 'Meanwhile'");
  // Cleared so that only the second press is judged. The dialog is still open with the same
  // fields, and with the row gone the same press must now succeed.
  log.clear();
  Press(&correction, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
  ASSERT_NE(correction.LastAdded(), nullptr) << boxes.Take().join("; ").toStdString();
  EXPECT_FALSE(log.join("\n").contains("Found")) << log.join("\n").toStdString();
  cache.reset();
}

// The box says "the %d channels of this device do not fit": a one-channel device's one channel.
TEST_F(WizardAddDevsimTest, TheChannelLimitBoxNamesTheChannelsOfTheDevice) {
  BoxAnswers boxes;
  // 200 channels are stored, in the device's row and as channel rows, before a device with one
  // channel is to be added.
  const int full = AddDevice(area, "Full", 64, "127.0.0.250", 8200, 200);
  for (int i = 1; i <= 200; ++i)
    AddChannel(full, i, QString::number(i));
  SearchAll();
  CheckOnly({"VEZIDIVU"});
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  // The number in the box is 1, the channels of the device that does not fit, not the 200 already
  // stored or their sum.
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + FormatText(GetLanText(11038), 1)});
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 1);
  // The refused row loses its tick, so pressing again would not try it once more.
  EXPECT_FALSE(page->ResultList()->GetCheck(RowOf("VEZIDIVU")));
  cache.reset();
}

// Two devices on one address, the second on the next port in a sub-area: Remove deletes the one
// its row names, with its rows, and nothing else; the first stays, its found row still ticked as
// stored; removing the first then clears that tick.
TEST_F(WizardAddDevsimTest, RemoveDeletesExactlyTheDeviceItsRowNames) {
  const DeviceConfig own = sim->Config(64);
  const int yard = AddArea("Yard", area);
  const int first = AddDevice(area, "First", 64, own.address, own.dataPort, 1);
  AddChannel(first, 1, "01");
  // Same address, but one port higher: only the port and the area tell the two devices apart, so a
  // removal that went by address would hit both.
  const int second = AddDevice(yard, "Second", 64, own.address, own.dataPort + 1, 1);
  AddChannel(second, 1, "01");
  // The rows were written after SetUp had built the trees. The dialog is dropped before the main
  // tree is reloaded and then built again, so that both trees show the two devices.
  mng.reset();
  tree->ReloadTree();
  mng = std::make_unique<TDeviceMngDlg>();
  mng->resize(1280, 700);
  mng->show();
  SearchAll();
  // The row number stays good for the whole test because no further search refills the list.
  const int found = RowOf("VEZIDIVU");
  ASSERT_TRUE(page->ResultList()->GetCheck(found)) << "stored: listed ticked";
  page->RefreshAddedList();
  ReportListCtrl* added = page->AddedList();
  // Selects the row with this name, presses Remove and returns the boxes that came up. The loop
  // only selects; the deletion happens after it, so the rows do not shift while they are walked.
  const auto remove = [&](const QString& name) {
    for (int row = 0; row < added->GetItemCount(); ++row)
      if (added->GetItemText(row, 1) == name) {
        // The row must be scrolled into view first, or its rectangle could lie outside the
        // viewport and the click would miss it.
        added->scrollToItem(added->topLevelItem(row));
        QTest::mouseClick(added->viewport(), Qt::LeftButton, {},
                          added->visualItemRect(added->topLevelItem(row)).center());
      }
    // Declared just before the press, so that it catches the question of this removal alone.
    BoxAnswers boxes;
    QTest::mouseClick(Button(CSetupWizardSearchDev::kDeleteId), Qt::LeftButton);
    return boxes.Take();
  };

  EXPECT_EQ(remove("Second"),
            QStringList{GetLanText(10292) + ": " + GetLanText(10042) + "\nSecond"});
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {second}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {second}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {first}), 1);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {first}), 1);
  CDeviceBase* kept = cache->FindDeviceByID(UINT(first));
  ASSERT_NE(kept, nullptr);
  // The cached object must be untouched as well: not marked as removed, and still with its item in
  // the tree.
  EXPECT_FALSE(dynamic_cast<CIDevice*>(kept)->IsRemoved());
  EXPECT_NE(kept->GetTreeItem(), nullptr);
  EXPECT_TRUE(page->ResultList()->GetCheck(found)) << "the first is still stored";
  EXPECT_EQ(page->AddedDeviceCount(), 1);

  EXPECT_EQ(remove("First").size(), 1);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);
  EXPECT_FALSE(page->ResultList()->GetCheck(found)) << "no longer stored";
  cache.reset();
}

TEST_F(WizardAddDevsimTest, TheBatchAddStoresEveryCheckedDeviceOfItsKindOnceAndTheyLogIn) {
  BoxAnswers boxes;
  // Pressed before any search: with nothing listed there is nothing to add, and a single box says
  // so.
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + GetLanText(11050)});
  SearchAll();
  CheckOnly({"VEZIDIVU", "DVR", "ONVIF"});
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  EXPECT_TRUE(Button(CSetupWizardSearchDev::kBatchAddId)->isEnabled());
  EXPECT_TRUE(boxes.Take().isEmpty());
  const DeviceConfig own = sim->Config(64), dvr = sim->Config(16), onvif = sim->Config(256);
  const QString ownName = QString("VEZIDIVU_%1_%2").arg(own.address).arg(own.dataPort);
  const QString dvrName = QString("DVR_%1_%2").arg(dvr.address).arg(dvr.dataPort);
  // An ONVIF camera is named after its HTTP port, while the row stores its data port as DevPort.
  // The checks below keep the two apart.
  const QString onvifName = QString("ONVIF_%1_%2").arg(onvif.address).arg(onvif.httpPort);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = ? and nType = '64' and DevIP = ? and "
                 "AreaID = ? and ChannelNum = '1'",
                 {ownName, own.address, area}),
            1);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = ? and nType = '16' and DevIP = ?",
                 {dvrName, dvr.address}),
            1);
  db::Recordset rs = OpenRecordset("SELECT * FROM [DevMng] where ServerName = ?", {onvifName});
  ASSERT_FALSE(rs.IsEOF()) << infos.join("; ").toStdString();
  EXPECT_EQ(VariantToInt(rs.Field("nType")), 256);
  EXPECT_EQ(VariantToString(rs.Field("DevPort")), QString::number(onvif.dataPort))
      << "the port the camera streams on";
  // Contains, not equals: for an ONVIF camera the field holds a longer service address with the IP
  // inside it.
  EXPECT_TRUE(VariantToString(rs.Field("DevIP")).contains(onvif.address))
      << "the ONVIF service address: " << VariantToString(rs.Field("DevIP")).toStdString();
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), 3);
  // Every one of the three devices is assigned to each user, under the area the devices were
  // stored in.
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where ParentID = ?", {area}),
            3 * Rows("SELECT * FROM [UserList]"));
  EXPECT_EQ(page->AddedDeviceCount(), 3);
  for (const QString& name : {ownName, dvrName, onvifName}) {
    CIDevice* device = StoredDevice(name);
    ASSERT_NE(device, nullptr) << name.toStdString();
    EXPECT_NE(mng->Tree()->FindItemByObject(nullptr, device), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return Online(device); }, kWaitMs)) << name.toStdString();
  }
  EXPECT_FALSE(log.join("\n").contains(WizardDefaultPassword()));

  // Pressed again without touching the ticks: the rows are now stored, and neither a second copy
  // nor a box may result.
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 3) << "stored devices are passed over";
  EXPECT_TRUE(boxes.Take().isEmpty());
  cache.reset();
}

// A device whose channel row is not there to read back is unticked and ends the batch; with no
// user to assign a device to, the batch ends after that device, which stays ticked.
TEST_F(WizardAddDevsimTest, TheBatchEndsWithoutAChannelRowReadBackOrWithoutAUser) {
  BoxAnswers boxes;
  SearchAll();
  CheckOnly({"VEZIDIVU", "DVR", "ONVIF"});
  CSortListCtrl* list = page->ResultList();
  QPushButton* batch = Button(CSetupWizardSearchDev::kBatchAddId);
  // A snapshot of the ticks in the order of the rows, so that one comparison shows which row the
  // batch dropped and which it left alone.
  const auto checks = [&] {
    QList<bool> out;
    for (int row = 0; row < list->GetItemCount(); ++row)
      out << bool(list->GetCheck(row));
    return out;
  };

  // Deletes each channel row the moment it is inserted. The insertion itself succeeds, and only
  // reading the row back finds nothing.
  ASSERT_TRUE(ExecuteSql("CREATE TRIGGER lose_channels AFTER INSERT ON ChannelMng BEGIN "
                         "DELETE FROM ChannelMng WHERE ChannelID = new.ChannelID; END"));
  QTest::mouseClick(batch, Qt::LeftButton);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 1) << "the batch ended at the first row";
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), 0);
  EXPECT_EQ(checks(), QList<bool>({false, true, true}));
  EXPECT_TRUE(batch->isEnabled());

  ASSERT_TRUE(ExecuteSql("DROP TRIGGER lose_channels"));
  // The users are taken away under the batch; the assignment it made before stays.
  ExpectKnownFault(Invariant::DatabaseIntegrity, "the users the test takes away",
                   "DeviceAssignInfo: row \\d+ refers to");
  ASSERT_TRUE(ExecuteSql("delete from UserList"));
  // The first row lost its tick in the run before, so this run starts at the second. That device
  // is stored with its channel, finds no user, and the batch stops before the third: two devices,
  // one channel.
  QTest::mouseClick(batch, Qt::LeftButton);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 2) << "the batch ended after the second row";
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), 1) << "that device is whole";
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo]"), 1) << "the first device's, to the user then";
  EXPECT_EQ(checks(), QList<bool>({false, true, true}));
  EXPECT_TRUE(batch->isEnabled());
  EXPECT_TRUE(boxes.Take().isEmpty());
  cache.reset();
}

TEST_F(WizardAddDevsimTest, ARefusedDefaultLoginGoesToTheCorrectionDialogWhichAddsTheDevice) {
  BoxAnswers boxes;
  // Changed before the search, so the default login that the batch tries is refused by the device.
  sim->Device(16).SetPassword("changed");
  SearchAll();
  CheckOnly({"DVR"});
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  // Two texts in this order: the refusal of the login, then the closing summary with the row's
  // address.
  EXPECT_EQ(infos, (QStringList{GetLanText(11303),
                                FormatText(GetLanText(13704), sim->Config(16).address)}))
      << "the row handed to the correction is named so, not as not added";
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);
  // The dialog is open although the click has already returned, so the batch does not wait for it.
  // The batch keeps it, and the test reaches it from there.
  CSetupWizardManualAddServer* correction = page->Batch().CorrectionDialog();
  ASSERT_NE(correction, nullptr);
  ASSERT_TRUE(correction->isVisible());
  EXPECT_EQ(correction->windowTitle(), GetLanText(11305));
  EXPECT_EQ(correction->Mode(), CSetupWizardManualAddServer::kCorrectionMode);
  const DeviceConfig dvr = sim->Config(16);
  const QString name = QString("DVR_%1_%2").arg(dvr.address).arg(dvr.dataPort);
  const auto text = [&](int id) {
    return correction->findChild<QLineEdit*>(QString::number(id))->text();
  };
  EXPECT_EQ(text(CSetupWizardManualAddServer::IDC_NAME), name);
  EXPECT_EQ(text(CSetupWizardManualAddServer::IDC_ADDRESS), dvr.address);
  // The field shows the password that was tried, so the operator sees what the device refused.
  EXPECT_EQ(text(CSetupWizardManualAddServer::IDC_PASSWORD), WizardDefaultPassword());
  Picture("wizard_correction", correction);
  EXPECT_TRUE(look::Faults(correction, QRect(correction->pos(), correction->size())).isEmpty())
      << look::Faults(correction, QRect(correction->pos(), correction->size()))
             .join("\n")
             .toStdString();

  // Only the password is corrected. Name, address, port and type must come from the found row,
  // which the checks on the name and on type 16 below rely on.
  Type(correction, CSetupWizardManualAddServer::IDC_PASSWORD, "changed");
  Press(correction, CSetupWizardManualAddServer::IDC_ADD_CLOSE);
  EXPECT_FALSE(correction->isVisible());
  CIDevice* device = StoredDevice(name);
  ASSERT_NE(device, nullptr) << boxes.Take().join("; ").toStdString();
  EXPECT_EQ(device->GetDevType(), 16) << "a corrected recorder stays a recorder";
  EXPECT_EQ(page->AddedDeviceCount(), 1);
  EXPECT_TRUE(WaitUntil([&] { return Online(device); }, kWaitMs));
  cache.reset();
}

// The batch ends at a row handed to the correction dialog: the summary names that row as handed
// over and every checked row after it as not tried, not as "not added".
TEST_F(WizardAddDevsimTest, TheSummaryNamesTheRowHandedOverAndThoseTheBatchNeverTried) {
  BoxAnswers boxes;
  sim->Device(16).SetPassword("changed");
  SearchAll();
  CheckOnly({"VEZIDIVU", "DVR", "ONVIF"});
  infos.clear();
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  // The expected summary is worked out from the list as it stands, since the order of the rows is
  // not fixed. For VEZIDIVU, DVR, ONVIF it is added, handed over, not tried; with DVR first, the
  // other two are not tried.
  QList<ROW_FATE> fates; // in the list's order
  bool ended = false;
  for (int row = 0; row < page->ResultList()->GetItemCount(); ++row) {
    const QString kind = Column(1)[row], ip = Column(4)[row];
    const DeviceConfig c = sim->Config(kind == "DVR" ? 16 : kind == "ONVIF" ? 256 : 64);
    if (ended)
      fates << ROW_FATE{RowFate::NotTried, ip, {}};
    else if (kind == "DVR")
      fates << ROW_FATE{RowFate::ToManualAdd, ip, {}};
    else
      fates << ROW_FATE{RowFate::Added,
                        kind == "ONVIF" ? QString("ONVIF_%1_%2").arg(c.address).arg(c.httpPort)
                                        : QString("VEZIDIVU_%1_%2").arg(c.address).arg(c.dataPort),
                        {}};
    // Set after the row's own fate is noted, so the DVR row counts as handed over and only the
    // rows behind it as not tried.
    ended = ended || kind == "DVR";
  }
  ASSERT_FALSE(infos.isEmpty());
  // Only the last text is compared, because the refused login is told before the summary.
  EXPECT_EQ(infos.last(), AddSummaryText(fates)) << infos.join(" | ").toStdString();
  EXPECT_TRUE(boxes.Take().isEmpty());
  cache.reset();
}

TEST_F(WizardAddDevsimTest, ADeviceOutsideTheNetworkMovesOnlyWhenConfirmedToAFreeAddress) {
  BoxAnswers boxes;
  // The PC's network differs from the devices' in its third part.
  const QStringList device = FamilySimulator::Address(20).split('.');
  // The new third part always differs from the device's and stays between 1 and 250: 7 becomes 8,
  // 249 becomes 250, 250 becomes 1 and 255 becomes 6.
  const QString net = QString("127.%1.%2.").arg(device[1]).arg(device[2].toInt() % 250 + 1);
  page->localAddresses = [net] { return QStringList{net + "1"}; };
  SearchAll();
  CheckOnly({"VEZIDIVU"});
  const DeviceConfig before = sim->Config(64);
  CWizardBatchAdd& batch = page->Batch();
  // Loopback is always this computer's network: the PC's network is narrowed to its own third
  // part so that the device stands for one found elsewhere.
  batch.hooks.inNetwork = [net](const QString& ip) { return ip.startsWith(net); };
  QStringList asked, offered;
  // Only the very first question is answered with "taken". The list keeps growing over both runs,
  // so in the second run every address counts as free.
  batch.hooks.addressInUse = [&](const QString& ip) {
    asked << ip;
    return asked.size() == 1; // the first address answers: taken
  };
  bool agree = false;
  // Reads agree by reference, so one hook serves both runs: the first declines and the second,
  // after the flag is turned, accepts.
  batch.hooks.confirmMove = [&](const QString& from, const QString& to) {
    EXPECT_EQ(from, before.address);
    offered << to;
    return agree;
  };

  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  // The third text repeats the second as the reason in brackets, without its last character.
  EXPECT_EQ(infos, (QStringList{
                       FormatText(GetLanText(11295), before.address),
                       FormatText(GetLanText(11783), before.address),
                       FormatText(GetLanText(13703),
                                  QString("%1 (%2)").arg(
                                      before.address,
                                      FormatText(GetLanText(11783), before.address).chopped(1)))}))
      << "the declined row is told, and the batch ends naming it with its reason";
  ASSERT_EQ(offered.size(), 1);
  // Two questions for one offer: the first address was taken, the second was free and is the one
  // offered.
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(offered[0], asked[1]) << "a taken address is never offered";
  EXPECT_TRUE(offered[0].startsWith(net));
  // That nothing happens cannot be waited for, so a move sent by mistake is given 300 ms to reach
  // the device before its address is checked.
  QTest::qWait(300);
  EXPECT_EQ(sim->Config(64).address, before.address) << "declined: the device stays";
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);

  agree = true;
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  ASSERT_EQ(offered.size(), 2);
  const QString moved = offered[1];
  EXPECT_TRUE(moved.startsWith(net));
  // The device takes its new address some time after the press, so the test waits for it. The
  // search below must not start earlier, or it could list the old address.
  ASSERT_TRUE(WaitUntil([&] { return sim->Config(64).address == moved; }, kWaitMs));
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0) << "a moved device waits for the next search";

  SearchAll();
  CheckOnly({"VEZIDIVU"});
  ASSERT_EQ(Column(4)[RowOf("VEZIDIVU")], moved);
  // The device now lies inside the network that the hook accepts, so this press goes straight to
  // the login and the addition.
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevIP = ?", {moved}), 1);
  CIDevice* added =
      StoredDevice(QString("VEZIDIVU_%1_%2").arg(moved).arg(sim->Config(64).dataPort));
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Online(added); }, kWaitMs));
  EXPECT_TRUE(boxes.Take().isEmpty());
  cache.reset();
}

TEST_F(WizardAddDevsimTest, TheWizardWalksItsPagesAndItsFinishStoresTheStartUpChoice) {
  BoxAnswers boxes;
  // The finish is checked by the start-up entry in Systemcfg.xml, so the test's home folder first
  // gets a copy of that file.
  QFile::copy(QString(VZ_RESOURCE_DIR) + "/home/Systemcfg.xml", home.path("Systemcfg.xml"));
  WizardTestHost host;
  host.settings.Disk = {home.path("disk/")};
  QDir().mkpath(home.path("disk"));
  host.settings.ResSize = 10240;
  host.settings.SwitchTime = 30;
  CSetupWizardDlg wizard;
  EXPECT_EQ(wizard.Window(), nullptr) << "only held, no window";
  ASSERT_TRUE(wizard.Create(&host));
  QDialog* w = wizard.Window();
  w->show();
  // Finds a button anywhere below the wizard's window, so the ids of the search page's buttons
  // work here too.
  const auto button = [&](int id) { return w->findChild<QPushButton*>(QString::number(id)); };
  const auto next = [&] { QTest::mouseClick(button(CSetupWizardDlg::IDC_NEXT), Qt::LeftButton); };
  const auto back = [&] { QTest::mouseClick(button(CSetupWizardDlg::IDC_BACK), Qt::LeftButton); };
  auto* startup = w->findChild<QCheckBox*>(QString::number(CSetupWizardDlg::IDC_STARTUP));
  EXPECT_EQ(wizard.GetPageCount(), 4);
  EXPECT_EQ(wizard.GetCurrentPage(), 1);
  EXPECT_TRUE(startup->isChecked());
  EXPECT_FALSE(button(CSetupWizardDlg::IDC_BACK)->isVisible());
  std::vector<QString> pictures;
  pictures.push_back(Picture("wizard_page1", w));

  next();
  EXPECT_EQ(wizard.GetCurrentPage(), 2);
  EXPECT_TRUE(wizard.SearchPage()->isVisible());
  EXPECT_EQ(button(CSetupWizardDlg::IDC_NEXT)->text(), GetLanText(11287));
  EXPECT_FALSE(button(CSetupWizardSearchDev::kSearchId)->isEnabled()) << "the search started";
  pictures.push_back(Picture("wizard_page2", w));
  next(); // no device added yet: the QR page is skipped
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(11278) + ": " + GetLanText(11306)});
  EXPECT_EQ(wizard.GetCurrentPage(), 4);
  EXPECT_EQ(button(CSetupWizardDlg::IDC_NEXT)->text(), GetLanText(11294));
  pictures.push_back(Picture("wizard_page4", w));
  // Going back does not skip the QR page, unlike the step forward without a device: 4 leads to 3.
  back();
  EXPECT_EQ(wizard.GetCurrentPage(), 3);
  EXPECT_TRUE(wizard.QrPage()->isVisible());
  pictures.push_back(Picture("wizard_page3", w));
  back();
  back();
  EXPECT_EQ(wizard.GetCurrentPage(), 1);
  EXPECT_FALSE(button(CSetupWizardDlg::IDC_BACK)->isVisible());
  EXPECT_EQ(button(CSetupWizardDlg::IDC_NEXT)->text(), GetLanText(11280));
  // The offscreen screen is smaller than the program's smallest; the window's own controls count.
  EXPECT_TRUE(look::Faults(w, QRect(w->pos(), w->size())).isEmpty())
      << look::Faults(w, QRect(w->pos(), w->size())).join("\n").toStdString();

  // Turned off because the box starts out ticked: only a changed choice shows that the finish
  // stores what the operator set.
  startup->setChecked(false);
  next();
  next();
  // Drops the box about no added device, already checked above. It appears again because the
  // second step once more goes from page 2 to page 4.
  boxes.Take();
  ASSERT_EQ(wizard.GetCurrentPage(), 4);
  // On the last page the same button finishes the wizard: the window closes as accepted, the host
  // reloads its configuration once and the flag becomes 0.
  next();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.wizardFlag, 0);
  QFile file(Folders::ProgramPath("Systemcfg.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<StartupDisplayWizard>0</StartupDisplayWizard>"));
  cache.reset();
}

// Devices this computer reaches on loopback addresses are in its network whatever its other
// addresses are: the batch adds all three without offering a move, and ends by naming them.
TEST_F(WizardAddDevsimTest, TheBatchAddsLoopbackDevicesWithoutAMoveAndEndsWithWhatItAdded) {
  BoxAnswers boxes;
  // An address from the range reserved for documentation, which shares no network with the
  // loopback addresses of the devices.
  page->localAddresses = [] { return QStringList{"192.0.2.1"}; };
  SearchAll();
  CheckOnly({"VEZIDIVU", "DVR", "ONVIF"});
  QStringList offered;
  // Declines and records. An offer would leave its device out and be seen in the list, so the test
  // cannot pass with a move offered.
  page->Batch().hooks.confirmMove = [&](const QString& from, const QString&) {
    offered << from;
    return false;
  };
  infos.clear();
  QTest::mouseClick(Button(CSetupWizardSearchDev::kBatchAddId), Qt::LeftButton);
  EXPECT_TRUE(offered.isEmpty()) << offered.join(", ").toStdString();
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(page->AddedDeviceCount(), 3);
  const DeviceConfig own = sim->Config(64), dvr = sim->Config(16), onvif = sim->Config(256);
  const std::map<QString, QString> nameOf{
      {"VEZIDIVU", QString("VEZIDIVU_%1_%2").arg(own.address).arg(own.dataPort)},
      {"DVR", QString("DVR_%1_%2").arg(dvr.address).arg(dvr.dataPort)},
      {"ONVIF", QString("ONVIF_%1_%2").arg(onvif.address).arg(onvif.httpPort)}};
  // The summary lists the devices in the order of the rows, which depends on the search, so the
  // names are put in that order before they are compared.
  QStringList names; // in the order of the list's rows
  for (const QString& kind : Column(1))
    names << nameOf.at(kind);
  // The whole list is compared: one closing summary and no text before it.
  EXPECT_EQ(infos, QStringList{FormatText(GetLanText(13700), names.join(", "))})
      << "no move offered, nothing else to tell";
  for (const QString& name : names) {
    CIDevice* device = StoredDevice(name);
    ASSERT_NE(device, nullptr) << name.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Online(device); }, kWaitMs)) << name.toStdString();
  }
  cache.reset();
}
