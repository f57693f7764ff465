// The wizard's search page against simulated devices on loopback: what each protocol choice
// lists, the login status of each row, the duplicate rule, the pre-check against DevMng and the
// added-device list; driven with real clicks and keys.
#include "SearchPageFixture.h"
#include "widgets/ColorRef.h"
#include "widgets/SkinTheme.h"

#include "device/TreeContext.h"
#include "foundation/LanTable.h"
#include "platform/WindowMessages.h"
#include "users/UserTestSupport.h"
#include "widgets/MyMessageBox.h"

#include <QDialog>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {

// Drives the search page as a user would and judges it by the cells of its lists. Rows and login
// texts arrive after the search call has returned, so the tests wait with WaitUntil before they
// compare; this constant bounds the waits that depend on devices answering. In the result list the
// tests read column 1 as kind, 2 as login status, 3 as name, 4 as address, 5 as web port, 6 as
// data port and 7 as MAC. One test needs no device: it hands packets straight to the page's
// window. Others work on the added list and the DevMng table behind it.
constexpr int kLoginWaitMs = 20000;

using SearchPageTest = SearchPageFixture;

TEST_F(SearchPageTest, AllDevicesListsOwnDvrAndOnvifDevicesWithTheirLoginStatus) {
  sim->Device(16).SetPassword("changed"); // the DVR refuses the default login
  QTest::mouseClick(Button(CSetupWizardSearchDev::kSearchId), Qt::LeftButton);
  // Tested before any wait: the button comes back by itself later, which the wait further down
  // relies on.
  EXPECT_FALSE(Button(CSetupWizardSearchDev::kSearchId)->isEnabled()) << "no second click at once";
  ASSERT_TRUE(WaitUntil([&] { return page->ResultList()->GetItemCount() == 3; }, kLoginWaitMs))
      << Column(1).join(",").toStdString();
  EXPECT_TRUE(WaitUntil([&] { return Button(CSetupWizardSearchDev::kSearchId)->isEnabled(); }));
  const QString ok = GetLanText(11299), refused = GetLanText(11301);
  // An empty status cell means the login check has not reported yet. Without this wait the
  // comparisons below would race with the check.
  ASSERT_TRUE(WaitUntil([&] { return !Column(2).contains(QString()); }, kLoginWaitMs));
  const DeviceConfig own = sim->Config(64), dvr = sim->Config(16), onvif = sim->Config(256);
  // Devices answer in no fixed order, so rows are found by kind. RowOf gives -1 for a missing
  // kind, and the assertions stop the test before that is used as a row number.
  const int o = RowOf("VEZIDIVU"), d = RowOf("DVR"), v = RowOf("ONVIF");
  ASSERT_GE(o, 0);
  ASSERT_GE(d, 0);
  ASSERT_GE(v, 0);
  CSortListCtrl* list = page->ResultList();
  EXPECT_EQ(list->GetItemText(o, 2), ok);
  EXPECT_EQ(list->GetItemText(d, 2), refused);
  EXPECT_EQ(list->GetItemText(v, 2), ok);
  EXPECT_EQ(list->GetItemText(o, 4), own.address);
  EXPECT_EQ(list->GetItemText(o, 6), QString::number(own.dataPort));
  EXPECT_EQ(list->GetItemText(d, 3), dvr.name);
  EXPECT_EQ(list->GetItemText(d, 6), QString::number(dvr.dataPort));
  EXPECT_EQ(list->GetItemText(v, 4), onvif.address);
  EXPECT_EQ(list->GetItemText(v, 5), QString::number(onvif.httpPort));
  EXPECT_EQ(list->GetItemText(v, 6), QString::number(onvif.dataPort)) << "its real data port";
  EXPECT_EQ(list->GetItemText(v, 7), "00:00:00:00:00:00")
      << "discovery logs in with the user name as password, which the camera refuses";
  ASSERT_NE(page->RowExtra(v), nullptr);
  EXPECT_EQ(page->RowExtra(v)->kind, SearchRowExtra::Onvif);
  EXPECT_EQ(page->RowExtra(d)->kind, SearchRowExtra::Network);

  page->resize(page->size());
  // The picture goes to the working directory for a person to look at; no expectation depends on
  // it.
  const QString picture = QDir::currentPath() + "/wizard_search_page.png";
  page->grab().save(picture);
  std::printf("picture: %s\n", qPrintable(picture));
}

// Each case starts from item 0 and presses Down as often as it says, so 3 presses must select A3
// and list only the simulated device of type 18. Comparing a whole column with a one-element list
// checks the text and also that there is exactly one row.
TEST_F(SearchPageTest, EachProtocolChoiceListsOnlyItsKind) {
  struct Case {
    int downs; // key presses on the protocol combo from the first item
    const char* kind;
    int type;
    const char* status; // the A6 search answers after the login check ran: never checked
  } cases[] = {{1, "VEZIDIVU", 64, "ok"}, {2, "DVR", 16, "ok"}, {3, "A3", 18, "ok"},
               {4, "ONVIF", 256, "ok"},   {5, "A5", 20, "ok"},  {6, "A6", 22, ""}};
  for (const Case& c : cases) {
    page->ProtocolCombo()->setCurrentIndex(0);
    for (int i = 0; i < c.downs; ++i)
      QTest::keyClick(page->ProtocolCombo(), Qt::Key_Down);
    // The button is still disabled for a while after the previous case's search, and a click on a
    // disabled button does nothing.
    ASSERT_TRUE(WaitUntil([&] { return Button(CSetupWizardSearchDev::kSearchId)->isEnabled(); }));
    QTest::mouseClick(Button(CSetupWizardSearchDev::kSearchId), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return page->ResultList()->GetItemCount() >= 1; }, kLoginWaitMs))
        << c.kind;
    const QString status = *c.status ? GetLanText(11299) : QString();
    EXPECT_TRUE(WaitUntil([&] { return Column(2) == QStringList{status}; }, kLoginWaitMs))
        << c.kind << ": " << Column(2).join(",").toStdString();
    EXPECT_EQ(Column(1), QStringList{c.kind});
    EXPECT_EQ(Column(4), QStringList{sim->Config(c.type).address}) << c.kind;
  }
}

TEST_F(SearchPageTest, DevicesAlreadyAddedAreListedCheckedAndInTheAddedList) {
  const DeviceConfig dvr = sim->Config(16);
  // The device is stored with the address and data port the simulated DVR answers with, so the
  // search finds one that is already in DevMng.
  AddDevice(AddArea("Site"), "Gate DVR", 16, dvr.address, dvr.dataPort, 4);
  // Item 2 is the DVR choice, as in the table of the test above.
  page->ProtocolCombo()->setCurrentIndex(2);
  page->OnSearch();
  ASSERT_TRUE(WaitUntil([&] { return page->ResultList()->GetItemCount() == 1; }, kLoginWaitMs));
  EXPECT_TRUE(page->ResultList()->GetCheck(0));
  ASSERT_EQ(page->AddedDeviceCount(), 1);
  ReportListCtrl* added = page->AddedList();
  QStringList row;
  for (int c = 0; c < 7; ++c)
    row << added->GetItemText(0, c);
  // The added list uses its own type names: type 16 reads A2 here, while the search results call
  // the same device DVR.
  EXPECT_EQ(row, QStringList({"1", "Gate DVR", "A2", dvr.address, QString::number(dvr.dataPort),
                              "80", "4"}));
  QTest::mouseClick(Button(CSetupWizardSearchDev::kDeleteId), Qt::LeftButton);
  EXPECT_EQ(page->AddedDeviceCount(), 1) << "no row selected: nothing deleted";
  EXPECT_EQ(GetTableRowCount("DevMng"), 1);
}

TEST_F(SearchPageTest, SearchPacketsAreListedOnceAndBadOnesRefusedWithoutABox) {
  // Builds a search packet from its stated length, tag, address, port, channel count and name. The
  // MAC begins at byte 80, so byte 85 is its last and is enough to make two devices differ.
  const auto packet = [](std::uint32_t tag, char lastMacByte, char channels) {
    QByteArray p(108, '\0');
    const std::uint32_t words[] = {108, tag};
    std::memcpy(p.data(), words, sizeof words);
    p.replace(8, 9, "10.9.8.7");
    p[24] = char(0x08);
    // The port is stored low byte first: 0x20 * 256 + 0x08 = 8200.
    p[25] = char(0x20); // data port 8200
    p[28] = channels;
    p.replace(30, 5, "Lobby");
    p[85] = lastMacByte;
    return p;
  };
  const HWND hwnd = page->GetSafeHwnd();
  // The message carries only the address of the bytes. The packet is taken by value so that its
  // buffer lives until SendMessage returns.
  const auto send = [&](QByteArray p) {
    return SendMessage(hwnd, WM_SEARCH_PACKET, reinterpret_cast<WPARAM>(p.data()));
  };
  // A result of 0 does not mean a row was added: the repeated packet and the one with channel
  // count 0xCC also return 0 but must not show up. Only the wrong tag returns 1.
  EXPECT_EQ(send(packet(0x3404324, 1, 1)), 0);
  EXPECT_EQ(send(packet(0x3404324, 1, 1)), 0);
  EXPECT_EQ(send(packet(0x3404324, 2, 1)), 0);
  EXPECT_EQ(send(packet(0x3404324, 3, char(0xCC))), 0);
  EXPECT_EQ(send(packet(0x1111, 4, 1)), 1);
  ASSERT_TRUE(WaitUntil([&] { return page->ResultList()->GetItemCount() >= 2; }));
  // Lets a surplus row that is still on its way appear before the exact comparison.
  QCoreApplication::processEvents();
  EXPECT_EQ(Column(7), QStringList({"00:00:00:00:00:01", "00:00:00:00:00:02"}))
      << "same IP and MAC once, another MAC again, channel count 0xCC never";
  EXPECT_EQ(Column(6), QStringList({"8200", "8200"}));
  const QWidgetList windows = QApplication::topLevelWidgets();
  EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
    return w->isVisible() && qobject_cast<QDialog*>(w);
  })) << "no message box for a bad packet";
}

} // namespace

// The device steps need the device-management right, in every handler; a user who is not an
// administrator sees only the assigned devices; a removal asks first, naming the device.
TEST_F(SearchPageTest, TheDeviceStepsNeedTheRightAndARemovalAsksFirst) {
  const int site = AddArea("Site");
  const int gate = AddDevice(site, "Gate DVR", 16, "127.0.0.93", 8200, 4);
  AddDevice(site, "Yard DVR", 16, "127.0.0.94", 8200, 4);
  page->RefreshAddedList();
  ReportListCtrl* added = page->AddedList();
  ASSERT_EQ(page->AddedDeviceCount(), 2);
  added->setCurrentItem(added->topLevelItem(0));
  QStringList asked;
  QTimer cancel;
  // The question box keeps the click below from returning until it is answered, so the answer has
  // to come from a timer that fires while the box is open. It notes the box's text and presses
  // Cancel.
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible()) {
        asked << static_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
        QTest::mouseClick(box->GetDlgItem(IDCANCEL), Qt::LeftButton);
      }
  });
  // Must run before the click, or nothing would close the box.
  cancel.start(0);
  QTest::mouseClick(Button(CSetupWizardSearchDev::kDeleteId), Qt::LeftButton);
  cancel.stop();
  // The list holds one entry, so the box was shown once. Cancel then has to leave both the table
  // and the list as they were.
  EXPECT_EQ(asked, QStringList(GetLanText(10042) + "\nGate DVR"));
  EXPECT_EQ(GetTableRowCount("DevMng"), 2);
  EXPECT_EQ(page->AddedDeviceCount(), 2);

  const int kate =
      int(ExecuteInsert("insert into UserList(UserName,UserLevel) values('kate',2)", {}));
  // The page now acts for an ordinary user who is assigned only the first device, so the refreshed
  // list shrinks from two rows to one.
  TreeContext().UserID = kate;
  TreeContext().UserLevel = 2;
  TreeContext().UserRights = 0x740;
  Assign(kate, 16, gate);
  page->RefreshAddedList();
  ASSERT_EQ(page->AddedDeviceCount(), 1);
  EXPECT_EQ(added->GetItemText(0, 1), "Gate DVR");
  // With a row selected, the delete button can only be stopped by the missing right, not by an
  // empty selection.
  added->setCurrentItem(added->topLevelItem(0));
  BoxAnswerer refusals;
  for (int id : {CSetupWizardSearchDev::kSearchId, CSetupWizardSearchDev::kBatchAddId,
                 CSetupWizardSearchDev::kDeleteId, CSetupWizardSearchDev::kManualAddId})
    Button(id)->click();
  // Four equal entries mean one refusal for each button and no other box, such as the removal
  // question, in between.
  EXPECT_EQ(refusals.boxes, QStringList(4, BoxText(10616, 10292)));
  EXPECT_EQ(GetTableRowCount("DevMng"), 2);
}

TEST_F(SearchPageTest, FoundDevicesReadClearlyOnTheDarkTheme) {
  ApplySkinTheme();
  // The theme is applied first and a second page built after it, because the fixture's own page
  // was created before the theme.
  CSetupWizardSearchDev dark;
  dark.show();
  const QPalette colours = dark.ResultList()->palette();
  EXPECT_GE(ContrastRatio(colours.color(QPalette::Text), colours.color(QPalette::Base)), 4.5);
}
