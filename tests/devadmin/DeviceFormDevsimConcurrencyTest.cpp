// The device form against simulated devices: a device of each family typed into the form is
// added, logs in and shows in both trees; an edit keeps its arming and schedule; a delete removes
// exactly its rows; the 200-channel limit refuses and writes nothing; the container's pages and
// the form look finished.
#include "adapters/FamilySimulator.h"
#include "adapters/P2PSdk.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "adapters/ZelkSdk.h"
#include "devadmin/AreaAddDlg.h"
#include "devadmin/DeviceAddSteps.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/DeviceSetupDlg.h"
#include "devadmin/DeviceSetupForm.h"
#include "devadmin/DlgDeviceAdd.h"
#include "devadmin/FoundDeviceRules.h"
#include "devadmin/RemoteConfigHosts.h"
#include "devadmin/ServerInfoDlg.h"
#include "devadmin/SetupComponents.h"
#include "device/DeviceSetupWindow.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/CheckBoxTree.h"
#include "device/tree/RemoteConfig.h"
#include "events/DiskServer.h"
#include "events/RecPlanCfgDlg.h"
#include "liveview/GroupTreeDlg.h"
#include "platform/Format.h"
#include "support/LookCheck.h"
#include "support/WaitUntil.h"
#include "users/LogDlg.h"
#include "widgets/DragTreeCtrl.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinTheme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

namespace {} // namespace

// Drives the management container as an operator would: select a node, fill in the form, press a
// button. The results are then read from the database, the trees, the log and the boxes. Tests
// that let devices log in reset the cache themselves while their simulator still exists.
class DeviceFormDevsimTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    area = AddArea("Depot");
    MakeTree();
    // The main window and the log recording are in place before the container is built, so that
    // nothing it does from its construction on is missed.
    RegisterMainWindow(frame.GetSafeHwnd());
    RecordLog();
    mng = std::make_unique<TDeviceMngDlg>();
    mng->resize(1280, 700);
    mng->show();
    // The form belongs to the container, so this pointer is valid only until mng is reset.
    form = mng->Form();
  }
  // The container shows objects of the tree fixture, so it is destroyed before them.
  void TearDown() override {
    mng.reset();
    TreeFixture::TearDown();
  }

  // The node is scrolled into view first because the click goes to a position in the viewport. A
  // failed assertion leaves only this helper, not the test that called it.
  void Select(const CDeviceBase* object) {
    TConfigTree* config = mng->Tree();
    QTreeWidgetItem* node = config->FindItemByObject(nullptr, object);
    ASSERT_NE(node, nullptr);
    config->scrollToItem(node);
    QTest::mouseClick(config->viewport(), Qt::LeftButton, {}, At(node));
  }
  CDeviceBase* Area() const { return cache->FindAreaByID(UINT(area)); }
  template <class W> W* Control(int id) const { return form->findChild<W*>(QString::number(id)); }
  // setText replaces the whole content and does not emit textEdited, unlike typed keys. A check
  // that hangs on real typing needs key clicks instead.
  void Type(int id, const QString& text) { Control<QLineEdit>(id)->setText(text); }
  void Press(int id) { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }

  // Types the device into the form under the area and presses OK.
  CIDevice* AddByForm(const QString& name, int type, const DeviceConfig& c, int channels) {
    // The selected area is the one the new device goes to, so it is clicked before any field is
    // filled.
    Select(Area());
    // These two types are reached by a P2P id in the address field. The others use the IP field
    // and need a protocol chosen.
    const bool p2p = type == 128 || type == 288;
    // On the indicator: a radio button takes clicks only on its indicator and text.
    auto* kind =
        Control<QRadioButton>(p2p ? TServerInfoDlg::IDC_KIND_P2P : TServerInfoDlg::IDC_KIND_IP);
    QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(8, kind->height() / 2));
    // The protocol comes before port, user and password because choosing one fills in factory
    // values, which would overwrite what had been typed.
    if (!p2p)
      Control<QComboBox>(TServerInfoDlg::IDC_PROTOCOL)
          ->setCurrentIndex(ProtocolIndexOfType(type, 0));
    Type(TServerInfoDlg::IDC_NAME, name);
    Type(p2p ? TServerInfoDlg::IDC_ADDRESS : TServerInfoDlg::IDC_IP, p2p ? c.p2pId : c.address);
    Type(TServerInfoDlg::IDC_PORT, QString::number(c.dataPort));
    Type(TServerInfoDlg::IDC_USER, c.user);
    Type(TServerInfoDlg::IDC_PASSWORD, c.password);
    Type(TServerInfoDlg::IDC_CHANNELS, QString::number(channels));
    Press(IDOK);
    // Null after a refusal, which the tests use as the sign that nothing was added.
    return form->LastAdded();
  }
  static int Rows(const QString& sql, const QVariantList& params = {}) {
    return GetRecordCount(sql, params);
  }
  // A device at an address where nothing listens.
  static DeviceConfig Unanswered(int port) {
    // No login can succeed here. That is enough for tests about rows, names and folders, since the
    // form adds the device all the same.
    DeviceConfig c;
    c.address = "127.0.0.252";
    c.dataPort = port;
    c.user = "u";
    c.password = "p";
    return c;
  }
  // A camera "Keep" and a DVR "Gate" of four channels, typed into the form.
  void AddKeepAndGate(FamilySimulator& sim) {
    // Keep has one channel and Gate four, five rows together. The tests rely on these numbers when
    // they count what a delete leaves.
    keep = AddByForm("Keep", 64, sim.Config(64), 1);
    gate = AddByForm("Gate", 16, sim.Config(16), 4);
    // This assertion ends only the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE before
    // they use either pointer.
    ASSERT_TRUE(keep && gate);
  }

  LoginFrame frame;
  CIDevice* keep = nullptr;
  CIDevice* gate = nullptr;
  std::unique_ptr<TDeviceMngDlg> mng;
  TServerInfoDlg* form = nullptr;
  int area = 0;
};

TEST_F(DeviceFormDevsimTest, EveryFamilyTypedInIsAddedLogsInAndShowsInBothTrees) {
  // The P2P library is started before the first P2P device is added, its audio and video part
  // second. The end of the test undoes this in reverse order.
  ASSERT_EQ(VornIOTC_Init(), 0);
  ASSERT_EQ(VornIOTC_AVInit(256), 0);
  FamilySimulator sim;
  BoxAnswers boxes;
  std::map<int, CIDevice*> added;
  for (int type : FamilySimulator::kFamilies) {
    SCOPED_TRACE("type " + std::to_string(type));
    const DeviceConfig c = sim.Config(type);
    // Type 16 is added as a recorder with four channels, the other families with one. The channel
    // count below follows the same rule.
    CIDevice* device = AddByForm(QString("Dev%1").arg(type), type, c, type == 16 ? 4 : 1);
    ASSERT_NE(device, nullptr) << boxes.Take().join("; ").toStdString();
    EXPECT_EQ(device->GetDevType(), type);
    added[type] = device;
    const int devId = int(device->GetDevID());
    EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ? and nType = ? and AreaID = ?",
                   {devId, QString::number(type), area}),
              1);
    EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {devId}), type == 16 ? 4 : 1);
    // A new device is assigned to each user, so its assignment rows under this area must equal the
    // number of users.
    EXPECT_EQ(
        Rows("SELECT * FROM [DeviceAssignInfo] where DevID = ? and ParentID = ?", {devId, area}),
        Rows("SELECT * FROM [UserList]"));
    EXPECT_NE(mng->Tree()->FindItemByObject(nullptr, device), nullptr);
  }
  EXPECT_EQ(added[128]->GetHostNameType(), 3);
  EXPECT_EQ(added[288]->GetHostNameType(), 3);
  // Channels are named by their number in two digits, so the recorder's fourth channel is "04" and
  // there is exactly one.
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID in (SELECT DevID FROM [DevMng] where "
                 "nType = '16') and ChName = '04'"),
            1);
  // Waiting starts only after all devices were added, so the logins of the families overlap as
  // they do in use and one family cannot hide that it blocks another.
  for (const auto& [type, device] : added) {
    SCOPED_TRACE("type " + std::to_string(type));
    EXPECT_TRUE(WaitUntil(
        [&] {
          // The login state and the icons in both trees are awaited together, because the icons
          // may follow the login a moment later.
          return device->IsLogined() &&
                 TBaseTree::GetItemImage(device->GetTreeItem()) == kImageDeviceOnline &&
                 TBaseTree::GetItemImage(mng->Tree()->FindItemByObject(nullptr, device)) ==
                     kImageDeviceOnline;
        },
        kWaitMs));
  }
  EXPECT_TRUE(boxes.Take().isEmpty());
  // A password must not reach the log. Those of up to three characters are left out, since so
  // short a text can occur in a log line by chance.
  const QString trace = log.join("\n");
  for (const auto& [type, device] : added)
    if (device->GetPassword().size() > 3) {
      EXPECT_FALSE(trace.contains(device->GetPassword())) << trace.toStdString();
    }
  cache.reset(); // logs every device out before the simulator goes
  // The library is shut down only after the cache has gone, because the logged-in P2P devices
  // still use it until then.
  VornIOTC_AVUnInit();
  VornIOTC_UnInit();
}

TEST_F(DeviceFormDevsimTest, AnEditKeepsArmingAndScheduleAndADeleteRemovesExactlyItsRows) {
  FamilySimulator sim;
  BoxAnswers boxes;
  ASSERT_NO_FATAL_FAILURE(AddKeepAndGate(sim));
  const int gateId = int(gate->GetDevID());
  // These values are set in the row behind the form's back. A save that rewrote the whole row from
  // the form's fields would reset them.
  ASSERT_TRUE(ExecuteSql("update DevMng set IsDefence=1, ScheduleID=3, VtduID=2, ProcOffline=1, "
                         "SoundFile='bell.wav', RingTime=12 where DevID = ?",
                         {gateId}));
  Select(gate);
  EXPECT_EQ(Control<QLineEdit>(TServerInfoDlg::IDC_NAME)->text(), "Gate");
  Type(TServerInfoDlg::IDC_NAME, "Gate 2");
  // In a statement put together from text, the apostrophe would end the literal early. Here it has
  // to arrive in LoginPsw unchanged.
  Type(TServerInfoDlg::IDC_PASSWORD, "p'w"); // a wrong password, with an apostrophe
  Press(IDOK);
  db::Recordset rs = OpenRecordset("SELECT * FROM [DevMng] where DevID = ?", {gateId});
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(VariantToString(rs.Field("ServerName")), "Gate 2");
  EXPECT_EQ(VariantToString(rs.Field("LoginPsw")), "p'w");
  EXPECT_EQ(VariantToInt(rs.Field("nType")), 16);
  EXPECT_EQ(VariantToInt(rs.Field("IsDefence")), 1);
  EXPECT_EQ(VariantToInt(rs.Field("ScheduleID")), 3);
  EXPECT_EQ(VariantToInt(rs.Field("VtduID")), 2);
  EXPECT_EQ(VariantToInt(rs.Field("ProcOffline")), 1);
  EXPECT_EQ(VariantToString(rs.Field("SoundFile")), "bell.wav");
  EXPECT_EQ(VariantToInt(rs.Field("RingTime")), 12);
  // One save renames the node in the main tree and the node in the container's own tree.
  EXPECT_EQ(gate->GetTreeItem()->text(0), "Gate 2");
  EXPECT_EQ(mng->Tree()->FindItemByObject(nullptr, gate)->text(0), "Gate 2");
  EXPECT_FALSE(log.join("\n").contains("p'w"));
  const DeviceConfig dvr = sim.Config(16);
  EXPECT_TRUE(log.contains(QString("1/10003 %1\nGate 2 (%2_%3)")
                               .arg(OperationText(10103), dvr.address)
                               .arg(dvr.dataPort)))
      << "the operation and the device on lines of their own: " << log.join(" | ").toStdString();

  // A refusal names its field apart from the text: "Name: Do not use ...".
  Type(TServerInfoDlg::IDC_NAME, "Gate/3");
  // Take hands over the boxes collected so far and starts anew, so the comparison below sees only
  // those of the next press.
  boxes.Take();
  Press(IDOK);
  EXPECT_EQ(boxes.Take(),
            QStringList{GetLanText(10292) + ": " + GetLanText(10538) + ": " + GetLanText(10701)});

  // Counted before the delete: all channel rows less Gate's four. With Keep's single channel that
  // leaves 1, and a delete that reached too far would give less.
  const int keepRows = Rows("SELECT * FROM [ChannelMng]") - 4;
  Select(gate);
  boxes.Take();
  Press(TServerInfoDlg::IDC_DELETE);
  // qWait keeps events running, so work the delete has left to the event loop is done before the
  // rows are counted.
  QTest::qWait(200);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {gateId}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng] where DevID = ?", {gateId}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevID = ? and DevType = 16", {gateId}), 0);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevID = ?", {int(keep->GetDevID())}), 1);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), keepRows);
  EXPECT_EQ(mng->Tree()->FindItemByObject(nullptr, gate), nullptr);
  cache.reset();
}

// A deleted device leaves every list of the cache at once: the log query offers none of its
// cameras, the record schedules and the IR-cut tasks (the cameras' list) no longer walk it.
TEST_F(DeviceFormDevsimTest, ADeletedDeviceLeavesTheLogQueryAndTheScheduledLists) {
  FamilySimulator sim;
  BoxAnswers boxes;
  ASSERT_NO_FATAL_FAILURE(AddKeepAndGate(sim));
  // A schedule on each channel puts both devices on the scheduled list. Without it the list would
  // have nothing to lose by the delete.
  for (CIDevice* device : {keep, gate})
    for (int i = 0; i < device->GetChannelCount(); ++i)
      device->GetSubChannel(i)->SetRecScheduleID(2);
  // The log query's cameras, "name(host_port)".
  const auto hosts = [] {
    // A new query for each call, so its list of cameras reflects the cache at that moment and not
    // at an earlier one.
    TLogDlg query;
    query.show();
    QString out;
    auto* combo = query.findChild<QComboBox*>();
    for (int i = 1; combo && i < combo->count(); ++i)
      out += combo->itemText(i) + ";";
    return out;
  };
  const QString gateHost = "(" + sim.Config(16).address + "_";
  const QString keepHost = "(" + sim.Config(64).address + "_";
  // The list is passed as a member function pointer, so one helper reads the scheduled devices as
  // well as the cameras.
  const auto names = [](bool (TDeviceCache::*list)(TDeviceCache::DeviceList&)) {
    TDeviceCache::DeviceList objects;
    (GetDeviceCache()->*list)(objects);
    QStringList out;
    for (const CDeviceBase* o : objects) {
      // A list may hold devices or channels. A channel is reported under its parent's name, so
      // Gate's four channels come down to one "Gate" once duplicates are removed.
      const auto* channel = dynamic_cast<const CIDevice*>(o);
      const CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
      out << (parent ? parent->GetDeviceName() : o->GetDeviceName());
    }
    out.removeDuplicates();
    out.sort();
    return out;
  };
  // Both devices have to be present first, otherwise their absence after the delete would prove
  // nothing.
  ASSERT_EQ(names(&TDeviceCache::GetScheduledDevices), QStringList({"Gate", "Keep"}));
  ASSERT_TRUE(hosts().contains(gateHost)) << hosts().toStdString();

  Select(gate);
  boxes.Take();
  Press(TServerInfoDlg::IDC_DELETE);
  ASSERT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = 'Gate'"), 0);
  EXPECT_EQ(names(&TDeviceCache::GetScheduledDevices), QStringList({"Keep"}));
  // No wait comes before these checks: the device must have left the lists by the time the button
  // press returns.
  EXPECT_EQ(names(&TDeviceCache::GetCameras), QStringList({"Keep"}));
  EXPECT_FALSE(hosts().contains(gateHost)) << hosts().toStdString();
  EXPECT_TRUE(hosts().contains(keepHost));
  cache.reset();
}

// The form names the area a new device goes to before any click on the tree, also in the
// program's own container, which is built before the main tree has nodes.
TEST_F(DeviceFormDevsimTest, TheFormNamesTheAreaBeforeTheTreeIsClicked) {
  const auto areaField = [](TDeviceMngDlg& container) {
    return container.Form()->findChild<QLineEdit*>(QString::number(TServerInfoDlg::IDC_AREA));
  };
  EXPECT_EQ(areaField(*mng)->text(), "Depot");
  // The main tree is taken away while the second container is built and put back at once, which
  // reproduces a program start where the container comes first.
  RegisterQelTree(nullptr);
  TDeviceMngDlg early;
  RegisterQelTree(tree.get());
  ASSERT_EQ(early.Tree()->topLevelItemCount(), 0);
  // Showing the page is what fills the empty tree. The area field can name "Depot" only after
  // that.
  early.ShowPage(0); // the management page opened from the preview bar
  early.show();
  ASSERT_GT(early.Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(areaField(early)->text(), "Depot");
}

// Choosing a protocol fills the factory port and login of its devices, by the rule the wizard's
// manual add dialog follows; an ONVIF camera is not left with the recorder's port and password.
TEST_F(DeviceFormDevsimTest, ChoosingAProtocolFillsItsDevicesFactoryPortAndLogin) {
  Select(Area());
  // A new entry leaves the protocol free to choose and at index 0, where the key presses below
  // start.
  Press(TServerInfoDlg::IDC_NEW);
  auto* protocol = Control<QComboBox>(TServerInfoDlg::IDC_PROTOCOL);
  ASSERT_TRUE(protocol->isEnabled());
  protocol->setFocus();
  ASSERT_EQ(protocol->currentIndex(), 0);
  // The order is that of the protocol list from index 1 on, because each round moves down by one
  // entry. A protocol inserted in the list needs its row here at the same place.
  const std::pair<int, TYPE_DEFAULTS> expected[] = {
      {16, {"8200", "qorte", "907135"}}, {18, {"8200", "qorte", "907135"}},
      {256, {"554", "qorte", "907135"}}, {20, {"8200", "qorte", ""}},
      {22, {"8200", "qorte", ""}},
  };
  for (const auto& [type, defaults] : expected) {
    SCOPED_TRACE(type);
    QTest::keyClick(protocol, Qt::Key_Down); // the operator's own choice
    ASSERT_EQ(form->GetSelectedDeviceType(), type);
    // The rule is checked first and the form's three fields after it, so a failure tells whether
    // the table or the filling is wrong.
    EXPECT_EQ(DefaultsOfType(type), defaults);
    EXPECT_EQ(Control<QLineEdit>(TServerInfoDlg::IDC_PORT)->text(), defaults.port);
    EXPECT_EQ(Control<QLineEdit>(TServerInfoDlg::IDC_USER)->text(), defaults.user);
    EXPECT_EQ(Control<QLineEdit>(TServerInfoDlg::IDC_PASSWORD)->text(), defaults.password);
  }
}

TEST_F(DeviceFormDevsimTest, TheChannelLimitRefusesAndWritesNothing) {
  BoxAnswers boxes;
  const int dev = AddDevice(area, "Full", 64, "127.0.0.250", 8200, 0);
  // The rows go straight into the database, so 190 channels are in use without a form entry for
  // each.
  for (int i = 1; i <= 190; ++i)
    AddChannel(dev, i, QString::number(i));
  DeviceConfig c;
  c.address = "127.0.0.251";
  c.dataPort = 8200;
  c.user = "u";
  c.password = "p";
  const int devices = Rows("SELECT * FROM [DevMng]");
  // 190 and 11 make 201, one above the limit. The counts below show that the check comes before
  // the first write: no device, channel or assignment row is left behind.
  EXPECT_EQ(AddByForm("Eleven", 64, c, 11), nullptr);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), devices);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), 190);
  EXPECT_EQ(Rows("SELECT * FROM [DeviceAssignInfo] where DevType = 64"), 0);
  const QStringList refused = boxes.Take();
  ASSERT_EQ(refused.size(), 1);
  // The box names the number of channels that was asked for.
  EXPECT_TRUE(refused.front().contains("11")) << refused.front().toStdString();
  // 190 and 10 make exactly 200, which is still accepted: the limit itself may be reached.
  EXPECT_NE(AddByForm("Ten", 64, c, 10), nullptr);
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), 200);
  // The port changes so that this entry does not share address and port with "Ten". The table is
  // already full, so 33 more channels cannot fit.
  c.dataPort = 8201;
  EXPECT_EQ(AddByForm("Thirty-three", 64, c, 33), nullptr);
  EXPECT_EQ(boxes.Take().size(), 1);
}

TEST_F(DeviceFormDevsimTest, PagesTabsAndKeysOfTheContainer) {
  // Pages 0 and 1 are remembered as the last low page, pages 4, 5 and 9 as the last high one, and
  // each visit leaves the other value alone. After 4 and then 1 the pair is 1 and 4. The order of
  // the cases therefore matters.
  struct Case {
    int page;
    bool tree, form, buttons, plan;
    int low, high;
  } cases[] = {
      {4, false, false, true, true, 0, 4},   {1, true, false, true, false, 1, 4},
      {5, false, false, false, false, 1, 5}, {0, true, true, true, false, 0, 5},
      {9, true, true, true, false, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    mng->ShowPage(c.page);
    EXPECT_EQ(mng->Tree()->isVisible(), c.tree);
    EXPECT_EQ(form->isVisible(), c.form);
    EXPECT_EQ(mng->findChild<QWidget*>("16162")->isVisible(), c.buttons);
    EXPECT_EQ(mng->findChild<QWidget*>("TRecPlanCfgDlg")->isVisible(), c.plan);
    EXPECT_EQ(mng->m_nLastLowPage, c.low);
    EXPECT_EQ(mng->m_nLastHighPage, c.high);
  }
  mng->ShowPage(0);
  // Escape and Return close or accept a plain dialog. The container is a page of the program and
  // has to stay open.
  QTest::keyClick(mng.get(), Qt::Key_Escape);
  QTest::keyClick(mng.get(), Qt::Key_Return);
  EXPECT_TRUE(mng->isVisible());
  CDlgDeviceAdd* add = mng->DeviceAdd();
  // Clicking the second tab must hide the first page as well as show its own.
  QTest::mouseClick(add->Tabs(), Qt::LeftButton, {}, add->Tabs()->tabRect(1).center());
  EXPECT_FALSE(add->Page(0)->isVisible());
  EXPECT_TRUE(add->Page(1)->isVisible());
  ASSERT_NE(mng->SetupComponent(), nullptr);
  EXPECT_EQ(mng->SetupComponent()->Language(), "en");
  EXPECT_FALSE(mng->SetupComponent()->isVisible());

  // An unregistered component: the message, and the container works on without it.
  RegisterSetupComponent(kZelkOcxClassId, nullptr);
  BoxAnswers boxes;
  // Built while the class has no factory: the constructor reports it in a box and leaves the
  // component null, so users of SetupComponent() have to expect null.
  TDeviceMngDlg bare;
  EXPECT_EQ(bare.SetupComponent(), nullptr);
  EXPECT_TRUE(boxes.Take().join("").contains("ZELKOCX Error"));
  // The registration outlasts the test, so the factory is put back for containers built later.
  RegisterSetupComponent(kZelkOcxClassId, [](QWidget* p) { return new CSetupComponent(p); });
}

TEST_F(DeviceFormDevsimTest, TheFormFitsEveryLanguage) {
  AddDevice(area, "Gate", 16, "10.0.0.1", 8200, 1);
  for (const char* lang : {"en", "cn", "ptg", "ru"}) {
    SCOPED_TRACE(lang);
    CLanTable::Global() = CLanTable(); // the first text of an id wins
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(lang)));
    // Built after the language was loaded, so that its captions are that language's. One dialog is
    // then resized through both screens.
    TDeviceMngDlg dialog;
    for (QSize screen : {QSize(1920, 1080), QSize(1280, 800)}) {
      // 120 pixels of the screen height are left for what surrounds the container: 960 remain of
      // 1080 and 680 of 800. The form itself is checked against the whole screen.
      dialog.resize(screen.width(), screen.height() - 120);
      dialog.show();
      QTest::qWait(20);
      const QStringList faults = look::Faults(dialog.Form(), QRect(QPoint(), screen));
      EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
      if (screen.width() == 1280)
        dialog.grab().save(QString("%1/devform-%2.png").arg(QDir::tempPath(), lang));
    }
  }
  // The table is shared by the whole process, so English is put back for the tests that follow.
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}

TEST_F(DeviceFormDevsimTest, ProbesRunBesideTheUserInterfaceThread) {
  BoxAnswers boxes;
  // The probe waits for a tick of the user-interface thread: a probe on that thread would never
  // see it.
  std::atomic<int> ticks{0};
  // The timer belongs to the test's thread and fires only while that thread runs its event loop. A
  // tick during a probe proves that the form kept the loop alive.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(1);
  std::vector<LoginProbe> tried;
  std::thread::id probeThread;
  // This stands in for the real login attempts. The list and the thread id are written on the
  // worker and read only after AddByForm has returned. Only ticks is used by both threads at the
  // same time, hence the atomic.
  form->SetProbe([&](LoginProbe probe, const NEW_DEVICE&) {
    probeThread = std::this_thread::get_id();
    tried.push_back(probe);
    const int from = ticks;
    // At most 500 rounds of 10 ms, so a blocked interface ends in a failed probe after about five
    // seconds and not in a hang.
    for (int i = 0; i < 500 && ticks == from; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only the last kind answers, so the three before it must fail first. Without a tick this one
    // fails too, and no device is added.
    return probe == LoginProbe::Glnk && ticks != from;
  });
  DeviceConfig c;
  c.p2pId = "VZ288-777777";
  c.dataPort = 8200;
  c.user = "u";
  c.password = "p";
  CIDevice* device = AddByForm("Remote", 288, c, 1);
  ASSERT_NE(device, nullptr) << boxes.Take().join("; ").toStdString();
  EXPECT_NE(probeThread, std::this_thread::get_id());
  // The kinds are tried in this order until one succeeds, and the one that did decides the type:
  // Glnk gives 288.
  EXPECT_EQ(tried, (std::vector<LoginProbe>{LoginProbe::HiDvr, LoginProbe::Zelk,
                                            LoginProbe::TutkP2P, LoginProbe::Glnk}));
  EXPECT_EQ(device->GetDevType(), 288);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevIP = 'VZ288-777777' and nType = '288'"), 1);
  cache.reset();
}

TEST_F(DeviceFormDevsimTest, AreasAreAddedRenamedAndRefusedFromTheFormButtons) {
  BoxAnswers boxes;
  // No area selected yet after a device: the buttons only say so.
  DeviceConfig c;
  c.address = "127.0.0.252"; // nothing listens there
  c.dataPort = 8200;
  c.user = "u";
  c.password = "p";
  CIDevice* cam = AddByForm("Cam", 64, c, 1);
  ASSERT_NE(cam, nullptr);
  Select(cam);
  // A device is selected and not an area, so the button opens no dialog and only shows its
  // message.
  Press(TServerInfoDlg::IDC_ADD_AREA);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10122) + ": " + GetLanText(10864)});

  const auto answerArea = [](const QString& name) {
    // The area dialog keeps the button press from returning until it is closed. The answer is
    // therefore scheduled beforehand and runs inside the dialog's event loop. The name is captured
    // by value because the helper has returned by then.
    QTimer::singleShot(100, [name] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CAreaAddDlg*>(w); dialog && dialog->isVisible()) {
          dialog->findChild<QLineEdit*>("1160")->setText(name);
          QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
        }
    });
  };
  Select(Area());
  answerArea("Yard");
  Press(TServerInfoDlg::IDC_ADD_AREA);
  EXPECT_EQ(Rows("SELECT * FROM [AreaMng] where AreaName = 'Yard' and ParentAreaID = ?", {area}),
            1);
  Select(Area());
  answerArea("Depot"); // its own name: refused, the dialog stays
  // A refused name leaves the dialog open, and the press below would wait for it without end. This
  // second timer closes it, well after the answer at 100 ms.
  QTimer::singleShot(600, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<CAreaAddDlg*>(w); dialog && dialog->isVisible())
        dialog->reject();
  });
  Press(TServerInfoDlg::IDC_RENAME_AREA);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + GetLanText(10812)});
  Select(Area());
  answerArea("Store");
  Press(TServerInfoDlg::IDC_RENAME_AREA);
  EXPECT_EQ(GetFieldTextByKey("AreaMng", "AreaName", "AreaID", area), "Store");
  // The rename reaches the stored row and the main tree's node, without the tree being built
  // again.
  EXPECT_EQ(Area()->GetTreeItem()->text(0), "Store");
}

// Names are kept without outer spaces, and two names of one record folder are one name: a
// second "Gate" with a space is refused, as the record folder would mix both devices.
TEST_F(DeviceFormDevsimTest, NamesThatDifferOnlyBySpacesAreRefusedAsDuplicates) {
  BoxAnswers boxes;
  DeviceConfig c;
  c.address = "127.0.0.252"; // nothing listens there
  c.user = "u";
  c.password = "p";
  c.dataPort = 8200;
  // A local variable, which hides the fixture's member of the same name.
  CIDevice* gate = AddByForm("Gate", 64, c, 1);
  ASSERT_NE(gate, nullptr) << boxes.Take().join("; ").toStdString();
  for (const char* name : {" Gate", "Gate  ", "\tGate "}) {
    SCOPED_TRACE(name);
    // Each attempt gets its own port, so the name is the only thing left to refuse, and the count
    // by port shows that this attempt wrote no row.
    ++c.dataPort;
    AddByForm(name, 64, c, 1);
    EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + GetLanText(10812) + "\n" +
                                        FormatText(GetLanText(13620), "Gate (127.0.0.252_8200)")})
        << "the refusal names the device that holds the name";
    EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevPort = ?", {c.dataPort}), 0);
  }
  ++c.dataPort;
  CIDevice* yard = AddByForm(" Yard  ", 64, c, 1);
  ASSERT_NE(yard, nullptr) << boxes.Take().join("; ").toStdString();
  // The outer spaces are cut off before the name is kept, in the object as well as in the row.
  // Inside the loop above the tab counted as such a space too.
  EXPECT_EQ(yard->GetDeviceName(), "Yard");
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = 'Yard'"), 1);
}

// A rename takes the device's folder along on the disks that are there and says which disk it
// could not reach; a rename onto another device's name is refused before anything moves.
TEST_F(DeviceFormDevsimTest, ARenameMovesTheFoldersItReachesAndNamesTheAbsentDisk) {
  BoxAnswers boxes;
  // Only the first folder is created. The second is configured as a disk but does not exist, like
  // a drive that was pulled out.
  const QString disk = home.path("C/"), absent = home.path("unplugged/");
  QDir().mkpath(disk);
  RECORD_CONFIG options;
  options.Disk[0] = disk;
  options.Disk[1] = absent;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  CIDevice* first = AddByForm("First", 64, Unanswered(8200), 1);
  ASSERT_NE(AddByForm("Second", 64, Unanswered(8201), 1), nullptr);
  ASSERT_NE(first, nullptr);
  const QString normal = disk + "TavmoFile/REAL/Normal/";
  // Recordings lie under the device's name, then the date, then the channel folder. A rename that
  // forgot the top folder would cut the device off from them.
  ASSERT_TRUE(QDir().mkpath(normal + "First/2026_01_01/P_01"));
  QFile file(normal + "First/2026_01_01/P_01/10_00_00.asf");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  Select(first);
  // Cut to "Second", this is another device's name. The file checked below must still be in its
  // old place, so the refusal comes before any move.
  Type(TServerInfoDlg::IDC_NAME, " Second");
  Press(IDOK);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + GetLanText(10812) + "\n" +
                                      FormatText(GetLanText(13620), "Second (127.0.0.252_8201)")});
  EXPECT_TRUE(QFileInfo::exists(normal + "First/2026_01_01/P_01/10_00_00.asf"));

  // Left by a camera renamed or deleted since: its recordings would count as this device's.
  const QString foreign = normal + "Moved7/2026_01_01/P_01/09_00_00.asf";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(foreign).path()));
  ASSERT_TRUE(QFile(foreign).open(QIODevice::WriteOnly));
  // No device is called "Moved7", only a folder on the disk. The rename is refused even so, and
  // neither folder's recordings are mixed with the other's.
  Type(TServerInfoDlg::IDC_NAME, "Moved7");
  Press(IDOK);
  EXPECT_EQ(boxes.Take(),
            QStringList{GetLanText(10292) + ": " + GetLanText(10812) + "\n" +
                        FormatText(GetLanText(13871), disk + "TavmoFile/REAL/Normal/Moved7")});
  EXPECT_TRUE(QFileInfo::exists(normal + "First/2026_01_01/P_01/10_00_00.asf"));
  EXPECT_EQ(QDir(normal + "Moved7/2026_01_01/P_01").entryList(QDir::Files),
            QStringList{"09_00_00.asf"});

  // Emptied so that only the lines of the rename that succeeds are searched below.
  log.clear();
  Type(TServerInfoDlg::IDC_NAME, "Renamed");
  Press(IDOK);
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(normal + "Renamed/2026_01_01/P_01/10_00_00.asf"));
  // The disk that could not be reached gives one log line with its path and the old name. It
  // neither stops the rename nor opens a box, as the empty list above shows.
  EXPECT_TRUE(log.filter(FormatText(GetLanText(13623), absent, "First")).size() == 1)
      << log.join("\n").toStdString();
  // The disk server is one object for the process, so its options are set back before the
  // temporary folders go.
  TDiskServer::Instance().OnRecordOptionsChanged(RECORD_CONFIG{}, 0);
  cache.reset();
}

TEST_F(DeviceFormDevsimTest, AfterADeleteTheNeighbourSavesAndARenameReachesTheGroupTree) {
  BoxAnswers boxes;
  CGroupTreeDlg groups;
  RegisterGroupTreeDlg(&groups);
  CIDevice* first = AddByForm("First", 64, Unanswered(8200), 1);
  CIDevice* second = AddByForm("Second", 64, Unanswered(8201), 1);
  ASSERT_TRUE(first && second);
  const int firstId = int(first->GetDevID());
  const int channel = GetFieldTextByKey("ChannelMng", "ChannelID", "DevID", firstId).toInt();
  // The group row is written for the user who is logged in now, so that it belongs to the groups
  // this tree shows. A negative result means the insert failed.
  ASSERT_GE(ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                          "values(?,?,?,?,?)",
                          {channel, firstId, 1, 1, TreeContext().UserID.load()}),
            0);
  // The row went in behind the tree's back, so the tree has to be filled again before it can show
  // the channel.
  groups.RefillGroupTree();
  const auto groupHolds = [&](const QString& text) {
    // The device lies below a group node and its text may hold more than the name, hence the
    // recursive search for a part of the text.
    return !groups.Tree()->findItems(text, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
  };
  ASSERT_TRUE(groupHolds("First"));

  // Deleting the second device shows its neighbour, which then saves like any selected device.
  Select(second);
  Press(TServerInfoDlg::IDC_DELETE);
  ASSERT_TRUE(WaitUntil(
      [&] { return Rows("SELECT * FROM [DevMng] where ServerName = 'Second'") == 0; }, kWaitMs));
  boxes.Take();
  // Nothing was clicked since the delete. The form itself has moved to the neighbour, and the save
  // below has to work on that device and not on the deleted one.
  EXPECT_EQ(Control<QLineEdit>(TServerInfoDlg::IDC_NAME)->text(), "First");
  Type(TServerInfoDlg::IDC_NAME, "Renamed");
  Press(IDOK);
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(GetFieldTextByKey("DevMng", "ServerName", "DevID", firstId), "Renamed");
  EXPECT_EQ(mng->Tree()->FindItemByObject(nullptr, first)->text(0), "Renamed");
  // The group tree names the device anew at once.
  EXPECT_TRUE(groupHolds("Renamed"));
  EXPECT_FALSE(groupHolds("First"));
  // The dialog is a local object, so it is unregistered before the end of the test destroys it.
  RegisterGroupTreeDlg(nullptr, nullptr);
  cache.reset();
}

TEST_F(DeviceFormDevsimTest, TheRecordPlanPageIsBuiltAfreshEachTimeItShows) {
  BoxAnswers boxes;
  auto* plan = new TRecPlanCfgDlg;
  mng->SetPlanPage(plan);
  // Shown once while the device does not exist yet, so the plan's tree has already been built
  // without it.
  mng->ShowPage(4);
  DeviceConfig c;
  c.address = "127.0.0.253"; // nothing listens there
  c.dataPort = 8200;
  c.user = "u";
  c.password = "p";
  mng->ShowPage(0);
  CIDevice* later = AddByForm("Later", 64, c, 1);
  ASSERT_NE(later, nullptr);
  // Adding a device does not touch the hidden plan page. It gets to know the device when it is
  // shown again.
  EXPECT_EQ(plan->Tree()->FindItemByObject(nullptr, later), nullptr);
  mng->ShowPage(4);
  EXPECT_NE(plan->Tree()->FindItemByObject(nullptr, later), nullptr);
  cache.reset();
}

TEST_F(DeviceFormDevsimTest, TheOwnFamilysWindowOpensFromTheTreeAndItsSaveReachesTheDevice) {
  BoxAnswers boxes;
  FamilySimulator sim;
  InstallRemoteConfigHosts();
  CIDevice* own = AddByForm("Own", 64, sim.Config(64), 1);
  ASSERT_NE(own, nullptr);
  // The device has to be logged in and online first, because its settings are read from it and
  // saved to it over that connection.
  ASSERT_TRUE(WaitUntil([&] { return own->IsLogined() && own->IsDevOnLine(); }, kWaitMs));
  bool opened = false;
  QTimer saver;
  saver.setInterval(20);
  // The setup window is modal and opens at a moment the test does not know. The timer looks for it
  // every 20 ms and works it from within the window's own event loop.
  QObject::connect(&saver, &QTimer::timeout, [&] {
    auto* window = qobject_cast<CDeviceSetupDlg*>(QApplication::activeModalWidget());
    if (!window)
      return;
    // The setup window's form, which hides the fixture's form inside this function.
    CDeviceSetupForm* form = window->Form();
    // While the form is busy it may still be loading the device's values, which could replace what
    // is typed. The next tick looks again.
    if (form->Busy())
      return;
    opened = true;
    form->NameEdit()->clear();
    QTest::keyClicks(form->NameEdit(), "Gate by tree");
    form->StandardBox()->setCurrentText("NTSC");
    QTest::mouseClick(form->findChild<QPushButton*>("Save"), Qt::LeftButton);
    // The save runs on after the click, so the window is closed only once the form is no longer
    // busy.
    WaitUntil([form] { return !form->Busy(); }, kWaitMs);
    window->close();
  });
  saver.start();
  Select(own);
  Press(TServerInfoDlg::IDC_REMOTE_CONFIG);
  // The device's kind is asked on a worker: the window opens with its answer.
  EXPECT_TRUE(WaitUntil([&] { return opened && !ServerKindQueriesPending(); }, kWaitMs));
  const QStringList said = boxes.Take();
  EXPECT_TRUE(said.isEmpty()) << "no word that the device cannot be reached: "
                              << said.join(";").toStdString();
  // Asks the simulated device itself and not the window, so the values must have travelled all the
  // way. An absent key gives an empty text, which fails the comparison.
  const auto stored = [&](const QString& key) {
    const devsim::ConfigValues values = sim.Device(64).GetConfig(devsim::ConfigGet{0, {key}});
    return values.entries.isEmpty() ? QByteArray() : values.entries.front().second;
  };
  EXPECT_EQ(stored("setup.name"), "Gate by tree");
  EXPECT_EQ(stored("setup.videoStandard"), "NTSC");
  // The window and the remote configuration services were installed for the whole process, so both
  // are taken out again.
  SetDeviceSetupWindow({});
  SetRemoteConfigServices({});
  cache.reset();
}
