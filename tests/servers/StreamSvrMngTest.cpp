// The transfer-server rules as tables, and the management page against a real database, the
// device cache and the registry: what each command writes, and what it leaves alone.

#include "devadmin/DeviceVtdu.h"
#include "device/tree/TreeFixture.h"
#include "servers/AddTransSvrDlg.h"
#include "servers/StreamSvrMngDlg.h"
#include "servers/StreamSvrRules.h"
#include "servers/VtduMgr.h"
#include "support/LookCheck.h"
#include "users/UserTestSupport.h"
#include "widgets/DialogLook.h"
#include "widgets/ReportListCtrl.h"

#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>

namespace {

// A refusal from the field checks wins; the port range is asked about only when they pass. The add
// column of the table therefore covers both checks with one value.
std::optional<ServerRefusal> AddRefusal(const ServerFields& f) {
  std::optional<ServerRefusal> refusal = CheckAddFields(f);
  return refusal ? refusal : CheckAddPortRange(f);
}

// Each row spoils a copy of one valid record and gives it to the add checks and the modify check.
// Two rows spoil two fields at once and so fix the order: with name and address both empty the
// answer is the name's 10049, and with both ports empty it is 10899 and not the web port's 10075.
// The two commands differ on a name of 33 characters, which only adding refuses, and on the
// numbers they give for a port of 0 or 65536.
TEST(StreamSvrRulesTest, FieldChecksInTheirOrder) {
  const ServerFields good{"east", "10.0.0.5", "554", "roof", "80"};
  const QString longName(33, 'n');
  struct Case {
    const char* label;
    ServerFields fields;
    // An empty optional means the fields pass.
    std::optional<ServerRefusal> add;
    std::optional<ServerRefusal> modify;
  };
  // The change works on a copy of good, so no row inherits the damage of another.
  const auto with = [&](auto change) {
    ServerFields f = good;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"all good", good, std::nullopt, std::nullopt},
      {"name empty", with([](auto& f) { f.name = ""; f.address = ""; }), ServerRefusal{10049, 10122},
       ServerRefusal{10049, 10122}},
      {"illegal char", with([](auto& f) { f.name = "a'b"; }), ServerRefusal{10538, 10292, 10701},
       ServerRefusal{10538, 10292, 10701}},
      {"33 characters", with([&](auto& f) { f.name = longName; }), ServerRefusal{11127, 10292},
       std::nullopt},
      {"address empty", with([](auto& f) { f.address = ""; }), ServerRefusal{10898, 10122},
       ServerRefusal{10898, 10122}},
      {"broadcast address", with([](auto& f) { f.address = "255.255.255.255"; }),
       ServerRefusal{10063, 10060}, ServerRefusal{10063, 10060}},
      {"port empty", with([](auto& f) { f.port = ""; f.webPort = ""; }),
       ServerRefusal{10899, 10122}, ServerRefusal{10899, 10122}},
      {"web port empty", with([](auto& f) { f.webPort = ""; }), ServerRefusal{10075, 10060},
       ServerRefusal{10075, 10060}},
      {"port 0", with([](auto& f) { f.port = "0"; }), ServerRefusal{10062, 10122},
       ServerRefusal{10899, 10062}},
      {"port 65536", with([](auto& f) { f.port = "65536"; }), ServerRefusal{10062, 10122},
       ServerRefusal{10899, 10062}},
      {"port 65535x", with([](auto& f) { f.port = "65535x"; }), std::nullopt, std::nullopt},
      {"web port abc", with([](auto& f) { f.webPort = "abc"; }), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddRefusal(c.fields), c.add) << c.label;
    EXPECT_EQ(CheckModifyFields(c.fields), c.modify) << c.label;
  }
  // A web port that is no number passes both checks, so the record must cope with it: its numeric
  // field becomes 0.
  EXPECT_EQ(ServerRecord(7, with([](auto& f) { f.webPort = "abc"; })).svrWebPort, 0);
}

TEST(StreamSvrRulesTest, DuplicatesByNameThenAddress) {
  const std::vector<ServerRow> rows = {{1, "east", "10.0.0.1"}, {2, "west", "10.0.0.2"}};
  struct Case {
    const char* label;
    QString name, address;
    int skip;
    ServerDuplicate expected;
  } cases[] = {
      {"new", "north", "10.0.0.3", -1, kNoDuplicate},
      {"name", "west", "10.0.0.3", -1, kDuplicateName},
      {"name differs in case", "West", "10.0.0.3", -1, kNoDuplicate},
      {"address", "north", "10.0.0.2", -1, kDuplicateAddress},
      {"first row decides", "west", "10.0.0.1", -1, kDuplicateAddress},
      {"own row skipped", "east", "10.0.0.1", 1, kNoDuplicate},
      {"other row still counts", "east", "10.0.0.2", 1, kDuplicateAddress},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindServerDuplicate(rows, c.name, c.address, c.skip), c.expected) << c.label;
  // Level 1 may manage the servers and level 2 may not; the page tests put the same levels into
  // TreeContext().
  EXPECT_TRUE(MayManageStreamServers(1));
  EXPECT_FALSE(MayManageStreamServers(2));
}

// A server's state lives in several places: its table row, the process-wide registry, and the
// VtduID of its devices in both the database and the cache. This fixture fills them consistently
// and reads them one by one. Live view restarts and database errors are recorded through replaced
// hooks.
class StreamSvrPageTest : public TreeFixture {
protected:
  // The registry is a singleton and may still hold the servers of an earlier test, so it is
  // emptied before this test adds its own. The old hooks are kept for TearDown.
  void SetUp() override {
    TreeFixture::SetUp();
    ClearRegistry();
    previousRestarter = SetLiveViewRestarter([this](UINT id) { restarted.push_back(int(id)); });
    previousSink = SetDbErrorSink([this](const QString& m) { dbErrors << m; });
  }
  // Both hooks capture this, so they must be put back before the fixture is destroyed, or a later
  // call would reach a dead object.
  void TearDown() override {
    SetLiveViewRestarter(previousRestarter);
    SetDbErrorSink(previousSink);
    ClearRegistry();
    TreeFixture::TearDown();
  }
  static void ClearRegistry() {
    VtduInfo info;
    // Index 0 is removed again and again because the records behind it move down. The loop ends
    // when an empty registry no longer answers 0.
    while (VtduMgr::Instance().GetVtduByIndex(0, info) == 0)
      VtduMgr::Instance().RemoveVtdu(info.SvrID);
  }
  // Writes the same server to the table and to the registry under the id the insert returned.
  // Tests compare the two later, so both must start out equal.
  int AddServer(const QString& name, const QString& ip, int port = 554) {
    const int id = int(ExecuteInsert("insert into StreamSvrMng(SvrName,SvrIP,svrPort,svrWebPort,"
                                     "InstallSpace,Channels) values(?,?,?,?,?,0)",
                                     {name, ip, QString::number(port), "80", "hall"}));
    // The field order differs from the insert above: here the install place comes before the web
    // port.
    VtduMgr::Instance().AddVtdu(ServerRecord(id, {name, ip, QString::number(port), "hall", "80"}));
    return id;
  }
  // Changes the database only. Once the cache is loaded, a test must also set the cached device's
  // id, as the detach test does.
  void Route(int devId, int svrId) {
    ExecuteSql("update DevMng set VtduID = ? where DevID = ?", {svrId, devId});
  }
  // Devices of area 1, the first two through the server; the cache is loaded by the tree.
  void SeedDevices(int svrId) {
    const int area = AddArea("site");
    for (int i = 1; i <= 3; ++i) {
      devices.push_back(AddDevice(area, QString("dvr%1").arg(i), 16, QString("127.0.3.%1").arg(i)));
      if (i < 3)
        Route(devices.back(), svrId);
    }
    // Comes last so that the cache is loaded with the routes written above.
    MakeTree();
  }
  // A field without a number reads as 0 as well, the value a device has when it goes through no
  // server.
  int StoredVtdu(int devId) {
    return GetFieldTextByKey("DevMng", "VtduID", "DevID", devId).toInt();
  }
  // The device must be in the cache, because the pointer found is followed at once.
  int CachedVtdu(int devId) { return int(cache->FindDeviceByID(UINT(devId))->GetVtduID()); }
  QTreeWidgetItem* Node(TStreamSvrMngDlg& page, int index) {
    return page.RootItem()->child(index);
  }
  // The cast is unchecked, so the id must belong to a line edit.
  static QLineEdit* Edit(QWidget* w, int id) { return static_cast<QLineEdit*>(GetControl(w, id)); }
  // Joins the row number of column 0 and the device name of column 1, for example "1 dvr1".
  static QStringList Rows(ReportListCtrl* list) {
    QStringList rows;
    for (int r = 0; r < list->GetItemCount(); ++r)
      rows << list->GetItemText(r, 0) + " " + list->GetItemText(r, 1);
    return rows;
  }

  // In the order of creation: after SeedDevices, entries 0 and 1 go through the server and entry 2
  // is direct.
  std::vector<int> devices;
  // Kept in call order and compared as a whole, so a restart too many or a repeated one fails the
  // test as well.
  std::vector<int> restarted;
  LiveViewRestarter previousRestarter;
  DbErrorSink previousSink;
  QStringList dbErrors;
};

// The fields belong to a server node. They are hidden until one is clicked, and clicking the root
// hides them again and empties the device list.
TEST_F(StreamSvrPageTest, TreeAndFieldsFollowTheClickedNode) {
  const int east = AddServer("east", "10.0.0.1");
  AddServer("west", "10.0.0.2");
  SeedDevices(east);
  TStreamSvrMngDlg page;
  page.OnInitDialog();
  ASSERT_EQ(page.RootItem()->childCount(), 2);
  EXPECT_FALSE(page.FieldsShown());
  page.OnTreeClick(Node(page, 0));
  EXPECT_TRUE(page.FieldsShown());
  EXPECT_EQ(Edit(&page, TStreamSvrMngDlg::IDC_NAME)->text(), "east");
  EXPECT_EQ(Edit(&page, TStreamSvrMngDlg::IDC_PORT)->text(), "554");
  QStringList rows = Rows(page.DeviceList());
  EXPECT_EQ(rows.size(), 2);
  // The order of the devices in the list is not fixed here, so either row number is accepted for
  // either name.
  EXPECT_TRUE(rows.contains("1 dvr1") || rows.contains("2 dvr1")) << rows.join(',').toStdString();
  EXPECT_TRUE(rows.contains("1 dvr2") || rows.contains("2 dvr2")) << rows.join(',').toStdString();
  page.OnTreeClick(page.RootItem());
  EXPECT_FALSE(page.FieldsShown());
  EXPECT_EQ(page.DeviceList()->GetItemCount(), 0);
}

TEST_F(StreamSvrPageTest, AddThroughTheDialogStoresRegistersAndShows) {
  AddServer("east", "10.0.0.1");
  TStreamSvrMngDlg page;
  page.OnInitDialog();
  BoxAnswerer boxes;
  // Has to be in place before the command, because the dialog runs inside OnCommand, which returns
  // only after the dialog has closed.
  WhenShown<TAddTransSvrDlg> fill([&](TAddTransSvrDlg* d) {
    const struct {
      int id;
      const char* text;
    } typed[] = {{TAddTransSvrDlg::IDC_NAME, "east"},
                 {TAddTransSvrDlg::IDC_ADDRESS, "10.0.0.9"},
                 {TAddTransSvrDlg::IDC_PORT, "8554"},
                 {TAddTransSvrDlg::IDC_INSTALL, "cellar"},
                 {TAddTransSvrDlg::IDC_WEB_PORT, "abc"}};
    for (const auto& t : typed)
      TypeInto(GetControl(d, t.id), t.text);
    QTest::mouseClick(GetControl(d, IDOK), Qt::LeftButton); // refused: the name is taken
    EXPECT_TRUE(d->isVisible());
    // Differs from the taken name in case alone, which is enough to be accepted. The other fields
    // keep what was typed before the refusal.
    TypeInto(GetControl(d, TAddTransSvrDlg::IDC_NAME), "East");
    QTest::mouseClick(GetControl(d, IDOK), Qt::LeftButton);
  });
  page.OnCommand(TStreamSvrMngDlg::ID_ADD_SERVER);
  EXPECT_EQ(boxes.boxes, QStringList{BoxText(11094)});
  ASSERT_EQ(page.RootItem()->childCount(), 2);
  EXPECT_EQ(Node(page, 1)->text(0), "East");
  // The tree node carries the SvrID as its user data.
  const int id = Node(page, 1)->data(0, Qt::UserRole).toInt();
  // The table keeps the web port as typed, while the registry's record below holds the number 0
  // for the same text.
  EXPECT_EQ(GetFieldTextByKey("StreamSvrMng", "svrWebPort", "SvrID", id), "abc");
  VtduInfo info;
  ASSERT_EQ(VtduMgr::Instance().GetVtdu(id, info), 0);
  EXPECT_EQ(info.SvrIP, "10.0.0.9");
  EXPECT_EQ(info.svrPort, 8554);
  EXPECT_EQ(info.svrWebPort, 0);
}

// Three modifications in a row: one without a change, one refused because of another server's
// address, and one accepted that changes name and port.
TEST_F(StreamSvrPageTest, ModifyChecksSkipsItsOwnRowAndRestartsOnNewRoute) {
  const int east = AddServer("east", "10.0.0.1");
  AddServer("west", "10.0.0.2");
  SeedDevices(east);
  TStreamSvrMngDlg page;
  page.OnInitDialog();
  page.OnTreeClick(Node(page, 0));
  BoxAnswerer boxes;
  page.OnModifyServer(); // unchanged: passes its own duplicate test, nothing to restart
  EXPECT_TRUE(boxes.boxes.isEmpty());
  EXPECT_TRUE(restarted.empty());

  // The address belongs to west, so the whole change is refused. Both fields return to their
  // stored values, even the port, which collided with nothing.
  Edit(&page, TStreamSvrMngDlg::IDC_ADDRESS)->setText("10.0.0.2");
  Edit(&page, TStreamSvrMngDlg::IDC_PORT)->setText("9000");
  page.OnModifyServer();
  QTest::qWait(20);
  EXPECT_EQ(boxes.boxes, QStringList{BoxText(10820)});
  EXPECT_EQ(Edit(&page, TStreamSvrMngDlg::IDC_ADDRESS)->text(), "10.0.0.1");
  EXPECT_EQ(Edit(&page, TStreamSvrMngDlg::IDC_PORT)->text(), "554");

  Edit(&page, TStreamSvrMngDlg::IDC_NAME)->setText("east2");
  Edit(&page, TStreamSvrMngDlg::IDC_PORT)->setText("9000");
  page.OnModifyServer();
  EXPECT_EQ(Node(page, 0)->text(0), "east2");
  EXPECT_EQ(GetFieldTextByKey("StreamSvrMng", "SvrName", "SvrID", east), "east2");
  VtduInfo info;
  ASSERT_EQ(VtduMgr::Instance().GetVtdu(east, info), 0);
  EXPECT_EQ(info.svrPort, 9000);
  // The port went from 554 to 9000, so the two devices routed through the server are restarted.
  // The third one is direct and must be absent.
  EXPECT_EQ(restarted, (std::vector<int>{devices[0], devices[1]}));
}

// Deleting has to reach every place that knows the server: the tree, the table, the registry, and
// the VtduID of its devices in database and cache. A device left with the old id would point to a
// server that is gone.
TEST_F(StreamSvrPageTest, DeleteFirstServerMakesItsDevicesDirect) {
  const int east = AddServer("east", "10.0.0.1");
  SeedDevices(east);
  TStreamSvrMngDlg page;
  page.OnInitDialog();
  page.OnTreeClick(Node(page, 0));
  BoxAnswerer boxes; // confirms
  page.OnCommand(TStreamSvrMngDlg::ID_DELETE_SERVER);
  EXPECT_EQ(page.RootItem()->childCount(), 0);
  EXPECT_EQ(page.SelectedItem(), nullptr);
  EXPECT_FALSE(page.FieldsShown());
  EXPECT_EQ(GetTableRowCount("StreamSvrMng"), 0);
  VtduInfo info;
  EXPECT_EQ(VtduMgr::Instance().GetVtdu(east, info), -1);
  for (int i : {0, 1}) {
    EXPECT_EQ(StoredVtdu(devices[size_t(i)]), 0);
    EXPECT_EQ(CachedVtdu(devices[size_t(i)]), 0);
  }
  EXPECT_EQ(restarted, (std::vector<int>{devices[0], devices[1]}));
}

TEST_F(StreamSvrPageTest, DetachRenumbersTheRemainingRows) {
  const int east = AddServer("east", "10.0.0.1");
  SeedDevices(east);
  // The cache was loaded by SeedDevices, so the third route has to be written to the table and to
  // the cached device separately.
  Route(devices[2], east);
  cache->FindDeviceByID(UINT(devices[2]))->SetVtduID(UINT(east));
  TStreamSvrMngDlg page;
  page.OnInitDialog();
  page.OnTreeClick(Node(page, 0));
  ASSERT_EQ(page.DeviceList()->GetItemCount(), 3);
  // Column 3 holds the device id. It is read now because the row is gone after the command.
  const int detached = page.DeviceList()->GetItemText(1, 3).toInt();
  const QString left0 = page.DeviceList()->GetItemText(0, 1);
  const QString left2 = page.DeviceList()->GetItemText(2, 1);
  // The row the command acts on, counted from 0. The middle one leaves a row on either side: "1
  // a", "2 b", "3 c" must become "1 a", "2 c".
  page.m_nListRow = 1;
  page.OnCommand(TStreamSvrMngDlg::ID_DETACH_DEVICE);
  EXPECT_EQ(Rows(page.DeviceList()), (QStringList{"1 " + left0, "2 " + left2}));
  // Reset, or it would now point to the row that moved up.
  EXPECT_EQ(page.m_nListRow, -1);
  EXPECT_EQ(StoredVtdu(detached), 0);
  EXPECT_EQ(CachedVtdu(detached), 0);
  EXPECT_EQ(restarted, std::vector<int>{detached});
  for (int id : devices) {
    if (id != detached) {
      EXPECT_EQ(StoredVtdu(id), east);
    }
  }
}

TEST_F(StreamSvrPageTest, OrdinaryUsersAndFailedStatementsChangeNothing) {
  const int east = AddServer("east", "10.0.0.1");
  SeedDevices(east);
  TStreamSvrMngDlg page;
  page.OnInitDialog();
  page.OnTreeClick(Node(page, 0));
  {
    TreeContext().UserLevel = 2;
    BoxAnswerer boxes;
    page.OnCommand(TStreamSvrMngDlg::ID_DELETE_SERVER);
    page.m_nListRow = 0;
    page.OnCommand(TStreamSvrMngDlg::ID_DETACH_DEVICE);
    QTest::qWait(20);
    // Both commands are refused with the same box, and the row and the route checked below are
    // unchanged.
    EXPECT_EQ(boxes.boxes, QStringList(2, BoxText(10616, 10292)));
    EXPECT_EQ(GetTableRowCount("StreamSvrMng"), 1);
    EXPECT_EQ(StoredVtdu(devices[0]), east);
    // Back to an administrator, so that the add below fails at its statement and not at the check
    // of the level.
    TreeContext().UserLevel = 1;
  }
  // The table is gone: the insert fails, and neither tree nor registry gets a server.
  ASSERT_TRUE(ExecuteSql("alter table StreamSvrMng rename to Gone"));
  // Supplies the fields without showing a dialog. They are valid and collide with no server, so
  // the command gets as far as the insert.
  struct ScriptedPage : TStreamSvrMngDlg {
    int RunAddDialog(ServerFields& fields) override {
      fields = {"north", "10.0.0.7", "554", "", "80"};
      return IDOK;
    }
  } scripted;
  // Opened after the table was renamed, so the one node it shows cannot have been read from that
  // table.
  scripted.OnInitDialog();
  scripted.OnCommand(TStreamSvrMngDlg::ID_ADD_SERVER);
  EXPECT_EQ(scripted.RootItem()->childCount(), 1);
  EXPECT_EQ(VtduMgr::Instance().GetCount(), 1u);
  EXPECT_FALSE(dbErrors.isEmpty());
}

// Pictures of the page and the add dialog in every language, for a person to look at.
TEST_F(StreamSvrPageTest, PageAndAddDialogFitInEveryLanguage) {
  const int east = AddServer("east", "10.0.0.1");
  SeedDevices(east);
  for (const char* lang : {"cn", "en", "ptg", "ru"}) {
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(lang)));
    // Stands for a screen of fixed size, against which the page is measured. It is declared before
    // the page, so the page is destroyed first and its parent does not delete it a second time.
    QWidget screen;
    screen.resize(1280, 800);
    screen.setStyleSheet("background: #202020");
    screen.show();
    TStreamSvrMngDlg page(&screen);
    // Makes the dialog a plain child inside the screen widget, so that the picture taken of the
    // screen contains it.
    page.setWindowFlags(Qt::Widget);
    page.OnInitDialog();
    page.move(250, 140);
    page.show();
    page.OnTreeClick(Node(page, 0));
    QTest::qWait(20);
    EXPECT_EQ(look::Faults(&page, screen.rect()), QStringList{}) << lang;
    EXPECT_TRUE(screen.grab().save(QString("stream_servers_%1.png").arg(lang)));
    TAddTransSvrDlg add;
    add.show();
    QTest::qWait(20);
    // This dialog is a window of its own and is therefore measured against the real screen.
    EXPECT_EQ(look::Faults(&add, add.screen()->geometry()), QStringList{}) << lang;
    EXPECT_TRUE(add.grab().save(QString("stream_server_add_%1.png").arg(lang)));
  }
  // The table is global: without this, later tests would run with the texts of the last language.
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}

} // namespace
