#pragma once
// SystemConfig: the system settings of "Systemcfg.xml" in the program folder, as the rest of the
// system reads them from memory. The loader and the saver are operations of the application
// object (CQelDvrClientApp::LoadSystemConfig, SaveSystemConfig), which keeps a few of the
// settings itself.
//
// The file: root Config with the blocks Path (Picture, DownRecord, RecordCut, then RecordConfig
// with ResSize, SwitchTime, Disk, NormalRecSaved, AlarmRecSaved, ProcDiskFull,
// RecordStreamType), SYS, softConfig and Language (attribute cursel, one "language" element per
// interface language with the attributes path and OperationPath). Values are element texts,
// decimal unless they are folders. Within a block each key is looked for after the key found
// before it, so the keys must stand in this order.
//
// Disk lists the recording disks as folders separated by ';'; a relative folder lies in the
// program folder. The record keeps each disk at its position in the text.

#include "events/RecordConfig.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char16_t kSystemCfgFileName[] = u"Systemcfg.xml";
inline constexpr QChar kDiskSeparator = u';';

struct SystemConfig {
  RECORD_CONFIG RecordConfig;
  int ConnectionTime = -1;
  int AlarmLogSaved = 20;   // days
  int OperateLogSaved = 30; // days
  int AutoRun = 0;
  int ShowScale = 1;
  int ping_interval = 40;
  int Reserved3 = 4;
  int PreviewWndSave = 0;
  int ShowPicture = 1;
  int Reserved4[2] = {0, 0};
  int PopupAlarmWnd = 0;
  int MainStreamOnDbClick = 0;
  int AutoLogin = 0;
  int ComPortOpen = 0;
  int StartupDisplayWizard = 0;
  int DefaultOpenVideo = 0;
  int TimedCapture = 5;
  int ClearAlarmStatusTime = 5;
  int ShowAlarmStatus = 1;
  int StartNotifyServer = 1;
  int AutoSearchAddDevice = 0;
  int NotifyServerPort = 5566;
  QString Picture;    // snapshot folder
  QString DownRecord; // download folder
  QString RecordCut;  // clip folder

  friend bool operator==(const SystemConfig&, const SystemConfig&) = default;
};

// The default when the text is empty, otherwise the value of its leading decimal number (0 when
// it has none).
int IntOrDefault(const QString& text, int defaultValue);

// The grid has no more preview windows than this.
inline constexpr int kMaxPreviewWindows = 36;

// The values a numeric key of the file may take ("cursel" for the language's attribute).
struct SettingRange {
  int min;
  int max;
};
// The range of a numeric key; none for a key that is no number of the file.
std::optional<SettingRange> RangeOfSetting(QStringView key);
// The value when the key's range holds it, else the default; the replacement is traced.
int HeldToRange(QStringView key, int value, int defaultValue);

// The local folder of a folder setting: an absolute path stands as it is; a Windows path
// ("D:\Pictures") or a relative one is taken below the program folder. A final separator is kept
// as written, so that "Picture" names a file and "Picture/" a folder.
QString SettingsFolderPath(const QString& setting);

// The entries of a Disk text, in position order (empty ones included).
QStringList SplitDiskText(const QString& text);
// The folder of one Disk entry, absolute and ending with '/'; empty for an empty entry. A relative
// entry lies in the program folder.
QString RecordDiskFolder(const QString& entry);
// A recording disk is present when its folder exists; the default recording folder always is.
bool IsRecordDiskPresent(const QString& folder);

// Why the file cannot serve as the settings (it must be well-formed XML with the root
// Config, as saving needs it); empty when it can.
QString SystemConfigFileProblem(const QString& path);
// Why the file may not replace the program's settings: besides loading, it must hold every key
// the program reads, where the loader looks for it. Empty when it may.
QString SystemConfigKeysProblem(const QString& path);
// A settings file of the program folder that cannot serve is kept aside
// ("Systemcfg.xml.broken-<time>") and the shipped one takes its place, so that the settings the
// operator changes are saved again. Returns what the operator is to be told; empty when the file
// was usable.
QString RepairSystemConfigFile();
// A settings file with bytes that do not decode is kept aside as it is (CXmlDocument::SetAsidePath)
// and written again from what could be read, so that no later save meets those bytes. The name it
// was kept under; empty when there was nothing to keep.
QString KeepUndecodedSystemConfig();
// A settings store file ("settings.ini") that is no INI text is renamed aside
// ("settings.ini.broken-<time>") before anything reads or writes the store, which then starts from
// its defaults. The words for the operator: the file's name, what is wrong, the name it was kept
// under (empty when it could not be moved); none when the file was fine or is missing.
QStringList KeepUnreadableSettingsFile();
