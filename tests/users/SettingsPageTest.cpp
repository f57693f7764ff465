// The system settings page: its checks in their order and at their boundaries, what a save
// writes to Systemcfg.xml and to the running program, the language change with its restart, and
// the start-with-the-system entry.

#include "UserTestSupport.h"

#include "device/TreeContext.h"
#include "events/RecordConfig.h"
#include "foundation/FileSystem.h"
#include "foundation/OperationTable.h"
#include "foundation/RecordingFolders.h"
#include "foundation/UiLanguage.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlDom.h"
#include "platform/Format.h"
#include "platform/SettingsStore.h"
#include "support/LookCheck.h"
#include "support/MessageRecorder.h"
#include "support/ScopedMount.h"
#include "support/TestPaths.h"
#include "users/AutoRunEntry.h"
#include "users/ComMng.h"
#include "users/DlgPath.h"
#include "users/LanguageChange.h"
#include "users/LogServer.h"
#include "users/RestartFlag.h"
#include "users/SerialService.h"
#include "widgets/CheckHeadCtrl.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/SkinTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Stands in for the program behind the page. StoreSettings changes values and SaveSystemConfig
// only counts, so a test can tell a value that was merely stored (values altered, saves still 0)
// from a save that went through to its end.
class FakeHost : public ISystemSettingsHost {
public:
  SystemSettingsValues Settings() const override { return values; }
  void StoreSettings(const SystemSettingsValues& v) override { values = v; }
  // Touches no file. What the tests read back from Systemcfg.xml therefore comes from the page's
  // own save and not from this call.
  bool SaveSystemConfig() override {
    ++saves;
    return true;
  }
  int LanguageIndex() const override { return language; }
  void SetLanguageIndex(int index) override { language = index; }
  // Keeps each value handed over, so an unchanged connection time shows as an empty list and a
  // changed one as an entry.
  void ApplyConnectionTime(int value) override { applied << value; }
  // The recorder's handle goes out as the main window, so whatever the page posts there ends up in
  // window.messages once events are processed.
  HWND MainWindow() const override { return window.GetSafeHwnd(); }
  CComMng* SerialSettingsDialog() override { return nullptr; }

  SystemSettingsValues values;
  int saves = 0;
  // The language tests count on this start: row 1 is selected when the page opens and again after
  // a refused change.
  int language = 1;
  QList<int> applied;
  MessageRecorder window;
};

// Every message box that shows is answered with the button of the id and recorded.
class BoxButton {
public:
  // The call under test does not return while its box waits for an answer, so the click has to
  // come from a timer that fires in the event loop running meanwhile. Create the object before the
  // call and read boxes while it still exists.
  explicit BoxButton(int button) : button_(button) {
    // The timer is a member, so the connection ends with the object and the captured this cannot
    // be used afterwards.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible()) {
          // Recorded before the click, since the click ends the box. The form is title, colon,
          // blank, text, which is also how the expected strings are put together.
          boxes << box->windowTitle() + ": " +
                       static_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
          // The box must really have a button with this id. IDOK serves for the refusals, IDCANCEL
          // is for the question about the language.
          QTest::mouseClick(box->GetDlgItem(button_), Qt::LeftButton);
        }
    });
    // With an interval of 0 the timer fires on each pass of the event loop, so a second box in the
    // same call is answered as well.
    timer_.start(0);
  }
  QStringList boxes;

private:
  int button_;
  QTimer timer_;
};

// The text of the first element of the tag in the program folder's Systemcfg.xml.
QByteArray FileBytes(const QString& path) {
  // A file that cannot be opened gives empty bytes, the same as an empty file. A test that
  // compares two readings has to make sure first that the earlier one holds something.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads the file anew on each call, so it sees what is on disk and not what the program holds in
// memory. The two bracketed markers match no expected value, so a failed comparison shows whether
// the file or the key was missing.
QString SystemCfgKey(const QString& key) {
  CXmlDocument doc;
  if (!doc.LoadFile(Folders::ProgramPath("Systemcfg.xml")))
    return "<no file>";
  // Element 0 means that the tag was not found; the test for it comes first so that GotoElement is
  // not called with 0.
  const int element = FindFirstElementByTag(doc, key);
  return element && doc.GotoElement(element) ? doc.GetData() : "<no key>";
}

// Puts a page on top of a FakeHost, with an administrator logged in and a recording folder that
// exists. The page takes its values from the host when it is built or shown, so a test that
// changes host.values beforehand builds the page again.
class SettingsPageTest : public UserDbTest {
protected:
  void SetUp() override {
    // The base is set up first and torn down last, so what this fixture changes lies within its
    // lifetime.
    UserDbTest::SetUp();
    Skin::SetFolder(VZ_SKIN_DIR);
    // The autostart entry is looked for below this folder. Pointing it into the test's home keeps
    // the tests away from the autostart folder of whoever runs them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path("xdg")));
    // Made before the page is built, because the next line names this folder as the disk in use
    // and a save checks the free space there.
    QDir().mkpath(DefaultRecordingFolder());
    host.values.Disk = QStringList{DefaultRecordingFolder()};
    // The smallest reserve that is accepted: 10239 is refused and 10240 passes. An untouched page
    // can therefore be saved.
    host.values.ResSize = 10240;
    // Level 1 is the administrator, 2 an ordinary user. It is set before the page is built, since
    // the page decides then which controls are enabled.
    TreeContext().UserLevel = 1;
    // The hook is shared by the whole program and the new one captures this fixture, so the old
    // one is kept and put back in TearDown.
    previousShowInfo = TreeContext().ShowInfo;
    TreeContext().ShowInfo = [this](const QString& text, const QString&) { infos << text; };
    page = std::make_unique<CDlgPath>(&host);
    // Catches the one refusal that appears in a plain system box, which BoxButton does not look
    // for. The hook belongs to the page object, so a test that builds another page and expects
    // this box has to set it again.
    page->plainBox = [this](const QString& text) { plainBoxes << text; };
    page->resize(1280, 640);
  }
  void TearDown() override {
    // The page goes first because it works on the host and on hooks that refer to this fixture.
    page.reset();
    TreeContext().ShowInfo = previousShowInfo;
    // A test may have stored a lambda here that refers to its local counter, which is gone by now.
    // The two flags below are global as well and would carry a restart over into the next test.
    g_closeForRestart = nullptr;
    g_nRestartFlag = 0;
    g_bStartAgainAtExit = false;
    qunsetenv("XDG_CONFIG_HOME");
    Skin::SetFolder(QString());
    UserDbTest::TearDown();
  }
  // The casts here and in the two methods below are not checked at run time. An id must belong to
  // a control of exactly that kind, since a wrong one would give a bad pointer and no null.
  QLineEdit* Edit(int id) const { return static_cast<QLineEdit*>(page->GetDlgItem(id)); }
  QCheckBox* Box(int id) const { return static_cast<QCheckBox*>(page->GetDlgItem(id)); }
  QComboBox* Combo(int id) const { return static_cast<QComboBox*>(page->GetDlgItem(id)); }
  // The save's result with the boxes it showed, each answered with OK.
  BOOL Save(QStringList* boxes = nullptr) {
    // Has to exist before OnSave runs; without it a refusal box would wait for a click that never
    // comes.
    BoxButton answer(IDOK);
    const BOOL saved = page->OnSave();
    // The caller's list is overwritten and not extended, so the same list can be passed to several
    // saves in a row.
    if (boxes)
      *boxes = answer.boxes;
    return saved;
  }

  // Declared before page and thus destroyed after it, which matters because the page keeps a
  // pointer to it.
  FakeHost host;
  std::unique_ptr<CDlgPath> page;
  QStringList infos;
  QStringList plainBoxes;
  std::function<void(const QString&, const QString&)> previousShowInfo;
};

} // namespace

// Works through the values just outside and just inside each limit. For 1182, for example, 9 and
// 61 are refused with text 10824 while 10 and 60 pass, so the accepted range is 10 to 60 with both
// ends included.
TEST_F(SettingsPageTest, EachValueIsCheckedAtItsBoundaries) {
  struct Case {
    int edit;
    const char* value;
    // The number of the text that the refusal shows.
    int refusal; // 0: accepted
    // Whether the field gets its earlier text back after the refusal. 1327 and 1328 keep the
    // refused entry standing, the other refused fields go back.
    bool restores;
  } cases[] = {
      {1349, "0", 10062, true},  {1349, "65536", 10062, true}, {1349, "1", 0, false},
      {1349, "65535", 0, false}, {1180, "10239", 10823, true}, {1180, "10240", 0, false},
      {1182, "9", 10824, true},  {1182, "61", 10824, true},    {1182, "10", 0, false},
      {1182, "60", 0, false},    {1347, "0", 11272, true},     {1347, "3601", 11272, true},
      {1347, "3600", 0, false},  {1348, "0", 11275, true},     {1348, "61", 11275, true},
      {1348, "60", 0, false},    {1312, "0", 10835, true},     {1312, "366", 10835, true},
      {1312, "365", 0, false},   {1313, "0", 10836, true},     {1313, "366", 10836, true},
      {1327, "0", 10837, false}, {1327, "366", 10837, false},  {1327, "1", 0, false},
      {1328, "0", 10838, false}, {1328, "365", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edit << " = " << c.value);
    // A new page reads the host again, so each case begins with the stored values and not with
    // what the case before left typed in.
    page = std::make_unique<CDlgPath>(&host);
    page->plainBox = [this](const QString& text) { plainBoxes << text; };
    // The list gathers over the whole test and would otherwise still hold the box of an earlier
    // case.
    plainBoxes.clear();
    // Read from the page and not written down as a constant, because accepted cases have already
    // changed the host's record by the time later ones run.
    const QString before = Edit(c.edit)->text();
    Edit(c.edit)->setText(c.value);
    QStringList boxes;
    EXPECT_EQ(Save(&boxes), c.refusal == 0);
    if (c.refusal == 10835) {
      // The one refusal in a plain box of the system.
      EXPECT_TRUE(boxes.isEmpty());
      EXPECT_EQ(plainBoxes, QStringList{GetLanText(10835)});
    } else if (c.refusal) {
      // Exactly one box is expected: the first refusal ends the save, and no later check adds its
      // own.
      EXPECT_EQ(boxes, QStringList{BoxText(c.refusal)});
    } else {
      EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    }
    if (c.refusal) {
      EXPECT_EQ(Edit(c.edit)->text(), c.restores ? before : QString(c.value));
    }
  }
}

// The steps store into the host's record one by one and nothing is taken back. A refusal at step 8
// thus leaves the values of steps 2 to 7 in the record, while the file and the save counter stay
// as they were.
TEST_F(SettingsPageTest, ARefusalKeepsWhatEarlierStepsStored) {
  Box(1592)->setChecked(true); // stored at step 2
  Edit(1349)->setText("7000"); // step 3
  Edit(1347)->setText("120");  // step 7
  Edit(1348)->setText("0");    // refused at step 8
  // Read before the save, so the comparison at the end holds whatever the file contained at the
  // start.
  const QString fileValue = SystemCfgKey("TimedCapture");
  EXPECT_FALSE(Save());
  EXPECT_EQ(host.values.AutoSearchAddDevice, 1);
  EXPECT_EQ(host.values.NotifyServerPort, 7000);
  EXPECT_EQ(host.values.TimedCapture, 120);
  // 5 is what the record started with; the refused 0 did not get into it.
  EXPECT_EQ(host.values.ClearAlarmStatusTime, 5);
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(SystemCfgKey("TimedCapture"), fileValue) << "nothing is written before step 14";
}

TEST_F(SettingsPageTest, AnAcceptedSaveReachesTheFileAndTheRunningProgram) {
  Edit(1182)->setText("45");
  Edit(1312)->setText("12");
  Edit(1327)->setText("40");
  Edit(1347)->setText("9");
  Box(1588)->setChecked(true);
  QStringList boxes;
  ASSERT_TRUE(Save(&boxes)) << boxes.join('\n').toStdString();
  EXPECT_EQ(host.values.SwitchTime, 45u);
  EXPECT_EQ(host.values.NormalRecSaved, 12);
  EXPECT_EQ(host.values.AlarmLogSaved, 40);
  EXPECT_EQ(host.values.TimedCapture, 9);
  // The file gets 1 for the same key, as the list below shows, so here the record and the file
  // differ on purpose until the program starts again.
  EXPECT_EQ(host.values.ComPortOpen, 0) << "the running program keeps it until the next start";
  EXPECT_EQ(host.values.Disk, QStringList{DefaultRecordingFolder()});
  EXPECT_EQ(host.saves, 1);
  // Naming the type for the first pair is enough, the others are converted to it. The values are
  // compared as text, the way they stand in the file.
  for (const auto& [key, value] : {std::pair{"SwitchTime", "45"},
                                   {"NormalRecSaved", "12"},
                                   {"AlarmLogSaved", "40"},
                                   {"TimedCapture", "9"},
                                   {"ComPortOpen", "1"}})
    EXPECT_EQ(SystemCfgKey(key), value) << key;
  QString logged;
  COperationTable::Global().GetText(10114, logged);
  // One entry is expected in all: the accepted save reports itself once.
  EXPECT_EQ(infos, QStringList{logged});
  // Messages are posted, not delivered at once. Without this pass an unwanted message would still
  // be in the queue and the check for emptiness would mean nothing.
  QCoreApplication::processEvents();
  EXPECT_TRUE(host.window.messages.empty()) << "the record stream is unchanged";

  // A changed record stream is posted once.
  Combo(16363)->setCurrentIndex(1);
  ASSERT_TRUE(Save());
  QCoreApplication::processEvents();
  // The first save added none, so the single message belongs to the second save.
  ASSERT_EQ(host.window.messages.size(), 1u);
  EXPECT_EQ(host.window.messages[0].message, WM_RECORD_MODE_CHANGED);
  EXPECT_EQ(host.values.RecordStreamType, 1);
}

// The wizard stores its choices while the page is open; a save on the page keeps them, and the
// page shows them the next time it is shown.
TEST_F(SettingsPageTest, ASaveKeepsWhatWasSavedElsewhereAndAShownPageShowsTheStoredValues) {
  host.values.StartupDisplayWizard = 1;
  // Built again so that it opens with the wizard box ticked. Its copy then goes out of date when
  // the host's record is changed below.
  page = std::make_unique<CDlgPath>(&host);
  page->plainBox = [this](const QString& text) { plainBoxes << text; };
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  ASSERT_TRUE(Box(1590)->isChecked());
  host.values.StartupDisplayWizard = 0; // as the wizard's close stores it
  host.values.NormalRecSaved = 7;       // as the wizard's recording page stores it
  Edit(1347)->setText("9");             // what the operator changes here
  BoxButton answer(IDOK);
  // Goes through the button and not through OnSave(), so the save runs as the operator starts it.
  // The page must not write its old tick for 1590 back over the 0 that was stored meanwhile.
  QTest::mouseClick(page->GetDlgItem(1187), Qt::LeftButton);
  EXPECT_TRUE(answer.boxes.isEmpty()) << answer.boxes.join('\n').toStdString();
  EXPECT_EQ(host.values.StartupDisplayWizard, 0);
  EXPECT_EQ(host.values.NormalRecSaved, 7);
  EXPECT_EQ(host.values.TimedCapture, 9);
  for (const auto& [key, value] :
       {std::pair{"StartupDisplayWizard", "0"}, {"NormalRecSaved", "7"}, {"TimedCapture", "9"}})
    EXPECT_EQ(SystemCfgKey(key), value) << key;
  // After the save the page has taken over what the others stored: the box was ticked when the
  // page opened and is now clear.
  EXPECT_FALSE(Box(1590)->isChecked());
  EXPECT_EQ(Edit(1312)->text(), "7");

  // Hiding and showing the same object has to be enough to bring in the new values; no new page is
  // built here.
  page->hide();
  host.values.AlarmRecSaved = 21;
  host.values.PopupAlarmWnd = 1;
  page->show();
  EXPECT_EQ(Edit(1313)->text(), "21");
  EXPECT_TRUE(Box(1625)->isChecked());
}

TEST_F(SettingsPageTest, AutomaticLoginCanOnlyBeSwitchedOff) {
  // Puts the key into the file first, so that the 0 read below shows an untouched value and not a
  // missing key.
  SetSystemCfgText("AutoLogin", "0");
  EXPECT_FALSE(Box(16231)->isEnabled());
  // setChecked works on a disabled box too, which lets the test reach a state that a click could
  // not.
  Box(16231)->setChecked(true);
  ASSERT_TRUE(Save());
  EXPECT_EQ(SystemCfgKey("AutoLogin"), "0") << "not written while the box is disabled";

  host.values.AutoLogin = 1;
  // Whether the box is enabled is settled from the stored value when the page is built, so the
  // changed value needs a new page.
  page = std::make_unique<CDlgPath>(&host);
  EXPECT_TRUE(Box(16231)->isEnabled());
  EXPECT_TRUE(Box(16231)->isChecked());
  Box(16231)->setChecked(false);
  ASSERT_TRUE(Save());
  EXPECT_EQ(SystemCfgKey("AutoLogin"), "0");
}

TEST_F(SettingsPageTest, DisksConnectionTimeAndExclusiveBoxes) {
  // The list is found by its object name, which is the control's id as text.
  auto* disks = page->findChild<CCheckListCtrl*>("1184");
  ASSERT_TRUE(disks);
  ASSERT_GE(disks->GetItemCount(), 1);
  EXPECT_TRUE(disks->GetCheck(0));
  // This is the one ticked row, so clearing it leaves no disk at all and the save is refused.
  disks->SetCheck(0, FALSE);
  QStringList boxes;
  EXPECT_FALSE(Save(&boxes));
  EXPECT_EQ(boxes, QStringList{BoxText(10895, 10292)});
  // Ticked again, because the next save would otherwise stop at the missing disk and never get to
  // the free space.
  disks->SetCheck(0, TRUE);

  // A disk with less free space than is kept free.
  Edit(1180)->setText("999999999");
  EXPECT_FALSE(Save(&boxes));
  EXPECT_EQ(boxes, QStringList{GetLanText(10292) + ": " +
                               FormatText(GetLanText(11154), DefaultRecordingFolder())});
  // The refused reserve is replaced by the stored one, 10240, so the page can be saved again
  // without further input.
  EXPECT_EQ(Edit(1180)->text(), "10240");
  EXPECT_EQ(host.values.Disk, QStringList{DefaultRecordingFolder()}) << "the disks in use stay";

  host.values.ConnectionTime = 10;
  page = std::make_unique<CDlgPath>(&host);
  // Row and value are different numbers: a stored 10 is shown as row 3, and row 1, chosen below,
  // stands for 0.
  EXPECT_EQ(Combo(1329)->currentIndex(), 3);
  ASSERT_TRUE(Save());
  EXPECT_EQ(host.values.ConnectionTime, 10);
  // A save that leaves the connection time as it was must not apply it again.
  EXPECT_TRUE(host.applied.isEmpty());
  Combo(1329)->setCurrentIndex(1);
  ASSERT_TRUE(Save());
  EXPECT_EQ(host.applied, QList<int>{0});

  page->show();
  // The click goes near the left edge because a check box reacts on its mark and text only, and
  // the middle of a wide box may lie beside both.
  QTest::mouseClick(Box(1177), Qt::LeftButton, {}, QPoint(5, Box(1177)->height() / 2));
  EXPECT_TRUE(Box(1177)->isChecked());
  QTest::mouseClick(Box(1589), Qt::LeftButton, {}, QPoint(5, Box(1589)->height() / 2));
  EXPECT_TRUE(Box(1589)->isChecked());
  // Ticking the second box has cleared the first; the two are never on together.
  EXPECT_FALSE(Box(1177)->isChecked());
}

TEST_F(SettingsPageTest, StartWithTheSystemWritesAndRemovesTheAutostartEntry) {
  // The path is worked out from the program folder and lies below the XDG folder that SetUp chose.
  const QString entry = AutoRunEntryPath(Folders::ProgramDir());
  EXPECT_TRUE(entry.startsWith(home.path("xdg/autostart/TavmoClient_V6-"))) << entry.toStdString();
  Box(1332)->setChecked(true);
  ASSERT_TRUE(Save());
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" --home"));
  // The folder is written in its cleaned form, without a slash at the end.
  EXPECT_TRUE(text.contains("Path=" + QDir::cleanPath(Folders::ProgramDir()) + "\n"));
  EXPECT_EQ(SystemCfgKey("AutoRun"), "1");
  Box(1332)->setChecked(false);
  ASSERT_TRUE(Save());
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_TRUE(RemoveAutoRunEntry(Folders::ProgramDir())) << "a missing entry is no error";

  // Arguments are quoted so that no folder name can add to the command.
  struct Case {
    const char* folder;
    // The expected argument, written as raw text. A quote, a dollar sign or a backtick gets a
    // backslash for the Exec quoting, and that backslash is doubled for the entry file's own
    // escaping. A single backslash therefore becomes four. A percent sign is doubled because a
    // single one would begin a field code.
    const char* exec;
  } cases[] = {
      {"/opt/vz home", R"("/opt/vz home")"},
      {"/a\"b$c`d", R"("/a\\"b\\$c\\`d")"},
      {"/x\\y%z", R"("/x\\\\y%%z")"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(AutoRunEntryText("/p", c.folder).contains(QString("--home ") + c.exec + "\n"))
        << AutoRunEntryText("/p", c.folder).toStdString();
}

// Two program folders keep an entry each: one folder's untick leaves the other's entry, and it
// takes away the shared entry of earlier versions only when that entry starts this folder.
TEST_F(SettingsPageTest, EachProgramFolderHasItsOwnAutostartEntry) {
  const QString other = home.path("other home");
  ASSERT_TRUE(CreateAutoRunEntry("/opt/vz/vornzud", other));
  const QString shared = home.path("xdg/autostart/") + kAutoRunEntryName;
  // Writes the entry under the shared name so that it starts the given folder. A failed ASSERT
  // leaves only this lambda; the failure is recorded but the test goes on.
  const auto writeShared = [&](const QString& folder) {
    QFile file(shared);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AutoRunEntryText("/opt/vz/vornzud", folder).toUtf8());
  };
  writeShared(other);
  // An entry is taken away when the tick is removed, so the box is first ticked and saved, then
  // cleared and saved.
  Box(1332)->setChecked(true);
  ASSERT_TRUE(Save());
  const QString mine = AutoRunEntryPath(Folders::ProgramDir());
  EXPECT_NE(mine, AutoRunEntryPath(other));
  EXPECT_TRUE(QFile::exists(mine));
  Box(1332)->setChecked(false);
  ASSERT_TRUE(Save());
  EXPECT_FALSE(QFile::exists(mine));
  EXPECT_TRUE(QFile::exists(AutoRunEntryPath(other))) << "the other folder's entry stays";
  EXPECT_TRUE(QFile::exists(shared)) << "the shared entry starts the other folder";

  // The same steps once more, but now the shared entry starts this program folder, so clearing the
  // tick has to remove it too.
  writeShared(Folders::ProgramDir());
  Box(1332)->setChecked(true);
  ASSERT_TRUE(Save());
  Box(1332)->setChecked(false);
  ASSERT_TRUE(Save());
  EXPECT_FALSE(QFile::exists(shared)) << "the shared entry started this folder";
  EXPECT_TRUE(QFile::exists(AutoRunEntryPath(other)));
}

TEST_F(SettingsPageTest, ALanguageChangeRestartsAndCancelChangesNothing) {
  int restarts = 0;
  // Counts the requests instead of closing anything, so the test itself keeps running.
  g_closeForRestart = [&] { ++restarts; };
  const QString key = FormatText(kInstallLanguageKey, kProgramName);
  EXPECT_EQ(Combo(1093)->count(), 4);
  EXPECT_EQ(Combo(1093)->currentIndex(), 1);

  // Cancel: "LANG" already names the new language, the record is saved with the old one.
  Combo(1093)->setCurrentIndex(3);
  {
    BoxButton cancel(IDCANCEL);
    // The save succeeds although the question was cancelled: Cancel turns down the language and
    // not the other settings.
    EXPECT_TRUE(page->OnSave());
    EXPECT_EQ(cancel.boxes, QStringList{BoxText(10610, 10292)}) << "a question, not an error";
  }
  QString lang;
  EXPECT_TRUE(SettingsStore::RegQueryString(key, "LANG", &lang));
  // Row 3 stands for 1049. The value is written before the question is asked and is not taken back
  // on Cancel, while the host's index stays at 1.
  EXPECT_EQ(lang, "1049");
  EXPECT_EQ(host.language, 1);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(restarts, 0);

  Combo(1093)->setCurrentIndex(2);
  {
    BoxButton ok(IDOK);
    EXPECT_TRUE(page->OnSave());
  }
  EXPECT_TRUE(SettingsStore::RegQueryString(key, "LANG", &lang));
  EXPECT_EQ(lang, "1046");
  EXPECT_EQ(host.language, 2);
  EXPECT_EQ(host.saves, 2);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(g_nRestartFlag.load(), 1);
  EXPECT_TRUE(QFile::exists(home.path("SoftData.ini"))) << "the database is kept";

  // The same language again saves as usual.
  Combo(1093)->setCurrentIndex(host.language);
  EXPECT_TRUE(Save());
  EXPECT_EQ(restarts, 1);

  EXPECT_EQ(LanguageRegistryText(0), "2052");
  // An index outside the list falls back to the text of index 0.
  EXPECT_EQ(LanguageRegistryText(7), "2052");
}

TEST_F(SettingsPageTest, OnlyAnAdministratorChangesTheLanguage) {
  int restarts = 0;
  g_closeForRestart = [&] { ++restarts; };
  // The page was built for an administrator in SetUp and the level drops only now, so the refusal
  // has to come from a check made during the save.
  TreeContext().UserLevel = 2;
  // Gives LANG a known value, so the test can show at the end that the refused change did not
  // write it.
  SettingsStore::RegSetString(FormatText(kInstallLanguageKey, kProgramName), "LANG", "1033");
  Combo(1093)->setCurrentIndex(0);
  QStringList boxes;
  EXPECT_TRUE(Save(&boxes));
  EXPECT_EQ(boxes, QStringList{BoxText(kLanguageAdminOnlyText)});
  // The list goes back to the language in use, so the page does not go on offering the refused
  // one.
  EXPECT_EQ(Combo(1093)->currentIndex(), 1);
  EXPECT_EQ(host.language, 1);
  EXPECT_EQ(host.saves, 1) << "the other values are saved";
  QString lang;
  SettingsStore::RegQueryString(FormatText(kInstallLanguageKey, kProgramName), "LANG", &lang);
  EXPECT_EQ(lang, "1033");
  EXPECT_EQ(restarts, 0);
}

// The page and the serial-port dialog in each language: every text fits its control. Pictures
// are left in the working folder (settings_page_<language>.png, serial_port_<language>.png).
TEST_F(SettingsPageTest, ThePageAndTheSerialDialogFitTheirTextsInEveryLanguage) {
  ApplySkinTheme();
  TSerialService serial;
  for (const char* suffix : {"cn", "en", "ptg", "ru"}) {
    SCOPED_TRACE(suffix);
    CLanTable::Global() = CLanTable(); // a load adds to the table; each language alone
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(suffix)));
    // Built only after the table of this language is loaded, so that its texts come from that
    // table.
    CDlgPath shown(&host);
    // The container's height below the tool bars on a 1280 x 800 screen.
    EXPECT_LE(shown.minimumSizeHint().height(), 667);
    EXPECT_LE(shown.minimumSizeHint().width(), 1280);
    shown.resize(1280, 667);
    shown.show();
    CComMng dialog(&serial);
    dialog.show();
    QCoreApplication::processEvents();
    // The two windows have different classes, so the list's element type must be spelled out; it
    // cannot be deduced from the pointers.
    for (QWidget* w : std::initializer_list<QWidget*>{&shown, &dialog}) {
      const QStringList faults = look::Faults(w, QRect(w->pos(), w->size()));
      EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }
    shown.grab().save(QString("settings_page_%1.png").arg(suffix));
    dialog.grab().save(QString("serial_port_%1.png").arg(suffix));
  }
  // The table is shared by the whole program. English is loaded again so that later tests do not
  // go on with the last language of the loop.
  CLanTable::Global() = CLanTable();
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
}

// The kept days, the disks, the reserved space, the full-disk action and the folders delete or
// move data: an ordinary user sees them read-only, and a save keeps their stored values even when
// the controls were reached anyway; the user's other settings are saved.
TEST_F(SettingsPageTest, OnlyAnAdministratorChangesWhatDeletesOrMovesData) {
  host.values.OperateLogSaved = 30;
  host.values.AlarmLogSaved = 30;
  host.values.NormalRecSaved = 20;
  host.values.DownRecord = home.path("down");
  // Set before the page is built, because the read-only state of the controls is settled then.
  TreeContext().UserLevel = 2;
  page = std::make_unique<CDlgPath>(&host);
  page->show();
  for (int id : {1327, 1328, 1184, 16400, 1180, 1312, 1313, 1314, 1110, 1118, 1131, 1166})
    EXPECT_FALSE(page->GetDlgItem(id)->isEnabled()) << id;
  EXPECT_TRUE(Edit(1347)->isEnabled());
  // setText and SetCheck also work on disabled controls. This imitates input that got into them
  // anyway, so the save itself has to hold the stored values.
  Edit(1328)->setText("1");
  Edit(1327)->setText("1");
  Edit(1312)->setText("1");
  Edit(1110)->setText(home.path("elsewhere"));
  page->findChild<CCheckListCtrl*>("1184")->SetCheck(0, FALSE);
  Edit(1347)->setText("77");
  ASSERT_TRUE(Save());
  EXPECT_EQ(host.values.OperateLogSaved, 30);
  EXPECT_EQ(host.values.AlarmLogSaved, 30);
  EXPECT_EQ(host.values.NormalRecSaved, 20);
  EXPECT_EQ(host.values.DownRecord, home.path("down"));
  EXPECT_EQ(host.values.Disk, QStringList{DefaultRecordingFolder()});
  EXPECT_EQ(SystemCfgKey("NormalRecSaved"), "20");
  EXPECT_EQ(Edit(1328)->text(), "30") << "the page shows what stays";
  EXPECT_EQ(host.values.TimedCapture, 77) << "the user's own settings are saved";

  // The counterpart: for an administrator the same entry, 1 in field 1328, is accepted and stored.
  TreeContext().UserLevel = 1;
  page = std::make_unique<CDlgPath>(&host);
  EXPECT_TRUE(page->GetDlgItem(1328)->isEnabled());
  Edit(1328)->setText("1");
  ASSERT_TRUE(Save());
  EXPECT_EQ(host.values.OperateLogSaved, 1);
}

// A folder the operator chooses joins the disk list checked, and stays on offer once unticked.
TEST_F(SettingsPageTest, AChosenFolderBecomesADiskThatStaysOnOffer) {
  const QString second = home.path("second");
  QDir().mkpath(second);
  // Takes the place of the folder dialog, which would wait for an operator. The second parameter
  // is of no interest here.
  page->chooseFolder = [&](const QString& title, const QString&) {
    EXPECT_EQ(title, GetLanText(13571));
    return second;
  };
  page->show();
  auto* disks = page->findChild<CCheckListCtrl*>("1184");
  // The number of rows before the click is at the same time the index of the row that the click
  // adds.
  const int before = disks->GetItemCount();
  QTest::mouseClick(page->GetDlgItem(16400), Qt::LeftButton);
  ASSERT_EQ(disks->GetItemCount(), before + 1);
  EXPECT_EQ(disks->GetItemText(before, 1), second + "/");
  EXPECT_EQ(disks->topLevelItem(before)->toolTip(1), second + "/") << "whole, when cut";
  EXPECT_TRUE(disks->GetCheck(before));
  QTest::mouseClick(page->GetDlgItem(16400), Qt::LeftButton);
  EXPECT_EQ(disks->GetItemCount(), before + 1) << "a folder is listed once";
  ASSERT_TRUE(Save());
  EXPECT_EQ(host.values.Disk, QStringList({DefaultRecordingFolder(), second + "/"}));

  // Clearing the tick takes the folder out of the stored disks, yet it has to be offered again by
  // the next page. It must thus be remembered apart from the disks in use.
  disks->SetCheck(before, FALSE);
  ASSERT_TRUE(Save());
  EXPECT_EQ(host.values.Disk, QStringList{DefaultRecordingFolder()});
  page = std::make_unique<CDlgPath>(&host);
  // The list belonged to the page that was just replaced, so the pointer has to be fetched again.
  disks = page->findChild<CCheckListCtrl*>("1184");
  // Each row is its path followed by a plus when ticked or a minus when not, so one comparison
  // covers both the folder and its state.
  QStringList rows;
  for (int row = 0; row < disks->GetItemCount(); ++row)
    rows << disks->GetItemText(row, 1) + (disks->GetCheck(row) ? "+" : "-");
  EXPECT_TRUE(rows.contains(second + "/-")) << rows.join(' ').toStdString();
  EXPECT_TRUE(rows.contains(DefaultRecordingFolder() + "+"));
}

// The disk list's check-all box shows whether every disk, some or none are ticked, as the page
// opens, as rows are ticked with the key and as a chosen folder joins.
TEST_F(SettingsPageTest, TheDiskListsHeaderBoxFollowsItsRows) {
  const QString second = home.path("second");
  QDir().mkpath(second);
  page->chooseFolder = [&](const QString&, const QString&) { return second; };
  page->show();
  auto* disks = page->findChild<CCheckListCtrl*>("1184");
  // Works out the expected picture from the rows: none ticked is empty, all ticked is full,
  // anything between is partly. The list pointer is captured by reference because the test points
  // it at a new page's list later on.
  const auto headerShowsRows = [&disks] {
    int ticked = 0;
    for (int row = 0; row < disks->GetItemCount(); ++row)
      ticked += disks->GetCheck(row);
    const int image = disks->GetHeaderCtrl()->GetCheckImage();
    return image == (ticked == 0                       ? CCheckHeadCtrl::kImageEmpty
                     : ticked == disks->GetItemCount() ? CCheckHeadCtrl::kImageTicked
                                                       : CCheckHeadCtrl::kImagePartly);
  };
  EXPECT_TRUE(headerShowsRows());
  QTest::mouseClick(page->GetDlgItem(16400), Qt::LeftButton);
  // A chosen folder is added at the end, so it is the last row.
  const int added = disks->GetItemCount() - 1;
  ASSERT_TRUE(disks->GetCheck(added));
  EXPECT_TRUE(headerShowsRows());
  for (int row = 0; row < disks->GetItemCount(); ++row) {
    // The space key acts on the current row, which therefore has to be set before each key.
    disks->setCurrentItem(disks->topLevelItem(row));
    if (!disks->GetCheck(row))
      QTest::keyClick(disks, Qt::Key_Space);
  }
  EXPECT_EQ(disks->GetHeaderCtrl()->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  disks->setCurrentItem(disks->topLevelItem(added));
  QTest::keyClick(disks, Qt::Key_Space);
  ASSERT_FALSE(disks->GetCheck(added));
  EXPECT_EQ(disks->GetHeaderCtrl()->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  // The box itself, clicked: some ticked ticks all, all ticked clears all.
  CCheckHeadCtrl* header = disks->GetHeaderCtrl();
  // The position is asked from the header itself. The click goes to the viewport, since that is
  // the part of an item view that receives the mouse.
  const QPoint box = header->CheckBoxRect().center();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageTicked);
  EXPECT_TRUE(headerShowsRows());
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(header->GetCheckImage(), CCheckHeadCtrl::kImageEmpty);
  EXPECT_TRUE(headerShowsRows());
  // The last click cleared every row. Ticking all but the added one leaves a list that can be
  // saved and is only partly ticked when opened again.
  for (int row = 0; row < disks->GetItemCount(); ++row) {
    disks->setCurrentItem(disks->topLevelItem(row));
    if (row != added)
      QTest::keyClick(disks, Qt::Key_Space);
  }
  ASSERT_TRUE(Save());

  // Opened again with the chosen folder unticked: not every disk is ticked.
  page = std::make_unique<CDlgPath>(&host);
  page->show();
  disks = page->findChild<CCheckListCtrl*>("1184");
  ASSERT_GE(disks->GetItemCount(), 2);
  EXPECT_EQ(disks->GetHeaderCtrl()->GetCheckImage(), CCheckHeadCtrl::kImagePartly);
  EXPECT_TRUE(headerShowsRows());
}

// A Systemcfg.xml that cannot be written takes no save: the page says so, logs the failure and
// shows no saved settings.
TEST_F(SettingsPageTest, ASaveToASettingsFileThatCannotBeWrittenSaysWhy) {
  const QString cfg = Folders::ProgramPath("Systemcfg.xml");
  const QByteArray before = FileBytes(cfg);
  // FileBytes gives nothing for a file it cannot read, so without this check two failed readings
  // would compare as equal at the end.
  ASSERT_FALSE(before.isEmpty());
  ScopedMount readOnly(ScopedMount::ReadOnly, cfg); // the file alone: the log still goes in
  // Mounting may not be allowed where the tests run. The test is then skipped, because with a
  // writable file the save would simply succeed.
  if (!readOnly.ok())
    GTEST_SKIP() << "no mount here";
  // The log rows need a table to go into; it is created here before the log server starts.
  ASSERT_TRUE(AppConnection()->Execute(
      "CREATE TABLE [Log] (ID INTEGER PRIMARY KEY AUTOINCREMENT, OperationTime TEXT DEFAULT '', "
      "UserName TEXT DEFAULT '', LogType INTEGER DEFAULT 0, LogSubType INTEGER DEFAULT 0, "
      "DETAIL TEXT DEFAULT '', UserID INTEGER DEFAULT 0)"));
  TLogServer::Instance().StartDiskSrvr();
  Edit(1182)->setText("45");
  QStringList boxes;
  EXPECT_FALSE(Save(&boxes));
  // The log server writes its rows on its own, so the test waits for them before stopping it and
  // reading the table.
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  TLogServer::Instance().Stop();

  ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
  EXPECT_TRUE(boxes[0].contains("\"Systemcfg.xml\" cannot be written (the disk is read-only)"))
      << boxes[0].toStdString();
  // The success report must not appear along with the error box.
  EXPECT_TRUE(infos.isEmpty()) << "no save is shown";
  EXPECT_EQ(FileBytes(cfg), before);
  QString saved;
  COperationTable::Global().GetText(10114, saved);
  QStringList logged;
  for (db::Recordset rs = AppConnection()->Query("select DETAIL from [Log]"); !rs.IsEOF();
       rs.MoveNext())
    logged << rs.Field("DETAIL").toString();
  ASSERT_FALSE(logged.isEmpty()); // the log also holds what earlier pages queued
  // The failure is logged under the same text as a successful save, with the word failed after it,
  // and it is the newest row.
  EXPECT_TRUE(logged.last().startsWith(saved + ": failed")) << logged.last().toStdString();
}
