// The wizard's base configuration page: its save checks the values with the recording rules the
// settings pages share, writes Systemcfg.xml key by key, fills the record the application saves
// and tells the main window when the record stream changed. Driven with real clicks and keys;
// the disks are real folders with the free space of the disk they lie on.

#include "../support/MessageRecorder.h"
#include "device/TreeContext.h"
#include "events/RecordConfig.h"
#include "events/RecordSettingRules.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/RecordingFolders.h"
#include "platform/Folders.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "users/UserTestSupport.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetTestSupport.h"
#include "wizard/SetupWizardBaseConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the page through its controls and compares three results: the record the host holds, the
// keys in Systemcfg.xml and the messages posted to the host's window. The fixture fills the record
// and the recording folders before it builds the page, and a test that needs another user level
// builds the page anew. Save() clicks the button and returns the message boxes, so an empty list
// means that nothing was refused. A refused save leaves host.saves at 0, but depending on the
// check that refused, keys may already be in the file.
class TestHost : public IWizardHost {
public:
  // Hands out a reference, so what the page changes is what the tests read from host.settings.
  WizardRecordSettings& Settings() override { return settings; }
  void SaveSystemConfig() override { ++saves; }
  HWND MainWindow() const override { return window.GetSafeHwnd(); }

  WizardRecordSettings settings;
  // Counts the calls and writes nothing, which lets a test tell a refused save from a finished
  // one.
  int saves = 0;
  MessageRecorder window;
};

class BaseConfigPageTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    // The page writes into this copy; the resource file itself stays unchanged for the other
    // tests.
    QFile::copy(QString(VZ_RESOURCE_DIR) + "/home/Systemcfg.xml", home.path("Systemcfg.xml"));
    // Both paths end in a slash, the form in which the page lists and saves folders.
    disks = {home.path("diskA/"), home.path("diskB/")};
    for (const QString& disk : disks)
      QDir().mkpath(disk);
    SetRecordingFolders(disks);
    WizardRecordSettings& s = host.settings;
    s.Picture = home.path("Picture/");
    s.DownRecord = home.path("Download/");
    s.RecordCut = home.path("Cut/");
    // Only the second disk is chosen, so a page that simply checked the first row would be
    // noticed.
    s.Disk = {disks[1]};
    s.ResSize = 10240;
    s.SwitchTime = 30;
    s.NormalRecSaved = 30;
    s.AlarmRecSaved = 60;
    s.PreviewWndSave = 1;
    // Level 1 is the administrator. The context is shared by the whole process, so it is set for
    // each test, whatever level an earlier one left.
    TreeContext().UserLevel = 1;
    page = std::make_unique<CSetupWizardBaseConfig>(&host);
    page->show();
  }
  void TearDown() override {
    // The page works on the host through a pointer and has to go first. The recording folders and
    // the skin folder are global and are emptied for the tests that follow.
    page.reset();
    SetRecordingFolders({});
    Skin::SetFolder(QString());
  }

  CCheckListCtrl* Disks() const { return static_cast<CCheckListCtrl*>(page->GetDlgItem(1184)); }
  // Selecting everything first makes the keys replace the old text. Real key events also pass
  // through the field's own input handling, which setText() would skip.
  void Type(int id, const QString& text) {
    auto* edit = static_cast<QLineEdit*>(page->GetDlgItem(id));
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  QString Text(int id) const { return static_cast<QLineEdit*>(page->GetDlgItem(id))->text(); }
  QStringList Save() {
    // Has to exist before the click, because the boxes open while the click is still being
    // handled.
    BoxAnswerer boxes;
    QTest::mouseClick(page->GetDlgItem(1187), Qt::LeftButton);
    // Delivers what the save posted, so that host.window holds the messages when the caller looks.
    QCoreApplication::sendPostedEvents();
    return boxes.boxes;
  }
  // Reads the file again at each call, so it sees the latest save. With
  // <SwitchTime>30</SwitchTime> in the file, the key SwitchTime gives "30"; a missing key or file
  // gives an empty string.
  static QString Stored(const char* key) {
    QFile file(Folders::ProgramPath("Systemcfg.xml"));
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression element(QString("<%1>([^<]*)</%1>").arg(key));
    return element.match(text).captured(1);
  }
  // The free space the list shows for a disk, in MB.
  qint64 FreeOf(int row) const { return MegabytesOfSizeText(Disks()->GetItemText(row, 3)); }

  // Declared first and so destroyed last, after the page and the host that use its folders.
  TempHome home;
  QStringList disks;
  TestHost host;
  std::unique_ptr<CSetupWizardBaseConfig> page;
};

TEST_F(BaseConfigPageTest, ShowsTheConfigurationAndLooksFinished) {
  // The recording folders, then the local disks of the machine. Tests beside this one mount file
  // systems below the temporary folder meanwhile; those are left out.
  const auto lasting = [](QStringList folders) {
    folders.removeIf([](const QString& f) { return f.startsWith(QDir::tempPath() + '/'); });
    return folders;
  };
  ASSERT_GE(Disks()->GetItemCount(), 2);
  QStringList shown;
  // Rows 0 and 1 are the two recording folders, so the machine's own disks start at row 2.
  for (int row = 2; row < Disks()->GetItemCount(); ++row)
    shown << Disks()->GetItemText(row, 1);
  EXPECT_EQ(lasting(shown), lasting(LocalDiskMounts()));
  EXPECT_EQ(Disks()->GetItemText(0, 1), disks[0]);
  EXPECT_FALSE(Disks()->GetCheck(0));
  EXPECT_TRUE(Disks()->GetCheck(1));
  EXPECT_TRUE(Disks()->GetItemText(1, 2).endsWith("GB") ||
              Disks()->GetItemText(1, 2).endsWith("M"));
  EXPECT_EQ(Text(1180), "10240");
  EXPECT_EQ(Text(1182), "30");
  EXPECT_EQ(Text(1110), host.settings.Picture);
  EXPECT_EQ(static_cast<QComboBox*>(page->GetDlgItem(1314))->count(), 2);
  SaveShot(page->grab().toImage(), "wizard_base_config_page");
}

TEST_F(BaseConfigPageTest, LimitsRefuseAndRestoreTheField) {
  // The values lie just outside the limits: 10239 is one below 10240, and 9 and 61 enclose the
  // switch times. The restored texts are the values SetUp put into the record.
  const struct {
    int edit;
    const char* value;
    int text;
    const char* restored;
  } cases[] = {
      {1180, "10239", 10823, "10240"}, {1182, "9", 10824, "30"}, {1182, "61", 10824, "30"}};
  for (const auto& c : cases) {
    Type(c.edit, c.value);
    // Exactly one box is expected. The next case relies on the restored field: a leftover 10239
    // would be refused again before the switch time could be.
    EXPECT_EQ(Save(), QStringList{BoxText(c.text)}) << c.value;
    EXPECT_EQ(Text(c.edit), c.restored);
    EXPECT_EQ(page->focusWidget(), page->GetDlgItem(c.edit));
  }
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(Stored("SwitchTime"), "30") << "nothing written before the limits pass";
}

TEST_F(BaseConfigPageTest, SaveWritesTheKeysAndTheRecord) {
  Type(1182, "10");
  Type(1312, "7");
  Type(1313, "9");
  auto* openVideo = static_cast<QCheckBox*>(page->GetDlgItem(1588));
  // A click toggles the box, so it is made only when the box is still clear.
  if (!openVideo->isChecked())
    ClickCheckBox(openVideo);
  static_cast<QComboBox*>(page->GetDlgItem(1314))->setCurrentIndex(1);
  // The disk check refuses a size above the free space of a chosen disk, so with less than 10240
  // MB the save below would fail because of the machine.
  ASSERT_GE(FreeOf(1), 10240) << "the test needs 10 GB free on the temporary folder's disk";
  EXPECT_EQ(Save(), QStringList());
  EXPECT_EQ(host.saves, 1);
  const WizardRecordSettings& s = host.settings;
  // PreviewWndSave started as 1 and is now 0, because the video box is checked; the next test
  // clears the box and the value stays 1.
  EXPECT_EQ(
      (std::vector<unsigned>{s.SwitchTime, unsigned(s.NormalRecSaved), unsigned(s.AlarmRecSaved),
                             unsigned(s.ProcDiskFull), unsigned(s.PreviewWndSave)}),
      (std::vector<unsigned>{10, 7, 9, 1, 0}));
  EXPECT_EQ(s.Disk, QStringList{disks[1]});
  EXPECT_EQ((QStringList{Stored("SwitchTime"), Stored("NormalRecSaved"), Stored("AlarmRecSaved"),
                         Stored("ProcDiskFull"), Stored("ResSize"), Stored("PreviewWndSave"),
                         Stored("DefaultOpenVideo")}),
            (QStringList{"10", "7", "9", "1", "10240", "0", "1"}));
  EXPECT_TRUE(host.window.messages.empty()) << "the stream type did not change";
}

TEST_F(BaseConfigPageTest, StreamChangePostsToTheMainWindowAndClearedVideoKeepsPreview) {
  auto* openVideo = static_cast<QCheckBox*>(page->GetDlgItem(1588));
  if (openVideo->isChecked())
    ClickCheckBox(openVideo);
  // The entry's index is stored as the stream type, and the change from the record's old type
  // causes the message.
  static_cast<QComboBox*>(page->GetDlgItem(16363))->setCurrentIndex(1);
  EXPECT_EQ(Save(), QStringList());
  EXPECT_EQ(host.settings.RecordStreamType, 1);
  EXPECT_EQ(host.settings.PreviewWndSave, 1);
  EXPECT_EQ(Stored("DefaultOpenVideo"), "0");
  // Stops the test when there is no message, since messages[0] would then read past the end.
  ASSERT_EQ(host.window.messages.size(), 1u);
  EXPECT_EQ(host.window.messages[0].message, WM_RECORD_MODE_CHANGED);
}

TEST_F(BaseConfigPageTest, DiskChecksRefuseAfterTheKeysAreWritten) {
  // A valid switch time that differs from the stored 30, so the file shows how far the refused
  // save got.
  Type(1182, "45");
  // One megabyte more than the list shows as free. The disk needs at least 10239 MB free, or the
  // lower limit would refuse first with another box.
  Type(1180, QString::number(FreeOf(1) + 1));
  EXPECT_EQ(Save(),
            QStringList{GetLanText(10292) + ": " + GetLanText(11154).replace("%s", disks[1])});
  EXPECT_EQ(Text(1180), "10240");
  EXPECT_EQ(Stored("SwitchTime"), "45") << "the keys before the disk check stay written";
  // The record's disk list is empty after this refusal, although the host was not told to save.
  EXPECT_TRUE(host.settings.Disk.isEmpty());
  EXPECT_EQ(host.saves, 0);

  // The size is back at 10240, so the only thing left to refuse is that no disk is checked.
  Disks()->SetCheck(1, FALSE);
  EXPECT_EQ(Save(), QStringList{BoxText(10895, 10292)});
  EXPECT_EQ(host.saves, 0);
}

TEST_F(BaseConfigPageTest, FolderButtonsAndNumbersThatDoNotParse) {
  // One answer for each click; the null string is what a cancelled dialog returns.
  QStringList answers = {home.path("Shots"), QString()};
  page->chooseFolder = [&](const QString& title, const QString&) {
    EXPECT_EQ(title, GetLanText(10239));
    return answers.takeFirst();
  };
  QTest::mouseClick(page->GetDlgItem(1171), Qt::LeftButton);
  EXPECT_EQ(Text(1110), home.path("Shots"));
  QTest::mouseClick(page->GetDlgItem(1171), Qt::LeftButton); // cancelled
  EXPECT_EQ(Text(1110), home.path("Shots"));

  // The field accepts the letter, so the number is parsed only when the page saves. The failure
  // shows a box but does not stop the save: the days stay at 30 while the new picture folder is
  // stored.
  Type(1312, "12x");
  const QStringList boxes = Save();
  EXPECT_EQ(boxes.value(0), BoxText(11420));
  EXPECT_EQ(host.settings.NormalRecSaved, 30) << "the previous value goes on";
  EXPECT_EQ(host.settings.Picture, home.path("Shots"));
}

} // namespace

// What deletes or moves data is an administrator's: an ordinary user sees it read-only and the
// finish keeps the stored values; a folder chosen by an administrator joins the disks.
TEST_F(BaseConfigPageTest, OnlyAnAdministratorChangesTheDisksDaysAndFolders) {
  TreeContext().UserLevel = 2;
  // The page from SetUp was built for an administrator, so another one is built under the new
  // level.
  page = std::make_unique<CSetupWizardBaseConfig>(&host);
  page->show();
  for (int id : {1184, 16400, 1180, 1312, 1313, 1314, 1166, 1171, 1335})
    EXPECT_FALSE(page->GetDlgItem(id)->isEnabled()) << id;
  // Code can change disabled controls, so these lines plant values that the save has to ignore for
  // this user.
  static_cast<QLineEdit*>(page->GetDlgItem(1312))->setText("1");
  static_cast<QLineEdit*>(page->GetDlgItem(1117))->setText(home.path("elsewhere/"));
  Disks()->SetCheck(0, TRUE);
  ASSERT_TRUE(page->OnSave());
  EXPECT_EQ(host.settings.NormalRecSaved, 30);
  EXPECT_EQ(host.settings.DownRecord, home.path("Download/"));
  EXPECT_EQ(host.settings.Disk, QStringList{disks[1]});

  TreeContext().UserLevel = 1;
  page = std::make_unique<CSetupWizardBaseConfig>(&host);
  page->show();
  const QString third = home.path("diskC");
  QDir().mkpath(third);
  page->chooseFolder = [&](const QString&, const QString&) { return third; };
  QTest::mouseClick(page->GetDlgItem(16400), Qt::LeftButton);
  ASSERT_TRUE(page->OnSave());
  // The chosen folder gets its closing slash and follows the disk already selected; the unchecked
  // first disk stays out.
  EXPECT_EQ(host.settings.Disk, QStringList({disks[1], third + "/"}));
}
