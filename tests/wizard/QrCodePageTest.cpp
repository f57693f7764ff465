// The wizard's QR code page: its rule for the address, the device list from the database with
// masked passwords, and the QR code it paints for a clicked row, read back by zbar from the
// page's own picture. Devices that are asked for their domain are simulated ones.

#include "DeviceSimulator.h"
#include "QrDecoding.h"
#include "adapters/ZelkSdk.h"
#include "device/tree/TreeFixture.h"
#include "foundation/LanTable.h"
#include "support/WaitUntil.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/ColorRef.h"
#include "widgets/SkinTheme.h"
#include "widgets/WidgetTestSupport.h"
#include "wizard/SetupWizardGenQRCode.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

namespace {

// Tests the rule functions with plain values and the page with devices from the test database. A
// click on a row encodes its address at once when that is a domain; otherwise the page asks the
// device for its domain without blocking, and the tests wait for the answer with EXPECT_SOON.
// ReadPage() then decodes the code from the painted page, so encoding and painting are checked
// together. The fixture gives each test its own simulator, area and page, and tests load the list
// themselves after adding devices.
TEST(QrCodePageRules, DomainAddressTable) {
  // The rule looks at lower-case text and is loose about where it stands: "cabinet" passes because
  // it contains "net", and "dvr.vorn.cn" passes while a bare "cn" does not.
  const std::pair<const char*, bool> cases[] = {
      {"cam.example.com", true}, {"CAM.EXAMPLE.COM", false}, {"net", true}, {"cabinet", true},
      {"dvr.vorn.cn", true},     {"192.168.1.10", false},    {"cn", false}, {"", false},
      {"host.org", false},
  };
  for (const auto& [address, domain] : cases)
    EXPECT_EQ(IsWizardDomainAddress(address), domain) << address;
}

TEST(QrCodePageRules, DomainOfConfigRecord) {
  QByteArray record(CSetupWizardGenQRCode::kDomainConfigSize, '\0');
  // Two empty parts still get the dot between them, so an unset record gives "." and not an empty
  // string.
  EXPECT_EQ(DomainOfConfigRecord(record), ".");
  // The first text starts at byte 76 and has 64 bytes, so the second starts at 140. The zeros
  // around them end both texts.
  std::memcpy(record.data() + 76, "cam17", 5);
  std::memcpy(record.data() + 140, "vornzud.net", 11);
  EXPECT_EQ(DomainOfConfigRecord(record), "cam17.vornzud.net");
  record.replace(76, 64, QByteArray(64, 'a')); // no terminator: the field ends it
  EXPECT_EQ(DomainOfConfigRecord(record), QString(64, 'a') + ".vornzud.net");
  // Of 100 bytes, 100 - 76 = 24 belong to the first text and none reach the second.
  EXPECT_EQ(DomainOfConfigRecord(QByteArray(100, 'x')), QString(24, 'x') + "."); // a short record
  // A name with letters outside ASCII is encoded in its ASCII form for internationalised domains.
  EXPECT_EQ(QrBytesOfDomain("bücher.example"), QByteArray("xn--bcher-kva.example"));
}

class QrCodePageTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    area = AddArea("Site");
    page = std::make_unique<CSetupWizardGenQRCode>();
    page->show();
  }
  void TearDown() override {
    // The page goes first, as it may still be asking a device of the simulator.
    page.reset();
    sim.reset();
    TreeFixture::TearDown();
  }

  // A simulated device that keeps the domain texts in its configuration; its DevMng key.
  int AddAskedDevice(const char* first, const char* second) {
    DeviceConfig device = DeviceConfig::ForType(64, sim->DeviceCount());
    // Port 0 is replaced by a real one when the device starts, so the login below takes its values
    // from the running configuration.
    device.dataPort = 0;
    device.httpPort = -1;
    QString error;
    const int index = sim->AddDevice(device, &error);
    EXPECT_GE(index, 0) << error.toStdString();
    const DeviceConfig running = sim->Device(index)->Config();
    // The texts are stored through the SDK, over a connection of the test's own that is closed
    // before the page asks.
    long handle = 0;
    EXPECT_EQ(ZELK_OpenServer(running.address.toUtf8().constData(), running.dataPort,
                              running.user.toUtf8().constData(),
                              running.password.toUtf8().constData(), &handle),
              0);
    QByteArray record(CSetupWizardGenQRCode::kDomainConfigSize, '\0');
    const quint32 size = CSetupWizardGenQRCode::kDomainConfigSize;
    // The record carries its own size in its first four bytes.
    std::memcpy(record.data(), &size, 4);
    // Nothing limits the copy: the first text may have at most 63 characters, or it runs into the
    // second one's place at byte 140.
    std::strcpy(record.data() + 76, first);
    std::strcpy(record.data() + 140, second);
    EXPECT_EQ(
        ZELK_SetServerConfig(handle, CSetupWizardGenQRCode::kDomainConfig, record.data(), size), 0);
    ZELK_CloseServer(handle);
    // The row holds the address, port and login the device really runs with, so the page can log
    // in from the list alone.
    return int(ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,"
                             "ChannelNum,LoginName,LoginPsw) values(?,?,?,?,?,?,?,?)",
                             {area, QString("Asked %1").arg(index), running.address,
                              running.dataPort, 64, 1, running.user, running.password}));
  }

  CCheckListCtrl* List() const { return static_cast<CCheckListCtrl*>(page->GetDlgItem(16258)); }
  QString Shown() const { return static_cast<QLineEdit*>(page->GetDlgItem(16261))->text(); }
  // The click goes to the viewport, where an item view receives its mouse events and to which
  // visualItemRect() refers. The row has to exist, as topLevelItem() returns null otherwise.
  void ClickRow(int row) {
    QTreeWidgetItem* item = List()->topLevelItem(row);
    const QRect rect = List()->visualItemRect(item);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // What a phone reads from the page as it is painted.
  std::vector<std::string> ReadPage(const char* shot = nullptr) {
    const QImage picture = page->grab().toImage();
    if (shot)
      SaveShot(picture, shot);
    // The cut takes 10 pixels of the page on each side of the code, hence 20 more in width and
    // height, and keeps the rest of the page away from the decoder.
    return DecodeQr(
        picture.copy(CSetupWizardGenQRCode::kQrLeft - 10, CSetupWizardGenQRCode::kQrTop - 10,
                     CSetupWizardGenQRCode::kQrSide + 20, CSetupWizardGenQRCode::kQrSide + 20));
  }

  std::unique_ptr<DeviceSimulator> sim;
  std::unique_ptr<CSetupWizardGenQRCode> page;
  int area = 0;
};

TEST_F(QrCodePageTest, ShowsTheFixedHostUntilARowIsClicked) {
  EXPECT_EQ(ReadPage(), std::vector<std::string>{"www.vornzud.com"});
  EXPECT_EQ(Shown(), "");
  // The picture has one pixel a module and a quiet zone of four, so the first dark module of the
  // finder is at (4, 4). In the mono format index 1 is the dark one.
  const QImage qr = page->QrPicture();
  EXPECT_EQ(qr.format(), QImage::Format_Mono);
  EXPECT_EQ(qr.pixelIndex(0, 0), 0) << "a light quiet zone";
  EXPECT_EQ(qr.pixelIndex(4, 4), 1) << "the finder's corner";
}

TEST_F(QrCodePageTest, TheListsHeadingsAreNoFieldLabels) {
  for (int column = 0; column < List()->GetColumnCount(); ++column) {
    const QString heading = List()->headerItem()->text(column);
    // 0xFF1A is the full-width colon of Chinese text.
    EXPECT_FALSE(heading.isEmpty() || heading.endsWith(':') || heading.endsWith(QChar(0xFF1A)))
        << heading.toStdString();
  }
  EXPECT_EQ(List()->headerItem()->text(3), "User name");
}

TEST_F(QrCodePageTest, TheDeviceListReadsClearlyOnTheDarkTheme) {
  ApplySkinTheme();
  AddDevice(area, "Gate", 64, "gate.vornzud.com", 8200);
  // A second page is built because the fixture's own was made before the theme was applied.
  CSetupWizardGenQRCode dark;
  dark.show();
  dark.LoadDeviceList();
  auto* list = static_cast<CCheckListCtrl*>(dark.GetDlgItem(16258));
  // A selected or current row could be painted in other colours than the base the text is measured
  // against.
  list->clearSelection();
  list->setCurrentItem(nullptr);
  const QImage shot = list->viewport()->grab().toImage();
  SaveShot(dark.grab().toImage(), "wizard_qr_page_dark");
  // Clipping keeps pixelColor() inside the picture when the row is wider than the visible part.
  const QRect row = list->visualItemRect(list->topLevelItem(0)).intersected(shot.rect());
  const QColor base = list->palette().color(QPalette::Base);
  // The highest contrast in the row counts, since the smoothed edges of letters are paler than
  // their strokes. Equal colours give 1, the lowest ratio there is.
  double best = 1;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      best = std::max(best, ContrastRatio(shot.pixelColor(x, y), base));
  EXPECT_GE(best, 4.5) << "the row's text against the list's ground";
}

TEST_F(QrCodePageTest, ListsEveryDeviceOnceWithItsPasswordMasked) {
  AddDevice(area, "Gate", 64, "gate.vornzud.com", 8200);
  AddDevice(area, "Yard", 16, "192.168.7.20", 6036);
  for (int pass = 0; pass < 2; ++pass) { // forward, back and forward again
    page->LoadDeviceList();
    // On the second pass the count shows that clearing left no row behind and loading doubled
    // none.
    ASSERT_EQ(List()->GetItemCount(), 2);
    const QStringList first = {List()->GetItemText(0, 0), List()->GetItemText(0, 1),
                               List()->GetItemText(0, 2), List()->GetItemText(0, 3),
                               List()->GetItemText(0, 4)};
    EXPECT_EQ(first, (QStringList{"1", "gate.vornzud.com", "8200", "admin", "******"}));
    EXPECT_EQ(List()->GetItemText(1, 0), "2");
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 5; ++column)
        EXPECT_NE(List()->GetItemText(row, column), "pw") << "a password in the clear";
    page->ClearDeviceList();
    EXPECT_EQ(List()->GetItemCount(), 0);
  }
}

TEST_F(QrCodePageTest, AUserWhoIsNoAdministratorSeesTheAssignedDevicesOnly) {
  AddDevice(area, "Gate", 64, "gate.vornzud.com", 8200);
  const int yard = AddDevice(area, "Yard", 16, "192.168.7.20", 6036);
  // The page exists already, so LoadDeviceList() has to look at the user when it is called.
  TreeContext().UserID = 5;
  TreeContext().UserLevel = 2;
  page->LoadDeviceList();
  EXPECT_EQ(List()->GetItemCount(), 0) << "nothing assigned";
  page->ClearDeviceList();
  Assign(5, DEVTYPE_AREA, area); // an area alone shows none of its devices
  Assign(5, 16, yard);
  page->LoadDeviceList();
  ASSERT_EQ(List()->GetItemCount(), 1);
  EXPECT_EQ(List()->GetItemText(0, 1), "192.168.7.20");
}

TEST_F(QrCodePageTest, ClickedDomainIsEncodedWithoutAskingTheDevice) {
  // Nothing listens at these addresses: a login attempt would show 11291.
  AddDevice(area, "Gate", 64, "gate.vornzud.com", 1);
  // The same name in capitals fails the domain rule, which sends this row the other way.
  AddDevice(area, "Caps", 64, "GATE.VORNZUD.COM", 1);
  page->LoadDeviceList();
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(5, 300)); // below the rows
  EXPECT_EQ(Shown(), "");
  ClickRow(0);
  EXPECT_EQ(Shown(), "gate.vornzud.com");
  EXPECT_EQ(ReadPage("wizard_qr_page_domain"), std::vector<std::string>{"gate.vornzud.com"});
  ClickRow(1); // capitals are no domain: the device is asked and cannot be reached
  // The failure arrives after the click has returned, so the text is waited for. Only the text
  // changes; the code of the first row stays.
  EXPECT_SOON(Shown() == GetLanText(11291));
  EXPECT_EQ(ReadPage(), std::vector<std::string>{"gate.vornzud.com"}) << "the picture stays";
}

TEST_F(QrCodePageTest, AsksAnAddressedDeviceForItsDomain) {
  AddAskedDevice("cam17", "vornzud.net");
  // A device with both texts empty answers too: its "." is shown and encoded like a domain.
  AddAskedDevice("", "");
  page->LoadDeviceList();
  ClickRow(0);
  EXPECT_SOON(Shown() == "cam17.vornzud.net");
  EXPECT_EQ(ReadPage("wizard_qr_page_asked"), std::vector<std::string>{"cam17.vornzud.net"});
  ClickRow(1);
  EXPECT_SOON(Shown() == ".");
  EXPECT_EQ(ReadPage(), std::vector<std::string>{"."});
  // Both rows get the wrong password, and the list is filled again from the changed table. The
  // failed login leaves the last code, the ".", in place.
  ExecuteSql("update DevMng set LoginPsw='wrong'");
  page->ClearDeviceList();
  page->LoadDeviceList();
  ClickRow(0);
  EXPECT_SOON(Shown() == GetLanText(11291));
  EXPECT_EQ(ReadPage(), std::vector<std::string>{"."});
}

TEST_F(QrCodePageTest, ADeviceThatHoldsItsAnswerNeverHoldsThePage) {
  AddAskedDevice("cam17", "vornzud.net");
  AddAskedDevice("cam18", "vornzud.net");
  page->LoadDeviceList();
  // The simulator's first device is row 0; its answer is held before the click, so the request is
  // sure to stay open.
  ASSERT_EQ(sim->Execute("hold 0 config"), "OK");
  QElapsedTimer clock;
  clock.start();
  ClickRow(0);
  EXPECT_LT(clock.elapsed(), 1000) << "the click waited for the device";
  // Compared at once, without waiting: the note has to be there when the click returns.
  EXPECT_EQ(Shown(), GetLanText(11290)) << "the page says it is asking";
  EXPECT_EQ(static_cast<QLineEdit*>(page->GetDlgItem(16261))->cursorPosition(), 0)
      << "a long note shows its start";
  SaveShot(page->grab().toImage(), "wizard_qr_page_asking");
  // The second device is asked while the first request is still open, so its answer must not queue
  // behind the held one.
  ClickRow(1);
  EXPECT_SOON(Shown() == "cam18.vornzud.net");
  EXPECT_EQ(sim->Execute("restore 0"), "OK");
  // The condition is never true, so this waits the full 300 ms and gives the released answer time
  // to arrive; without it the last check could pass too early.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Shown(), "cam18.vornzud.net") << "the held answer to the earlier click is dropped";
}

} // namespace

// The device list's column headings read whole in every language (Russian cut "Порт данных" and
// "Имя пользователя" at both ends), an address too; where the language leaves room, the columns
// fit the list.
TEST_F(QrCodePageTest, EveryColumnHeadingReadsWholeInEveryLanguage) {
  for (const char* suffix : {"cn", "en", "ptg", "ru"}) {
    SCOPED_TRACE(suffix);
    // The table is global; emptying it keeps texts of the previous language from filling gaps in
    // the next.
    CLanTable::Global() = CLanTable();
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(suffix)));
    // A new page for each language, built after the table is loaded, so its headings come from
    // that language.
    CSetupWizardGenQRCode shown;
    shown.show();
    auto* list = static_cast<CCheckListCtrl*>(shown.GetDlgItem(16258));
    int total = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      EXPECT_GE(list->columnWidth(column), list->header()->sectionSizeHint(column))
          << list->headerItem()->text(column).toStdString();
      total += list->columnWidth(column);
    }
    // A long dotted address has to fit with some room to spare.
    EXPECT_GT(list->columnWidth(1), list->fontMetrics().horizontalAdvance("255.255.255.255"));
    // Only "cn" and "en" occur in this text, so the total width is not checked for "ptg" and "ru".
    // The frame is taken off on both sides.
    if (QByteArray("cn en").contains(suffix)) {
      EXPECT_LE(total, list->width() - 2 * list->frameWidth());
    }
  }
  // Puts English back for the tests that run later in the same process.
  CLanTable::Global() = CLanTable();
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
}
