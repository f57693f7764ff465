/*
 * Checks how Systemcfg.xml is loaded into CQelDvrClientApp and saved back. The fixture tests write
 * variants of one full file into a temporary program folder, run LoadSystemConfig or
 * SaveSystemConfig on an app, and compare the record, the app's own fields or the saved text.
 * Loading and saving also hand the recording options to the TDiskServer singleton, which outlives
 * a single app, so tests that expect it untouched plant a marker there first. The values in the
 * full file, in fullRecord and in numericKeys depend on each other and must change together.
 */
#include "events/DiskServer.h"
#include "foundation/RecordingFolders.h"
#include "foundation/XmlDom.h"
#include "shell/ShellFixture.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <climits>
#include <functional>
#include <vector>

namespace {

// Every key with a value that differs from its defaults. DISK stands for the Disk text.
const char kFullFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- settings -->
<Config>
	<Path>
		<Picture>Snapshots/</Picture>
		<DownRecord>/srv/down</DownRecord>
		<RecordCut>D:\Clips\</RecordCut>
		<RecordConfig>
			<ResSize>4096</ResSize>
			<SwitchTime>15</SwitchTime>
			<Disk>DISK</Disk>
			<NormalRecSaved>7</NormalRecSaved>
			<AlarmRecSaved>9</AlarmRecSaved>
			<ProcDiskFull>1</ProcDiskFull>
			<RecordStreamType>1</RecordStreamType>
		</RecordConfig>
	</Path>
	<SYS>
		<ShowCaption>0</ShowCaption>
		<PreviewWndSpliter>9</PreviewWndSpliter>
		<PreWndSpType>1</PreWndSpType>
		<PreviewWndSave>1</PreviewWndSave>
		<ShowPicture>0</ShowPicture>
		<MainStreamOnDbClick>0</MainStreamOnDbClick>
		<PopupAlarmWnd>0</PopupAlarmWnd>
		<AutoLogin>1</AutoLogin>
		<ComPortOpen>1</ComPortOpen>
		<TimedCapture>11</TimedCapture>
		<ClearAlarmStatusTime>12</ClearAlarmStatusTime>
		<StartupDisplayWizard>0</StartupDisplayWizard>
		<DefaultOpenVideo>0</DefaultOpenVideo>
		<StartNotifyServer>0</StartNotifyServer>
		<NotifyServerPort>6000</NotifyServerPort>
		<AutoSearchAddDevice>1</AutoSearchAddDevice>
		<ShowAlarmStatus>0</ShowAlarmStatus>
	</SYS>
	<softConfig>
		<AlarmLogSaved>21</AlarmLogSaved>
		<OperateLogSaved>22</OperateLogSaved>
		<ConnectionTime>23</ConnectionTime>
		<AutoRun>1</AutoRun>
		<ShowScale>1</ShowScale>
		<ping_interval>24</ping_interval>
	</softConfig>
	<Language cursel="4">
		<language path="LanTable-cn.xml" OperationPath="OperationTable-cn.xml"/>
		<language path="LanTable-en.xml" OperationPath="OperationTable-en.xml"/>
		<language path="LanTable-ptg.xml" OperationPath="OperationTable-ptg.xml"/>
		<language path="LanTable-ru.xml" OperationPath="OperationTable-ru.xml"/>
	</Language>
</Config>
)";

class SystemConfigTest : public testing::Test {
protected:
  // Both folders must exist before a load, because a disk that is not present is left out of the
  // record. The text is built last, since it needs their paths; the replacement is case-sensitive,
  // so the tags Disk and ProcDiskFull stay whole.
  void SetUp() override {
    disk1 = home.path("disk1/");
    disk2 = home.path("disk2/");
    QDir().mkpath(disk1);
    QDir().mkpath(disk2);
    full = QString::fromUtf8(kFullFile).replace("DISK", disk1 + ";" + disk2);
  }
  void write(const QString& text) { WriteFile(home.path("Systemcfg.xml"), text.toUtf8()); }
  // The record a load of the full file gives.
  SystemConfig fullRecord() const {
    // Starts from the defaults, so a field not set below is expected to keep its default.
    // ShowAlarmStatus is one: the file says 0, but the loader does not read it.
    SystemConfig c;
    // Filled by position, so the order is that of the fields in RECORD_CONFIG: 15 is SwitchTime, 7
    // and 9 are NormalRecSaved and AlarmRecSaved, 4096 is ResSize. The two zeros belong to fields
    // without a key in the file.
    c.RecordConfig = {15, 1, 7, 9, {disk1, disk2}, 4096, 0, 1, 0};
    c.ConnectionTime = 23;
    c.AlarmLogSaved = 21;
    c.OperateLogSaved = 22;
    c.AutoRun = 1;
    c.ShowScale = 1;
    c.ping_interval = 24;
    c.PreviewWndSave = 1;
    c.ShowPicture = 0;
    c.PopupAlarmWnd = 0;
    c.MainStreamOnDbClick = 0;
    c.AutoLogin = 1;
    c.ComPortOpen = 1;
    c.StartupDisplayWizard = 0;
    c.DefaultOpenVideo = 0;
    c.TimedCapture = 11;
    c.ClearAlarmStatusTime = 12;
    c.StartNotifyServer = 0;
    c.AutoSearchAddDevice = 1;
    c.NotifyServerPort = 6000;
    c.Picture = "Snapshots/";
    c.DownRecord = "/srv/down";
    c.RecordCut = "D:\\Clips\\";
    return c;
  }

  TempHome home;
  QString disk1, disk2, full;
};

} // namespace

// The default, 7 here, is for empty text only. Text that does not start with a number gives 0, and
// whatever follows the leading digits is dropped, so "12ab" gives 12.
TEST(SystemConfigValues, IntOrDefaultReadsTheLeadingNumber) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"", 7}, {"12", 12}, {"12ab", 12}, {"x", 0}, {" -5", -5}, {"+3", 3}};
  for (const auto& c : cases)
    EXPECT_EQ(IntOrDefault(c.text, 7), c.expected) << c.text;
}

// A path with a leading slash is kept as it is. A drive letter and leading parent steps are
// dropped and backslashes become slashes, so "..\..\etc\" ends up as etc/ below the program
// folder.
TEST(SystemConfigValues, FolderSettingsStayInsideTheProgramFolderUnlessAbsolute) {
  TempHome home;
  const struct {
    const char* setting;
    QString expected;
  } cases[] = {
      {"/srv/pics/", "/srv/pics/"},         {"Picture/", home.path("Picture/")},
      {"Picture", home.path("Picture")},    {"D:\\Pics\\", home.path("Pics/")},
      {"..\\..\\etc\\", home.path("etc/")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingsFolderPath(c.setting), c.expected) << c.setting;
  // Unlike SettingsFolderPath, which leaves "Picture" without a slash, this one adds the closing
  // slash. An empty text stays empty instead of becoming the program folder itself.
  EXPECT_EQ(RecordDiskFolder("rec"), home.path("rec/"));
  EXPECT_EQ(RecordDiskFolder(""), "");
}

TEST_F(SystemConfigTest, FullFileFillsTheRecordTheAppAndTheDiskServer) {
  write(full);
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  EXPECT_EQ(app.m_SysConfig, fullRecord());
  EXPECT_EQ(app.ShowCaption, 0);
  EXPECT_EQ(app.PreviewWndSpliter, 9);
  EXPECT_EQ(app.PreWndSpType, 1);
  // The file counts languages from 1 and the app from 0: cursel 4 becomes 3, the fourth entry of
  // the list.
  EXPECT_EQ(app.m_nLanguage, 3);
  EXPECT_EQ(app.m_strLanTable, "LanTable-ru.xml");
  EXPECT_EQ(app.m_strOperationTable, "OperationTable-ru.xml");
  // The load must reach the disk server as well as the app, or recording would go on with the
  // options of an earlier load.
  EXPECT_EQ(TDiskServer::Instance().GetRecordOptions(), fullRecord().RecordConfig);
  EXPECT_EQ(RecordingFolders(), QStringList({disk1, disk2}));
}

TEST_F(SystemConfigTest, EmptyOrMissingKeysTakeTheirLoadValues) {
  // What a load gives for empty keys. It need not equal a default-constructed record, so the
  // fields set here override it; the others count on a default that already matches the load
  // value, such as 5566 for NotifyServerPort.
  SystemConfig loadValues;
  loadValues.RecordConfig.ResSize = 256;
  loadValues.RecordConfig.Disk[0] = DefaultRecordingFolder();
  loadValues.ConnectionTime = 0;
  loadValues.AlarmLogSaved = 30;
  loadValues.ShowScale = 0;
  loadValues.ping_interval = 50;
  loadValues.PopupAlarmWnd = 1;
  loadValues.MainStreamOnDbClick = 1;
  loadValues.StartupDisplayWizard = 1;
  loadValues.DefaultOpenVideo = 1;
  loadValues.TimedCapture = 60;

  // Every key present and empty.
  QString empty = full;
  // The back reference pairs a start tag with its own end tag, and [^<]* allows no child between
  // them, so only the innermost elements are emptied. The blocks around them stay, as does cursel,
  // which is an attribute.
  empty.replace(QRegularExpression("<(\\w+)>[^<]*</\\1>"), "<\\1/>");
  write(empty);
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  EXPECT_EQ(app.m_SysConfig, loadValues);
  EXPECT_EQ(app.ShowCaption, 1);
  EXPECT_EQ(app.PreviewWndSpliter, 4);

  // Every key missing: Disk and ProcDiskFull keep what they held, and so do the reserved fields.
  QString bare = full;
  // The replacement makes one pass and does not look again at its own result, so RecordConfig
  // stays in the file although it is childless afterwards. The loader therefore finds the blocks
  // but none of their keys.
  bare.replace(QRegularExpression("\\s*<(\\w+)>[^<]*</\\1>"), "");
  write(bare);
  CQelDvrClientApp other;
  // Values a fresh app would not hold, so that keeping them can be told from setting them again.
  other.m_SysConfig.RecordConfig.Disk[5] = disk2;
  other.m_SysConfig.RecordConfig.ProcDiskFull = 1;
  other.m_SysConfig.ShowAlarmStatus = 0;
  other.LoadSystemConfig();
  SystemConfig expected = loadValues;
  // An empty Disk key falls back to the default recording folder, but a missing one adds nothing.
  // The first position taken over from loadValues must therefore be cleared.
  expected.RecordConfig.Disk = {};
  expected.RecordConfig.Disk[5] = disk2;
  expected.RecordConfig.ProcDiskFull = 1;
  expected.ShowAlarmStatus = 0;
  EXPECT_EQ(other.m_SysConfig, expected);
}

// Each numeric key with the field it fills and its load value.
struct NumericKey {
  const char* key;
  int loadValue;
  // Takes the whole app rather than its record, because some keys, such as ShowCaption and cursel,
  // fill fields of the app itself.
  std::function<int(const CQelDvrClientApp&)> field;
};

// The entry for cursel adds 1 to undo the loader's step from 1-based to 0-based. A refused cursel
// leaves m_nLanguage at -1, which reads as 0 here, the load value in the table.
const std::vector<NumericKey>& numericKeys() {
  using A = const CQelDvrClientApp&;
  static const std::vector<NumericKey> keys = {
      {"ResSize", 256, [](A a) { return a.m_SysConfig.RecordConfig.ResSize; }},
      {"SwitchTime", 30, [](A a) { return a.m_SysConfig.RecordConfig.SwitchTime; }},
      {"NormalRecSaved", 30, [](A a) { return a.m_SysConfig.RecordConfig.NormalRecSaved; }},
      {"AlarmRecSaved", 60, [](A a) { return a.m_SysConfig.RecordConfig.AlarmRecSaved; }},
      {"ProcDiskFull", 0, [](A a) { return a.m_SysConfig.RecordConfig.ProcDiskFull; }},
      {"RecordStreamType", 0, [](A a) { return a.m_SysConfig.RecordConfig.RecordStreamType; }},
      {"ShowCaption", 1, [](A a) { return a.ShowCaption; }},
      {"PreviewWndSpliter", 4, [](A a) { return a.PreviewWndSpliter; }},
      {"PreWndSpType", 0, [](A a) { return a.PreWndSpType; }},
      {"PreviewWndSave", 0, [](A a) { return a.m_SysConfig.PreviewWndSave; }},
      {"ShowPicture", 1, [](A a) { return a.m_SysConfig.ShowPicture; }},
      {"MainStreamOnDbClick", 1, [](A a) { return a.m_SysConfig.MainStreamOnDbClick; }},
      {"PopupAlarmWnd", 1, [](A a) { return a.m_SysConfig.PopupAlarmWnd; }},
      {"AutoLogin", 0, [](A a) { return a.m_SysConfig.AutoLogin; }},
      {"ComPortOpen", 0, [](A a) { return a.m_SysConfig.ComPortOpen; }},
      {"TimedCapture", 60, [](A a) { return a.m_SysConfig.TimedCapture; }},
      {"ClearAlarmStatusTime", 5, [](A a) { return a.m_SysConfig.ClearAlarmStatusTime; }},
      {"StartupDisplayWizard", 1, [](A a) { return a.m_SysConfig.StartupDisplayWizard; }},
      {"DefaultOpenVideo", 1, [](A a) { return a.m_SysConfig.DefaultOpenVideo; }},
      {"StartNotifyServer", 1, [](A a) { return a.m_SysConfig.StartNotifyServer; }},
      {"NotifyServerPort", 5566, [](A a) { return a.m_SysConfig.NotifyServerPort; }},
      {"AutoSearchAddDevice", 0, [](A a) { return a.m_SysConfig.AutoSearchAddDevice; }},
      {"AlarmLogSaved", 30, [](A a) { return a.m_SysConfig.AlarmLogSaved; }},
      {"OperateLogSaved", 30, [](A a) { return a.m_SysConfig.OperateLogSaved; }},
      {"ConnectionTime", 0, [](A a) { return a.m_SysConfig.ConnectionTime; }},
      {"AutoRun", 0, [](A a) { return a.m_SysConfig.AutoRun; }},
      {"ShowScale", 0, [](A a) { return a.m_SysConfig.ShowScale; }},
      {"ping_interval", 50, [](A a) { return a.m_SysConfig.ping_interval; }},
      {"cursel", 0, [](A a) { return a.m_nLanguage + 1; }},
  };
  return keys;
}

// Works in two parts: first the full file is scanned for numbers, so a new numeric key fails the
// test until it is in the table and has a range; then each key is loaded with values at and beyond
// its limits.
TEST_F(SystemConfigTest, EveryNumericKeyIsHeldToItsRange) {
  // Every number of the file has a range, and this table covers it.
  QStringList covered;
  for (const NumericKey& k : numericKeys())
    covered << k.key;
  // Group 1 catches an element that holds only a number, group 2 the attribute cursel. Just one of
  // them is filled per match, which is why the key is taken from whichever is not empty.
  const QRegularExpression number(R"(<(\w+)>-?\d+</\1>|(cursel)=")");
  for (auto it = number.globalMatch(full); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString key = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    EXPECT_TRUE(covered.contains(key) || key == "ShowAlarmStatus")
        << key.toStdString(); // not loaded
    EXPECT_TRUE(RangeOfSetting(key)) << key.toStdString();
  }
  EXPECT_EQ(RangeOfSetting(u"PreviewWndSpliter")->max, 36);

  for (const NumericKey& k : numericKeys()) {
    const SettingRange range = *RangeOfSetting(QString::fromLatin1(k.key));
    // Held as long long so that min - 1 and max + 1 cannot overflow when a range reaches the ends
    // of int.
    const long long min = range.min, max = range.max;
    for (const long long value : {min, max, min - 1, max + 1, 2147483647LL, -2147483648LL}) {
      // Where a limit is itself an end of int, the step beyond it has no int value to compare
      // with: for a max of 2147483647, the value 2147483648 is passed over.
      if (value > INT_MAX || value < INT_MIN)
        continue;
      // A value out of range is replaced by the load value, not moved to the nearest limit: for
      // PreviewWndSpliter 36 is kept, while 37 gives 4. The ends of int go through the same rule
      // and may fall on either side.
      const bool kept = value >= min && value <= max;
      const QString text = QString::number(value);
      // A new copy of the full file each time, so that one setting alone differs and the values
      // tried before leave no trace.
      QString file = full;
      if (QLatin1String(k.key) == "cursel")
        file.replace("cursel=\"4\"", "cursel=\"" + text + "\"");
      else
        file.replace(QRegularExpression(QString("<%1>[^<]*</%1>").arg(k.key)),
                     QString("<%1>%2</%1>").arg(k.key, text));
      write(file);
      CQelDvrClientApp app;
      app.LoadSystemConfig();
      EXPECT_EQ(k.field(app), kept ? int(value) : k.loadValue) << k.key << " " << value;
    }
  }
}

// The values cover the smallest int, where subtracting 1 would overflow, a number too long for an
// int, the largest int, and 5, one past the four languages. The result must be -1 and not an index
// outside the list.
TEST_F(SystemConfigTest, AHugeOrNegativeCurselSelectsNoLanguage) {
  for (const char* cursel : {"-2147483648", "-99999999999", "2147483647", "5"}) {
    write(QString(full).replace("cursel=\"4\"", QString("cursel=\"%1\"").arg(cursel)));
    CQelDvrClientApp app;
    app.LoadSystemConfig();
    EXPECT_EQ(app.m_nLanguage, -1) << cursel;
    EXPECT_EQ(app.m_strLanTable, "") << cursel;
  }
}

TEST_F(SystemConfigTest, KeysAndBlocksAreLookedForInTheirOrder) {
  // SwitchTime before ResSize: ResSize is found, SwitchTime (looked for after it) is not.
  QString swapped = full;
  // Swaps the two elements through a placeholder: once both read ResSize or SwitchTime they could
  // no longer be told apart. This holds only while "@" appears nowhere else in the text.
  swapped.replace("<ResSize>4096</ResSize>", "@")
      .replace("<SwitchTime>15</SwitchTime>", "<ResSize>4096</ResSize>");
  swapped.replace("@", "<SwitchTime>15</SwitchTime>");
  write(swapped);
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  EXPECT_EQ(app.m_SysConfig.RecordConfig.ResSize, 4096);
  // The search goes on from the last key found, so SwitchTime, now standing before ResSize, counts
  // as missing and gets its load value 30 instead of the 15 in the file.
  EXPECT_EQ(app.m_SysConfig.RecordConfig.SwitchTime, 30);

  // A block named Sys is not SYS: its keys keep what they held.
  write(QString(full).replace("<SYS>", "<Sys>").replace("</SYS>", "</Sys>"));
  CQelDvrClientApp sys;
  // 42 and 43 are neither the values in the file (0 and 11) nor the load values (1 and 60), so
  // finding them afterwards proves that the block was passed over.
  sys.ShowCaption = 42;
  sys.m_SysConfig.TimedCapture = 43;
  sys.LoadSystemConfig();
  EXPECT_EQ(sys.ShowCaption, 42);
  EXPECT_EQ(sys.m_SysConfig.TimedCapture, 43);
  EXPECT_EQ(sys.m_SysConfig.AlarmLogSaved, 21) << "the later blocks are still read";
}

TEST_F(SystemConfigTest, CurselSelectsTheLanguageAndItsTables) {
  write(QString(full).replace("cursel=\"4\"", "cursel=\"3\""));
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  EXPECT_EQ(app.m_nLanguage, 2);
  EXPECT_EQ(app.m_strLanTable, "LanTable-ptg.xml");
  EXPECT_EQ(app.m_strOperationTable, "OperationTable-ptg.xml");

  // Without the attribute the language index still becomes -1, but the table name is not touched.
  write(QString(full).replace(" cursel=\"4\"", ""));
  CQelDvrClientApp none;
  none.m_strLanTable = "kept.xml";
  none.LoadSystemConfig();
  EXPECT_EQ(none.m_nLanguage, -1);
  EXPECT_EQ(none.m_strLanTable, "kept.xml");
}

// A disk keeps the position it has in the text, so a missing folder leaves a gap instead of moving
// the later ones forward.
TEST_F(SystemConfigTest, RecordingDisksAreThePresentFoldersAtTheirPositions) {
  write(QString(full).replace(disk1 + ";" + disk2, "disk1;missing;" + disk2));
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  // A reference into the app's record, so the checks after the second load see the new state
  // without fetching it again.
  const auto& disks = app.m_SysConfig.RecordConfig.Disk;
  EXPECT_EQ(disks[0], disk1) << "a relative disk lies in the program folder";
  EXPECT_EQ(disks[1], "");
  EXPECT_EQ(disks[2], disk2);

  // A second load fills what its text names and keeps the other positions.
  write(QString(full).replace(disk1 + ";" + disk2, ";" + disk1));
  // The text is now an empty part followed by disk1. Position 0 has no name and keeps its disk1,
  // position 1 is filled, and position 2 lies beyond the text and keeps disk2.
  app.LoadSystemConfig();
  EXPECT_EQ(disks[0], disk1);
  EXPECT_EQ(disks[1], disk1);
  EXPECT_EQ(disks[2], disk2);

  // No present folder: the default recording folder is the first disk.
  write(QString(full).replace(disk1 + ";" + disk2, "gone;/no/such/mount"));
  CQelDvrClientApp none;
  none.LoadSystemConfig();
  EXPECT_EQ(none.m_SysConfig.RecordConfig.Disk[0], DefaultRecordingFolder());
  EXPECT_EQ(none.m_SysConfig.RecordConfig.Disk[1], "");
  // The empty positions of the record do not show up in this list, which holds the fallback folder
  // alone.
  EXPECT_EQ(RecordingFolders(), QStringList({DefaultRecordingFolder()}));
}

TEST_F(SystemConfigTest, AnUnreadableFileChangesNothing) {
  RECORD_CONFIG marker;
  // The disk server is shared by the whole process, so a known value is put there first; a load
  // that announced anything would replace the 99.
  marker.SwitchTime = 99;
  TDiskServer::Instance().OnRecordOptionsChanged(marker, 0);
  // Three cases: no file, an end tag that does not match, and a well-formed file with another root
  // name. The last replacement also renames RecordConfig and softConfig, start and end tags alike,
  // so the text stays well-formed.
  const QByteArray files[] = {QByteArray(), full.toUtf8().replace("</Config>", "</Confi>"),
                              full.toUtf8().replace("Config>", "Settings>")};
  for (const QByteArray& bytes : files) {
    QFile::remove(home.path("Systemcfg.xml"));
    if (!bytes.isEmpty())
      WriteFile(home.path("Systemcfg.xml"), bytes);
    CQelDvrClientApp app;
    app.LoadSystemConfig();
    EXPECT_EQ(app.m_SysConfig, SystemConfig());
    // 1 is what a new app starts with. A file that was read but had no cursel would have given -1.
    EXPECT_EQ(app.m_nLanguage, 1);
    EXPECT_EQ(TDiskServer::Instance().GetRecordOptions().SwitchTime, 99);
  }
}

TEST_F(SystemConfigTest, LoadAndSaveKeepEveryValue) {
  write(full);
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  app.SaveSystemConfig();
  // Compares the text as a whole, so a save must also keep the comment, the tabs, the order of the
  // keys and the elements the loader does not use.
  EXPECT_EQ(QString::fromUtf8(ReadFile(home.path("Systemcfg.xml"))), full);
  CQelDvrClientApp again;
  again.LoadSystemConfig();
  EXPECT_EQ(again.m_SysConfig, app.m_SysConfig);
}

TEST_F(SystemConfigTest, SaveWritesItsKeysAndLeavesTheOthers) {
  write(full);
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  SystemConfig& c = app.m_SysConfig;
  c.Picture = "Shots & <more>/";
  // The gap between the two disks is deliberate: the text is written without it, so after the next
  // load disk1 has moved from position 2 to position 1.
  c.RecordConfig = {45, 0, 3, 4, {disk2, {}, disk1}, 1024, 0, 0, 0};
  c.PreviewWndSave = 0;
  c.ShowPicture = 1;
  c.PopupAlarmWnd = 1;
  c.MainStreamOnDbClick = 1;
  app.ShowCaption = 1;
  app.PreviewWndSpliter = 16;
  app.PreWndSpType = 1;
  app.m_nLanguage = 0;
  c.AlarmLogSaved = 99; // not a key the saver writes
  app.SaveSystemConfig();
  // The announced options are those in memory, gap included, and not what a reload of the saved
  // text would give.
  EXPECT_EQ(TDiskServer::Instance().GetRecordOptions(), c.RecordConfig) << "the change announced";

  const QString saved = QString::fromUtf8(ReadFile(home.path("Systemcfg.xml")));
  EXPECT_TRUE(saved.contains("<Disk>" + disk2 + ";" + disk1 + "</Disk>"));
  EXPECT_TRUE(saved.contains("<Picture>Shots &amp; &lt;more&gt;/</Picture>"));
  EXPECT_TRUE(saved.contains("<Language cursel=\"1\">"));
  CQelDvrClientApp again;
  again.LoadSystemConfig();
  // Starts from the full file's record, so a key the saver does not write has to come back with
  // its old value: AlarmLogSaved is 21 again, not the 99 set above.
  SystemConfig expected = fullRecord();
  expected.Picture = c.Picture;
  expected.RecordConfig = {45, 0, 3, 4, {disk2, disk1}, 1024, 0, 0, 0};
  expected.PreviewWndSave = 0;
  expected.ShowPicture = 1;
  expected.PopupAlarmWnd = 1;
  expected.MainStreamOnDbClick = 1;
  EXPECT_EQ(again.m_SysConfig, expected);
  EXPECT_EQ(again.PreviewWndSpliter, 16);
  EXPECT_EQ(again.m_nLanguage, 0);
}

// A file that lacks keys or whole blocks gets them where the loader looks, so no change is lost.
TEST_F(SystemConfigTest, SaveAddsWhatTheFileLacks) {
  QString lacking = full;
  lacking.replace("<PopupAlarmWnd>0</PopupAlarmWnd>", "");
  lacking.replace("<Picture>Snapshots/</Picture>", "");
  // The block spans several lines, and a dot does not match a line break without this option; the
  // pattern would find nothing and the block would stay.
  lacking.replace(QRegularExpression("<RecordConfig>.*</RecordConfig>",
                                     QRegularExpression::DotMatchesEverythingOption),
                  "");
  lacking.replace(" cursel=\"4\"", "");
  const QString variants[] = {
      lacking,
      QString(lacking).replace(
          QRegularExpression("<SYS>.*</SYS>", QRegularExpression::DotMatchesEverythingOption), ""),
      QString(), // no file at all: the shipped one is the start
  };
  for (const QString& file : variants) {
    // The last variant is an empty string and writes nothing, so without this it would run on the
    // file saved by the round before.
    QFile::remove(home.path("Systemcfg.xml"));
    if (!file.isEmpty())
      write(file);
    CQelDvrClientApp app;
    // The app is filled by hand and not loaded, so these values can reach the file only through
    // the save.
    app.m_SysConfig = fullRecord();
    app.PreviewWndSpliter = 9;
    app.m_nLanguage = 2;
    app.SaveSystemConfig();
    CQelDvrClientApp again;
    again.LoadSystemConfig();
    const SystemConfig& c = again.m_SysConfig;
    // Since the loader looks for keys in a fixed order, this also checks where the added ones were
    // put: a SwitchTime placed before ResSize would read as 30 instead of 15.
    EXPECT_EQ(c.RecordConfig, fullRecord().RecordConfig);
    EXPECT_EQ(c.PopupAlarmWnd, 0);
    EXPECT_EQ(c.Picture, "Snapshots/");
    EXPECT_EQ(c.ShowPicture, 0);
    // 9 differs from the load value 4, so it cannot come back unless the key was really written.
    EXPECT_EQ(again.PreviewWndSpliter, 9);
    EXPECT_EQ(again.m_nLanguage, 2);
  }
}

TEST_F(SystemConfigTest, SaveLeavesAFileItCannotReadAsItWas) {
  const QByteArray broken = full.toUtf8().replace("</Config>", "</Confi>");
  WriteFile(home.path("Systemcfg.xml"), broken);
  RECORD_CONFIG marker;
  // As in the load test, a marker in the shared disk server shows whether the failed save
  // announced its options.
  marker.SwitchTime = 77;
  TDiskServer::Instance().OnRecordOptionsChanged(marker, 0);
  CQelDvrClientApp app;
  app.SaveSystemConfig();
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), broken);
  EXPECT_EQ(TDiskServer::Instance().GetRecordOptions().SwitchTime, 77) << "no change announced";
}

TEST(SystemConfigDefaults, TheShippedFileHoldsEveryKey) {
  TempHome home;
  // Puts the shipped files into the temporary program folder; the document below and the load at
  // the end both read this copy.
  Folders::SeedProgramDir();
  CXmlDocument doc;
  // Stops the test on failure, because otherwise each key in the list would be reported as
  // missing.
  ASSERT_TRUE(doc.LoadFile(home.path("Systemcfg.xml")));
  for (const char* key : {"Picture",
                          "DownRecord",
                          "RecordCut",
                          "ResSize",
                          "SwitchTime",
                          "Disk",
                          "NormalRecSaved",
                          "AlarmRecSaved",
                          "ProcDiskFull",
                          "RecordStreamType",
                          "ShowCaption",
                          "PreviewWndSpliter",
                          "PreWndSpType",
                          "PreviewWndSave",
                          "ShowPicture",
                          "MainStreamOnDbClick",
                          "PopupAlarmWnd",
                          "AutoLogin",
                          "ComPortOpen",
                          "TimedCapture",
                          "ClearAlarmStatusTime",
                          "StartupDisplayWizard",
                          "DefaultOpenVideo",
                          "StartNotifyServer",
                          "NotifyServerPort",
                          "AutoSearchAddDevice",
                          "ShowAlarmStatus",
                          "AlarmLogSaved",
                          "OperateLogSaved",
                          "ConnectionTime",
                          "AutoRun",
                          "ShowScale",
                          "ping_interval"})
    EXPECT_TRUE(FindFirstElementByTag(doc, key)) << key;

  // Loaded as shipped: English, the default recording folder, folders below the program folder.
  CQelDvrClientApp app;
  app.LoadSystemConfig();
  EXPECT_EQ(app.m_nLanguage, 1);
  // A new app already has language 1 before any load, so it is the table name that shows the
  // shipped file's selection was followed.
  EXPECT_EQ(app.m_strLanTable, "LanTable-en.xml");
  EXPECT_EQ(app.m_SysConfig.RecordConfig.Disk[0], DefaultRecordingFolder());
  EXPECT_EQ(SettingsFolderPath(app.m_SysConfig.Picture), home.path("Picture/"));
}

// A well-formed file in another encoding keeps its settings: 8-bit text is read as UTF-8 with a
// '?' for what does not decode, UTF-16 by its byte-order mark; nothing is set aside.
TEST_F(SystemConfigTest, AFileInAnotherEncodingKeepsItsSettings) {
  auto utf16 = [&](QStringConverter::Encoding encoding) {
    // The byte-order mark has to be asked for, as the encoder writes none by default, and it is
    // what the loader tells the two byte orders apart by.
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return QByteArray(encode(QString(full).replace("UTF-8", "UTF-16")));
  };
  const struct {
    const char* name;
    // The 8-bit cases put their non-ASCII bytes inside the XML comment only, so undecodable text
    // cannot alter a setting and the full record is still expected. Letters right after \xDC are
    // escaped too, because a hex escape takes in the hex digits that follow it.
    QByteArray bytes;
  } cases[] = {
      {"ISO-8859-1", full.toLatin1()
                         .replace("UTF-8", "ISO-8859-1")
                         .replace("<!-- settings -->", "<!-- \xDC\x62\x65rwachung -->")},
      {"GB2312",
       full.toLatin1().replace("UTF-8", "GB2312").replace("settings", "\xCA\xD3\xC6\xB5")},
      {"UTF-16LE", utf16(QStringConverter::Utf16LE)},
      {"UTF-16BE", utf16(QStringConverter::Utf16BE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(home.path("Systemcfg.xml"), c.bytes);
    // The repair runs before the load and must return an empty string and leave the bytes alone,
    // so the load below works on the file in its own encoding and not on a converted or replaced
    // copy.
    EXPECT_EQ(RepairSystemConfigFile(), "");
    EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), c.bytes) << "the file stays where it was";
    CQelDvrClientApp app;
    app.LoadSystemConfig();
    EXPECT_EQ(app.m_SysConfig, fullRecord());
    EXPECT_EQ(app.m_nLanguage, 3);
  }
}
