// The LAN search and back-connect pages against simulated devices: every search method lists its
// devices, found devices go into both trees through the common add and log in, stored and
// ambiguous rows are refused, a network change reaches the device, a device calling in is listed
// once and added, and a malformed packet is counted, never boxed.
#include "adapters/DevsimSearch.h"
#include "adapters/DevsimSocket.h"
#include "adapters/FamilySimulator.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "devadmin/DeviceAddSteps.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/DlgDeviceAdd.h"
#include "devadmin/FoundDeviceAdder.h"
#include "devadmin/InternetDeviceDlg.h"
#include "devadmin/LanSearchEngines.h"
#include "devadmin/LanSearchSettings.h"
#include "devadmin/ModifyNetwork.h"
#include "devadmin/ServerInfoDlg.h"
#include "devadmin/ServerScanfDlg.h"
#include "device/DeviceEventText.h"
#include "events/DiskServer.h"
#include "platform/Format.h"
#include "support/FreePort.h"
#include "support/Invariants.h"
#include "support/LookCheck.h"
#include "support/WaitUntil.h"
#include "widgets/SkinTheme.h"
#include "widgets/SortListCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class LanSearchDevsimTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    area = AddArea("Depot");
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    RecordLog();
    sim = std::make_unique<FamilySimulator>();
    port = FreePort();
    SetLanSearchSettings({false, true, port});
    mng = std::make_unique<TDeviceMngDlg>();
    mng->resize(1400, 760);
    mng->show();
    page = qobject_cast<TServerScanfDlg*>(mng->DeviceAdd()->Page(0));
    back = qobject_cast<CInternetDeviceDlg*>(mng->DeviceAdd()->Page(1));
  }
  void TearDown() override {
    mng.reset();
    cache.reset(); // logs every device out before the simulator goes
    sim.reset();
    SetLanSearchSettings({});
    TreeFixture::TearDown();
  }

  CSortListCtrl* List() const { return page->ResultList(); }
  // The notices shown from here on.
  QStringList& RecordInfos() {
    TreeContext().ShowInfo = [this](const QString& text, const QString&) { infos << text; };
    return infos;
  }
  // The row of a device by kind and IP; -1 when it is not listed.
  static int RowOf(const CSortListCtrl* list, const QString& kind, const QString& ip) {
    for (int row = 0; row < list->GetItemCount(); ++row)
      if (list->GetItemText(row, kFoundKind) == kind && list->GetItemText(row, kFoundIp) == ip)
        return row;
    return -1;
  }
  int RowOf(const QString& kind, int type) const {
    return RowOf(List(), kind, sim->Config(type).address);
  }
  void Search(int method) {
    QPushButton* button =
        page->findChild<QPushButton*>(QString::number(TServerScanfDlg::IDC_SEARCH));
    ASSERT_TRUE(WaitUntil([&] { return button->isEnabled(); }, kWaitMs));
    page->MethodCombo()->setCurrentIndex(method);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A search is one probe with a 3 s window; a loaded machine can let its answer miss it, and
  // the operator searches again.
  bool SearchUntil(int method, const std::function<bool()>& listed) {
    for (int attempt = 0; attempt < 3 && !listed(); ++attempt) {
      Search(method);
      WaitUntil(listed, kWaitMs / 2);
    }
    return listed();
  }
  void SelectArea() {
    TConfigTree* config = mng->Tree();
    QTreeWidgetItem* node = config->FindItemByObject(nullptr, cache->FindAreaByID(UINT(area)));
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(config->viewport(), Qt::LeftButton, {}, At(node));
  }
  // A second container shown beside the first, on its back-connect page.
  static CInternetDeviceDlg* ShowBackPage(TDeviceMngDlg& second) {
    second.resize(1400, 760);
    second.show();
    CDlgDeviceAdd* add = second.DeviceAdd();
    QTest::mouseClick(add->Tabs(), Qt::LeftButton, {}, add->Tabs()->tabRect(1).center());
    return qobject_cast<CInternetDeviceDlg*>(add->Page(1));
  }
  static void Press(QWidget* page, int id) {
    QTest::mouseClick(page->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton);
  }
  // The device object of the DevMng row with this address.
  CIDevice* Stored(const QString& address) const {
    db::Recordset rs = OpenRecordset("SELECT DevID FROM [DevMng] where DevIP = ?", {address});
    if (!rs.IsOpen() || rs.IsEOF())
      return nullptr;
    return dynamic_cast<CIDevice*>(cache->FindDeviceByID(UINT(rs.Field("DevID").toInt())));
  }
  static int Rows(const QString& sql, const QVariantList& params = {}) {
    return GetRecordCount(sql, params);
  }

  LoginFrame frame;
  std::unique_ptr<FamilySimulator> sim;
  std::unique_ptr<TDeviceMngDlg> mng;
  QStringList infos;
  TServerScanfDlg* page = nullptr;
  CInternetDeviceDlg* back = nullptr;
  int area = 0;
  int port = 0;
};

TEST_F(LanSearchDevsimTest, EveryMethodListsItsSimulatedDevicesAndNoOtherKind) {
  struct Case {
    int method;
    std::vector<std::pair<int, const char*>> devices; // family, kind label
  };
  const Case cases[] = {
      {1, {{64, "VEZIDIVU"}}},
      {2, {{16, "DVR"}}},
      {3, {{18, "A3"}}},
      {4, {{256, "ONVIF"}}},
      {5, {{20, "A5"}}},
      {6, {{22, "A6"}}},
      {0, {{64, "VEZIDIVU"}, {16, "DVR"}, {256, "ONVIF"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ASSERT_TRUE(SearchUntil(c.method, [&] {
      for (const auto& [type, kind] : c.devices)
        if (RowOf(kind, type) < 0)
          return false;
      return true;
    }));
    for (const auto& [type, kind] : c.devices) {
      const int row = RowOf(kind, type);
      const DeviceConfig d = sim->Config(type);
      // An ONVIF camera too: the port it streams on, which it tells for its web port.
      EXPECT_EQ(List()->GetItemText(row, kFoundDataPort), QString::number(d.dataPort));
      EXPECT_EQ(List()->GetItemText(row, kFoundChannels), QString::number(d.channels));
      if (type == 64 || type == 16) {
        EXPECT_NE(page->RowExtra(row), nullptr) << "own-SDK rows keep their network record";
      }
    }
    for (int row = 0; c.method != 0 && row < List()->GetItemCount(); ++row) {
      EXPECT_EQ(List()->GetItemText(row, kFoundKind), c.devices[0].second);
    }
  }
  // One row per IP and MAC, however often a device answers.
  ASSERT_TRUE(SearchUntil(1, [&] { return RowOf("VEZIDIVU", 64) >= 0; }));
  SearchDeviceInfo again;
  again.kind = kSearchKindVezidivu;
  again.ip = sim->Config(64).address;
  again.mac = {};
  const int before = List()->GetItemCount();
  const QString mac = List()->GetItemText(RowOf("VEZIDIVU", 64), kFoundMac);
  again.mac = ParseMacText(mac);
  page->AddSearchResult(&again, nullptr);
  EXPECT_EQ(List()->GetItemCount(), before);
}

TEST_F(LanSearchDevsimTest, FoundDevicesAreAddedInBothTreesAndLogIn) {
  BoxAnswers boxes;
  QStringList& infos = RecordInfos();
  ASSERT_TRUE(SearchUntil(0, [&] { return RowOf("VEZIDIVU", 64) >= 0 && RowOf("DVR", 16) >= 0; }));
  // Without a target area nothing is added.
  mng->Tree()->setCurrentItem(nullptr);
  List()->SetCheck(RowOf("VEZIDIVU", 64), TRUE);
  Press(page, TServerScanfDlg::IDC_ADD);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10122) + ": " + GetLanText(10864)});
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);

  SelectArea();
  List()->SetCheck(RowOf("DVR", 16), TRUE);
  infos.clear();
  Press(page, TServerScanfDlg::IDC_ADD);
  EXPECT_TRUE(boxes.Take().isEmpty());
  QStringList added; // in the list's order
  for (int row = 0; row < List()->GetItemCount(); ++row)
    for (const auto& [type, kind, name] :
         {std::tuple{64, "VEZIDIVU", "VEZIDIVU_%1_%2"}, std::tuple{16, "DVR", "DVR_%1_%2"}})
      if (row == RowOf(kind, type))
        added << QString(name).arg(sim->Config(type).address).arg(sim->Config(type).dataPort);
  EXPECT_EQ(infos, QStringList{FormatText(GetLanText(13700), added.join(", "))})
      << "the add tells what it added";
  for (const auto& [type, name] :
       {std::pair{64, QString("VEZIDIVU_%1_%2")}, std::pair{16, QString("DVR_%1_%2")}}) {
    SCOPED_TRACE(type);
    const DeviceConfig d = sim->Config(type);
    const QString stored = name.arg(d.address).arg(d.dataPort);
    EXPECT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = ? and DevIP = ? and nType = ? and "
                   "AreaID = ? and DevModel = '0'",
                   {stored, d.address, QString::number(type), area}),
              1);
    CIDevice* device = Stored(d.address);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetChannelCount(), d.channels);
    EXPECT_NE(mng->Tree()->FindItemByObject(nullptr, device), nullptr);
    EXPECT_TRUE(WaitUntil(
        [&] {
          return device->IsLogined() &&
                 TBaseTree::GetItemImage(device->GetTreeItem()) == kImageDeviceOnline;
        },
        kWaitMs));
    EXPECT_TRUE(List()->GetCheck(RowOf(type == 64 ? "VEZIDIVU" : "DVR", type)))
        << "ticked as the list ticks a stored device";
  }
  EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"),
            sim->Config(64).channels + sim->Config(16).channels);

  // A stored device: skipped in a batch, refused on a double click; a new search marks it.
  infos.clear();
  Press(page, TServerScanfDlg::IDC_ADD);
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(infos.size(), 1);
  EXPECT_TRUE(infos.value(0).startsWith(FormatText(GetLanText(13701), QString()).chopped(1)))
      << infos.join("; ").toStdString();
  QTreeWidgetItem* item = List()->topLevelItem(RowOf("VEZIDIVU", 64));
  List()->setCurrentItem(item);
  emit List()->itemDoubleClicked(item, 0);
  const DeviceConfig own = sim->Config(64);
  EXPECT_EQ(
      boxes.Take(),
      QStringList{GetLanText(10122) + ": " + GetLanText(10820) + "\n" +
                  FormatText(GetLanText(13621),
                             QString("VEZIDIVU_%1_%2 (%1_%2)").arg(own.address).arg(own.dataPort))})
      << "the refusal names the device that holds the camera";
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 2);
  ASSERT_TRUE(SearchUntil(1, [&] { return RowOf("VEZIDIVU", 64) >= 0; }));
  EXPECT_TRUE(List()->GetCheck(RowOf("VEZIDIVU", 64)));
  // A removed device's address clears its mark.
  mng->MarkSearchResult(sim->Config(64).address, sim->Config(64).dataPort, 0);
  EXPECT_FALSE(List()->GetCheck(RowOf("VEZIDIVU", 64)));
}

TEST_F(LanSearchDevsimTest, SameAddressTwiceIsRefusedAndTheChannelLimitHolds) {
  BoxAnswers boxes;
  QStringList& infos = RecordInfos();
  SelectArea();
  // A5 only: nothing else comes in meanwhile.
  ASSERT_TRUE(SearchUntil(5, [&] { return RowOf("A5", 20) >= 0; }));
  SearchDeviceInfo twin;
  twin.kind = kSearchKindA5;
  twin.ip = sim->Config(20).address;
  twin.dataPort = std::uint32_t(sim->Config(20).dataPort);
  twin.mac = {1, 2, 3, 4, 5, 6};
  twin.channels = 1;
  page->AddSearchResult(&twin, nullptr);
  ASSERT_EQ(List()->GetItemCount(), 2);
  List()->SetItemSelected(0, TRUE);
  page->OnDblClickResult();
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10122) + ": " + GetLanText(11824)});
  EXPECT_FALSE(List()->GetCheck(0));
  EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);

  // 199 stored channels: a found device with one fits, the next does not. They belong to no
  // device.
  ExpectKnownFault(Invariant::DatabaseIntegrity, "channels the test plants without a device",
                   "ChannelMng: row \\d+ refers to 999,");
  for (int i = 0; i < 199; ++i)
    ExecuteSql(QStringLiteral("insert into ChannelMng(DevID,ChNo,ChName) values(999,'1','01')"));
  List()->DeleteAllItems();
  SearchDeviceInfo a;
  a.kind = kSearchKindA5;
  a.channels = 1;
  for (int last : {70, 71}) {
    a.ip = FamilySimulator::Address(last);
    a.dataPort = 9000;
    a.mac = {0, 0, 0, 0, 0, std::uint8_t(last)};
    page->AddSearchResult(&a, nullptr);
  }
  List()->SetCheck(0, TRUE);
  List()->SetCheck(1, TRUE);
  Press(page, TServerScanfDlg::IDC_ADD);
  // The box names the channels of the device that do not fit, not the total it would make.
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + FormatText(GetLanText(11038), 1)});
  EXPECT_EQ(
      infos.value(infos.size() - 1),
      FormatText(GetLanText(13700), QString("A5_%1_9000").arg(FamilySimulator::Address(70))) +
          "\n" +
          FormatText(GetLanText(13703), QString("%1 (%2)")
                                            .arg(FamilySimulator::Address(71))
                                            .arg(FormatText(GetLanText(11038), 1).chopped(1))))
      << "the refused row and why";
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where nType = '20' and LoginPsw = ''"), 1);
  EXPECT_FALSE(List()->GetCheck(1));
}

TEST_F(LanSearchDevsimTest, NetworkChangeReachesTheSimulatedDevice) {
  BoxAnswers boxes;
  ASSERT_TRUE(SearchUntil(1, [&] { return RowOf("VEZIDIVU", 64) >= 0; }));
  const int row = RowOf("VEZIDIVU", 64);
  // The click shows the row in the form and offers the network change.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                    List()->visualItemRect(List()->topLevelItem(row)).center());
  EXPECT_EQ(mng->Form()->findChild<QLineEdit*>(QString::number(TServerInfoDlg::IDC_IP))->text(),
            sim->Config(64).address);
  QPushButton* modify = page->findChild<QPushButton*>(QString::number(TServerScanfDlg::IDC_MODIFY));
  EXPECT_TRUE(modify->isVisible());

  const QString original = sim->Config(64).address;
  const QString originalMac = List()->GetItemText(row, kFoundMac);
  const QString moved = FamilySimulator::Address(61);
  const int movedPort = FreePort();
  QStringList seen;
  // First a change the device refuses (not a loopback address): reported, the dialog stays;
  // then the real one.
  int step = 0;
  QTimer driver;
  driver.setInterval(50);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<CModifyNetwrok*>(w);
      if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog)
        continue;
      const auto edit = [dialog](int id) {
        return dialog->findChild<QLineEdit*>(QString::number(id));
      };
      if (step == 0) {
        seen << edit(CModifyNetwrok::IDC_IP)->text() << edit(CModifyNetwrok::IDC_MAC)->text();
        edit(CModifyNetwrok::IDC_IP)->setText("10.9.9.9");
        ++step;
        dialog->OnApply();
      } else if (step == 1) {
        edit(CModifyNetwrok::IDC_IP)->setText(moved);
        edit(CModifyNetwrok::IDC_DATA_PORT)->setText(QString::number(movedPort));
        ++step;
        dialog->OnApply();
      }
    }
  });
  driver.start();
  QTest::mouseClick(modify, Qt::LeftButton);
  driver.stop();
  EXPECT_EQ(step, 2);
  EXPECT_EQ(seen, (QStringList{original, originalMac})) << "the record the search found";
  const QStringList shown = boxes.Take();
  EXPECT_TRUE(shown.contains(GetLanText(10292) + ": " + GetLanText(11836)))
      << shown.join("\n").toStdString();
  EXPECT_TRUE(WaitUntil([&] { return sim->Config(64).address == moved; }, kWaitMs));
  EXPECT_EQ(sim->Config(64).dataPort, movedPort);
  EXPECT_EQ(RowOf("VEZIDIVU", 64), -1) << "the changed device left the list";
  // The next search finds it on its new address.
  Search(1);
  EXPECT_TRUE(WaitUntil([&] { return RowOf(List(), "VEZIDIVU", moved) >= 0; }, kWaitMs));
}

TEST_F(LanSearchDevsimTest, BackConnectListsEachDeviceOnceAndAddsIt) {
  BoxAnswers boxes;
  ASSERT_TRUE(back->Listening());
  CSortListCtrl* list = back->DeviceList();
  QString error;
  ASSERT_TRUE(sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error))
      << error.toStdString();
  ASSERT_TRUE(sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error));
  ASSERT_TRUE(sim->Device(16).BackConnect("127.0.0.1", std::uint16_t(port), &error));
  ASSERT_TRUE(WaitUntil([&] { return list->GetItemCount() == 2; }, kWaitMs));
  QTest::qWait(200);
  EXPECT_EQ(list->GetItemCount(), 2) << "one row per MAC";
  const int own = RowOf(list, "VEZIDIVU", sim->Config(64).address);
  const int other = RowOf(list, "", sim->Config(16).address);
  ASSERT_GE(own, 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(list->GetItemText(own, kFoundDataPort), QString::number(sim->Config(64).dataPort));

  SelectArea();
  list->SetCheck(own, TRUE);
  list->SetCheck(other, TRUE);
  Press(back, CInternetDeviceDlg::IDC_ADD);
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevModel = '1' and nType = '64' and DevIP = ?",
                 {sim->Config(64).address}),
            1);
  // The other kind is stored without a device object; its row stays checked.
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevModel = '1' and nType = '4'"), 1);
  EXPECT_TRUE(list->GetCheck(other));
  EXPECT_TRUE(list->GetCheck(own)) << "ticked as added, as a stored device is";
  CIDevice* device = Stored(sim->Config(64).address);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return device->IsLogined(); }, kWaitMs));

  // A click shows the row in the form for a manual add, with the factory login.
  CDlgDeviceAdd* add = mng->DeviceAdd();
  QTest::mouseClick(add->Tabs(), Qt::LeftButton, {}, add->Tabs()->tabRect(1).center());
  const int clicked = RowOf(list, "", sim->Config(16).address);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(clicked)).center());
  const auto field = [this](int id) {
    return mng->Form()->findChild<QLineEdit*>(QString::number(id))->text();
  };
  EXPECT_EQ(field(TServerInfoDlg::IDC_IP), sim->Config(16).address);
  EXPECT_EQ(field(TServerInfoDlg::IDC_PORT), QString::number(sim->Config(16).dataPort));
  EXPECT_EQ(field(TServerInfoDlg::IDC_USER), "qorte");

  // Stopping empties the list; after a restart devices reappear as they call.
  Press(back, CInternetDeviceDlg::IDC_STOP);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_FALSE(sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error));
  Press(back, CInternetDeviceDlg::IDC_START);
  ASSERT_TRUE(sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error));
  ASSERT_TRUE(WaitUntil([&] { return list->GetItemCount() == 1; }, kWaitMs));
  EXPECT_TRUE(list->GetCheck(0)) << "a stored device is listed checked";
}

TEST_F(LanSearchDevsimTest, ASecondContainerLeavesTheFirstOnesListenerAlone) {
  BoxAnswers boxes;
  ASSERT_TRUE(back->Listening());
  {
    // The bottom bar's container, opened while the child view's stands.
    TDeviceMngDlg second;
    CInternetDeviceDlg* secondBack = ShowBackPage(second);
    ASSERT_TRUE(secondBack->Listening());
    Press(secondBack, CInternetDeviceDlg::IDC_STOP);
    EXPECT_FALSE(secondBack->Listening());
    Press(secondBack, CInternetDeviceDlg::IDC_START);
    EXPECT_TRUE(secondBack->Listening());
  } // closed while listening
  EXPECT_TRUE(back->Listening());
  QString error;
  ASSERT_TRUE(sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error))
      << error.toStdString();
  EXPECT_TRUE(WaitUntil([&] { return back->DeviceList()->GetItemCount() == 1; }, kWaitMs));
}

// A second container whose notify port was changed meanwhile cannot take the port over: the
// first page goes on hearing the devices that call it, as its buttons say.
TEST_F(LanSearchDevsimTest, ASecondContainerOnAnotherPortLeavesTheFirstOneListening) {
  BoxAnswers boxes;
  ASSERT_TRUE(back->Listening());
  SetLanSearchSettings({false, true, FreePort()});
  {
    TDeviceMngDlg second;
    CInternetDeviceDlg* secondBack = ShowBackPage(second);
    EXPECT_FALSE(secondBack->Listening());
    Press(secondBack, CInternetDeviceDlg::IDC_START);
    EXPECT_FALSE(secondBack->Listening());
    QString error;
    ASSERT_TRUE(sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error))
        << "the first page's port still listens: " << error.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return back->DeviceList()->GetItemCount() == 1; }, kWaitMs));
  }
  EXPECT_TRUE(back->Listening());
  EXPECT_FALSE(
      back->findChild<QPushButton*>(QString::number(CInternetDeviceDlg::IDC_START))->isEnabled());
}

TEST_F(LanSearchDevsimTest, TheIpCameraSearchRunsUntilTheLastPageSharingItStops) {
  QStringList found;
  CLanSearchEngines mine([&](const SearchDeviceInfo& r, const SearchRowExtra&) { found << r.ip; },
                         "admin");
  const auto finds = [&](const QString& address) {
    return WaitUntil(
        [&] {
          mine.PollIpcSearch();
          return found.contains(address);
        },
        kWaitMs);
  };
  mine.SetIpcSearch(true);
  {
    CLanSearchEngines other([](const SearchDeviceInfo&, const SearchRowExtra&) {}, "admin");
    other.SetIpcSearch(true);
    ASSERT_TRUE(finds(sim->Config(18).address));
    other.SetIpcSearch(false); // the other page ends its search and closes
  }
  // A camera that comes up afterwards is still found for this page.
  DeviceConfig later = DeviceConfig::ForType(18, 9);
  later.address = FamilySimulator::Address(40);
  later.dataPort = 0;
  later.httpPort = 0;
  QString error;
  ASSERT_GE(sim->Sim().AddDevice(later, &error), 0) << error.toStdString();
  EXPECT_TRUE(finds(later.address));
  mine.SetIpcSearch(false);
}

TEST_F(LanSearchDevsimTest, ResetNetworkSendsTheFoundRecordAndSearchesAgain) {
  BoxAnswers boxes;
  // No row selected: the prompt, nothing sent.
  Press(page, TServerScanfDlg::IDC_RESET);
  EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + GetLanText(11839)});
  // A device moved away from its factory address is put back by the reset.
  const DeviceConfig factory = sim->Config(64);
  devsim::NetSettings moved;
  ASSERT_TRUE(devsim::ParseIPv4(FamilySimulator::Address(62), &moved.address));
  moved.dataPort = std::uint32_t(FreePort());
  moved.httpPort = std::uint32_t(factory.httpPort);
  QString error;
  ASSERT_TRUE(sim->Device(64).ChangeNetwork(moved, false, &error)) << error.toStdString();
  ASSERT_EQ(sim->Config(64).address, FamilySimulator::Address(62));
  ASSERT_TRUE(SearchUntil(1, [&] { return RowOf("VEZIDIVU", 64) >= 0; }));
  List()->SetItemSelected(RowOf("VEZIDIVU", 64), TRUE);
  Press(page, TServerScanfDlg::IDC_RESET);
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_TRUE(WaitUntil([&] { return sim->Config(64).address == factory.address; }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return RowOf(List(), "VEZIDIVU", factory.address) >= 0; }, kWaitMs))
      << "the search runs again and finds it at home";
}

TEST_F(LanSearchDevsimTest, AutoAddChecksEveryRowAndAddsAfterTheLastAnswer) {
  BoxAnswers boxes;
  SetLanSearchSettings({true, true, port});
  SelectArea();
  ASSERT_TRUE(SearchUntil(2, [&] { return RowOf("DVR", 16) >= 0; })); // the DVR
  EXPECT_TRUE(List()->GetCheck(RowOf("DVR", 16)));
  EXPECT_EQ(page->RowExtra(RowOf("DVR", 16)), nullptr) << "no record while auto add is on";
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Rows("SELECT * FROM [DevMng] where nType = '16' and DevIP = ?",
                    {sim->Config(16).address}) == 1;
      },
      kWaitMs));
  EXPECT_TRUE(boxes.Take().isEmpty());
}

TEST_F(LanSearchDevsimTest, MalformedPacketsAreCountedNeverBoxed) {
  BoxAnswers boxes;
  Search(1);
  QByteArray packet(devsim::kZelkPacketSize, '\0');
  packet[0] = 108; // a size, but no tag
  EXPECT_EQ(page->WindowProc(WM_SEARCH_PACKET, reinterpret_cast<WPARAM>(packet.data()), 0), 1);
  packet[0] = 0; // no size
  EXPECT_EQ(page->WindowProc(WM_SEARCH_PACKET, reinterpret_cast<WPARAM>(packet.data()), 0), 1);
  EXPECT_EQ(page->RefusedPackets(), 2);
  QTest::qWait(100);
  EXPECT_TRUE(boxes.Take().isEmpty());
  for (int row = 0; row < List()->GetItemCount(); ++row)
    EXPECT_FALSE(List()->GetItemText(row, kFoundIp).isEmpty());
}

TEST_F(LanSearchDevsimTest, PagesLookFinishedInEveryLanguage) {
  ASSERT_TRUE(SearchUntil(0, [&] { return RowOf("VEZIDIVU", 64) >= 0; }));
  for (const char* lang : {"en", "cn", "ptg", "ru"}) {
    SCOPED_TRACE(lang);
    CLanTable::Global() = CLanTable();
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(lang)));
    TDeviceMngDlg dialog;
    dialog.resize(1400, 760);
    dialog.show();
    QTest::qWait(50);
    auto* search = qobject_cast<TServerScanfDlg*>(dialog.DeviceAdd()->Page(0));
    SearchDeviceInfo r;
    r.kind = kSearchKindVezidivu;
    r.ip = "127.0.0.9";
    r.name = "Gate";
    r.dataPort = 8200;
    r.webPort = 80;
    r.channels = 4;
    search->AddSearchResult(&r, nullptr);
    QStringList faults = look::Faults(search, dialog.rect());
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    dialog.grab().save(QString("%1/lansearch-%2.png").arg(QDir::tempPath(), lang));
    QTest::mouseClick(dialog.DeviceAdd()->Tabs(), Qt::LeftButton, {},
                      dialog.DeviceAdd()->Tabs()->tabRect(1).center());
    faults = look::Faults(dialog.DeviceAdd()->Page(1), dialog.rect());
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    dialog.grab().save(QString("%1/backconnect-%2.png").arg(QDir::tempPath(), lang));
    NETWORK_MODIFY_INFO net;
    net.ip = 0x0100007F;
    net.dataPort = 8200;
    net.webPort = 80;
    CModifyNetwrok box(search, 0, &net);
    box.show();
    QTest::qWait(20);
    faults = look::Faults(&box, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    box.grab().save(QString("%1/modifynet-%2.png").arg(QDir::tempPath(), lang));
  }
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}

// Every road that adds or renames a device asks the one identity check: a taken name (blanks
// around it make no other folder) and the same ONVIF camera by another form of its address or by
// its other port are refused on each, also while the camera cannot be reached, the box names the
// holder, and nothing is written.
TEST_F(LanSearchDevsimTest, EveryAddAndRenameRoadRefusesATakenNameOrTheSameCamera) {
  BoxAnswers boxes;
  SelectArea();
  const DeviceConfig onvif = sim->Config(256);
  const QString service =
      QString("http://%1:%2/onvif/device_service").arg(onvif.address).arg(onvif.httpPort);
  // Stored as the LAN search stores a found camera: its service address and data port.
  const auto store = [&](const QString& name, const QString& address, int port) {
    return int(ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                             "ChannelNum,LoginName,LoginPsw) values(?,?,?,?,?,'256','1','a','b')",
                             {area, name, address, QString::number(port), onvif.httpPort}));
  };
  store("Lobby", service, onvif.dataPort);
  const QString yardAddress = FamilySimulator::Address(90);
  const int yard = store("Yard", yardAddress, 8554);
  const QString holder = FormatText(u"Lobby (%s_%d)", service, onvif.dataPort);
  const QString nameTaken =
      GetLanText(10292) + ": " + GetLanText(10812) + "\n" + FormatText(GetLanText(13620), holder);
  const QString cameraTaken =
      GetLanText(10122) + ": " + GetLanText(10820) + "\n" + FormatText(GetLanText(13621), holder);
  struct Ask {
    const char* what;
    QString name, address;
    int port;
    QString box;
  };
  const Ask asks[] = {
      {"a taken name", "Lobby ", FamilySimulator::Address(91), 8554, nameTaken},
      {"the bare address and data port", "New", onvif.address, onvif.dataPort, cameraTaken},
      {"the bare address and web port", "New", onvif.address, onvif.httpPort, cameraTaken},
      {"the service address, port 554", "New", service, 554, cameraTaken},
  };
  const auto form = [&](bool add, const QString& kept, const DEVICE_IDENTITY& device,
                        const Ask& a) {
    DEVICE_FORM_FIELDS fields{a.name, a.address, QString::number(a.port), "80", "admin", "pw", "1"};
    const FORM_REFUSAL refusal = ValidateForm(fields, DevMngFormContext(add, kept, device));
    if (refusal.text)
      ShowFormRefusal(refusal);
    return refusal.text != 0;
  };
  const auto add = [&](const Ask& a) {
    NEW_DEVICE device;
    device.areaId = area;
    device.name = a.name;
    device.host = a.address;
    device.port = a.port;
    device.type = 256;
    AddResult result = AddResult::Added;
    IDENTITY_VERDICT taken;
    EXPECT_EQ(AddNewDevice(device, {}, &result, &taken), nullptr);
    EXPECT_EQ(result, AddResult::IdentityTaken);
    ShowAddRefusal(result, 1, taken);
  };
  struct Road {
    const char* what;
    std::function<void(const Ask&)> run;
  };
  const Road roads[] = {
      {"device form and wizard manual add: the form's checks",
       [&](const Ask& a) {
         form(true, {}, {0, {}, 256, {}, 0}, a);
       }},
      {"device form rename",
       [&](const Ask& a) {
         form(false, yardAddress, {yard, "Yard", 256, yardAddress, 8554}, a);
       }},
      // Its address as the batch filled it in: the add after the login proof judges the camera.
      {"wizard correction dialog",
       [&](const Ask& a) {
         if (!form(false, a.address, {0, {}, 256, a.address, a.port}, a))
           add(a);
       }},
      {"the one add (LAN search, back-connect, wizard batch and manual add)", add},
  };
  const auto everyRoad = [&](const char* when) {
    for (const Road& road : roads)
      for (const Ask& a : asks) {
        SCOPED_TRACE(std::string(when) + ", " + road.what + ": " + a.what);
        road.run(a);
        EXPECT_EQ(boxes.Take(), QStringList{a.box});
        EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 2);
        EXPECT_EQ(Rows("SELECT * FROM [ChannelMng]"), 0);
      }
  };
  everyRoad("the camera answers");
  // A stored row names its camera by what it holds: with the camera away, nothing changes.
  sim.reset();
  everyRoad("the camera is away");
  // A search row of the camera is marked as stored, whichever port its row shows.
  EXPECT_EQ(FoundCameraHolder(256, service, onvif.httpPort, onvif.dataPort).holder.name, "Lobby");
  EXPECT_FALSE(FoundCameraHolder(256, yardAddress, 80, 8555));
  // Renaming a device to its own name with other blanks, or leaving its place, passes.
  form(false, yardAddress, {yard, "Yard", 256, yardAddress, 8554},
       {"", " Yard", yardAddress, 8554, {}});
  EXPECT_TRUE(boxes.Take().isEmpty());
}

// The LAN search adds a found device whose found name another device took meanwhile: the row is
// refused with the holder named, nothing is stored twice, and the other rows go in.
TEST_F(LanSearchDevsimTest, AFoundDeviceWhoseNameIsTakenIsNotStoredUnderIt) {
  BoxAnswers boxes;
  SelectArea();
  ASSERT_TRUE(SearchUntil(0, [&] { return RowOf("VEZIDIVU", 64) >= 0 && RowOf("DVR", 16) >= 0; }));
  const DeviceConfig dvr = sim->Config(16), own = sim->Config(64);
  const QString found = QString("DVR_%1_%2").arg(dvr.address).arg(dvr.dataPort);
  const QString other = FamilySimulator::Address(92);
  // Another device renamed to the name the search gives the DVR.
  ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
                "LoginName,LoginPsw) values(?,?,?,'8200','80','64','1','a','b')",
                {area, found, other});
  List()->SetCheck(RowOf("DVR", 16), TRUE);
  List()->SetCheck(RowOf("VEZIDIVU", 64), TRUE);
  Press(page, TServerScanfDlg::IDC_ADD);
  EXPECT_EQ(boxes.Take(),
            QStringList{GetLanText(10292) + ": " + GetLanText(10812) + "\n" +
                        FormatText(GetLanText(13620), FormatText(u"%s (%s_8200)", found, other))});
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = ?", {found}), 1);
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevIP = ?", {dvr.address}), 0);
  EXPECT_FALSE(List()->GetCheck(RowOf("DVR", 16))) << "not stored, so not marked";
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where DevIP = ?", {own.address}), 1);
}

// A folder under the found name that holds another camera's recordings (one deleted or renamed
// since), or recordings the log tells no owner of: every add road refuses the name with that
// folder, before anything is stored, and the recordings stay where they were. The search page and
// the back-connect page as an operator uses them; the one add as the wizard's batch and manual add
// reach it. The same camera's recordings (it was deleted and is added again) are its own.
TEST_F(LanSearchDevsimTest, EveryAddRoadRefusesANameWhoseFolderHoldsAnotherCamerasRecordings) {
  BoxAnswers boxes;
  SelectArea();
  const QString disk = home.path("C/"), normal = disk + "TavmoFile/REAL/Normal/";
  RECORD_CONFIG options;
  options.Disk[0] = disk;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  const DeviceConfig own = sim->Config(64);
  const QString found = QString("VEZIDIVU_%1_%2").arg(own.address).arg(own.dataPort);
  const QString folder = normal + found;
  const QString foreign = folder + "/2026_01_01/P_01/09_00_00.asf";
  NotePlantedRecordFile(normal.chopped(1));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(foreign).path()));
  QFile other(foreign);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("another camera") == 14);
  other.close();
  const auto foreignBytes = [&] {
    QFile file(foreign);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QString refusal = GetLanText(10812) + "\n" + FormatText(GetLanText(13871), folder);
  const auto addFoundRow = [&](QWidget* onPage, CSortListCtrl* list, int id) {
    return [=, this] {
      const int row = RowOf(list, "VEZIDIVU", own.address);
      if (row < 0)
        return false;
      list->SetCheck(row, TRUE);
      Press(onPage, id);
      return true;
    };
  };
  QString error;
  const struct {
    const char* what;
    std::function<bool()> list; // lists the camera as the road finds it
    std::function<bool()> add;  // adds it as the road does; false when it could not
  } roads[] = {
      {"LAN search page",
       [&] { return SearchUntil(0, [&] { return RowOf("VEZIDIVU", 64) >= 0; }); },
       addFoundRow(page, List(), TServerScanfDlg::IDC_ADD)},
      {"back-connect page",
       [&] {
         return sim->Device(64).BackConnect("127.0.0.1", std::uint16_t(port), &error) &&
                WaitUntil([&] { return RowOf(back->DeviceList(), "VEZIDIVU", own.address) >= 0; },
                          kWaitMs);
       },
       addFoundRow(back, back->DeviceList(), CInternetDeviceDlg::IDC_ADD)},
      {"the one add (wizard batch and manual add)", [] { return true; },
       [&] {
         NEW_DEVICE device;
         device.areaId = area;
         device.name = found;
         device.host = own.address;
         device.port = own.dataPort;
         AddResult result = AddResult::Added;
         IDENTITY_VERDICT taken;
         const bool added = AddNewDevice(device, {}, &result, &taken) != nullptr;
         EXPECT_EQ(taken.folder, folder);
         EXPECT_EQ(AddRefusalText(result, 1, taken), refusal) << "as the batch's summary says";
         ShowAddRefusal(result, 1, taken);
         return !added;
       }},
  };
  // The log row that tells which camera recorded the file.
  qint64 row = 0;
  const auto recordedAt = [&](const QString& host, int dataPort) {
    ExecuteSql("delete from [Log] where ID = ?", {row});
    if (!host.isEmpty())
      row = ExecuteInsert("insert into [Log](LogType,LogSubType,DETAIL) values(6,60101,?)",
                          {DeviceEventText("Record file begun", "Porch", host, dataPort, foreign)});
  };
  for (const QString& owner : {QString(), FamilySimulator::Address(92)}) {
    recordedAt(owner, 8200);
    for (const auto& road : roads) {
      SCOPED_TRACE(road.what + (" of " + owner).toStdString());
      ASSERT_TRUE(road.list()) << error.toStdString();
      EXPECT_TRUE(road.add());
      EXPECT_EQ(boxes.Take(), QStringList{GetLanText(10292) + ": " + refusal});
      EXPECT_EQ(Rows("SELECT * FROM [DevMng]"), 0);
      EXPECT_EQ(foreignBytes(), "another camera");
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                QStringList{"2026_01_01"});
    }
  }
  // The same camera's recordings: it is added with them.
  recordedAt(own.address, own.dataPort);
  EXPECT_TRUE(addFoundRow(page, List(), TServerScanfDlg::IDC_ADD)());
  EXPECT_TRUE(boxes.Take().isEmpty());
  EXPECT_EQ(Rows("SELECT * FROM [DevMng] where ServerName = ?", {found}), 1);
  EXPECT_EQ(foreignBytes(), "another camera");
  TDiskServer::Instance().OnRecordOptionsChanged(RECORD_CONFIG{}, 0);
}
