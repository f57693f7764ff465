/*
 * Reads the system settings file into the application object and writes changed values back into
 * the same XML. Loading walks the document forward block by block, holds numbers to their ranges,
 * then hands the recording folders, record options and LAN search settings on. Saving sets the
 * keys in a loaded document and adds absent ones at the place given by layout(), which also drives
 * the check of a candidate file. RepairSystemConfigFile has to run before the loader, which
 * returns silently on a file it cannot read.
 */
#include "shell/SystemConfig.h"

#include "devadmin/LanSearchSettings.h"
#include "events/DiskServer.h"
#include "foundation/AtomicWrite.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LeadingNumber.h"
#include "foundation/RecordingFolders.h"
#include "foundation/XmlDom.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/QelDvrClientApp.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

#include <limits>

#include <vector>

int IntOrDefault(const QString& text, int defaultValue) {
  return text.isEmpty() ? defaultValue : LeadingDecimal(text);
}

std::optional<SettingRange> RangeOfSetting(QStringView key) {
  constexpr int kAny = std::numeric_limits<int>::max();
  static const std::pair<const char*, SettingRange> ranges[] = {
      {"ResSize",
       {0,
        kAny}}, // MB kept free; the shipped file keeps 10240, the least the settings pages accept
      {"SwitchTime", {10, 60}},
      {"NormalRecSaved", {1, 365}},
      {"AlarmRecSaved", {1, 365}},
      {"ProcDiskFull", {0, 1}},
      {"RecordStreamType", {0, 1}},
      {"ShowCaption", {0, 1}},
      {"PreviewWndSpliter", {1, kMaxPreviewWindows}},
      {"PreWndSpType", {0, 1}},
      {"PreviewWndSave", {0, 1}},
      {"ShowPicture", {0, 1}},
      {"MainStreamOnDbClick", {0, 1}},
      {"PopupAlarmWnd", {0, 1}},
      {"AutoLogin", {0, 1}},
      {"ComPortOpen", {0, 1}},
      {"TimedCapture", {1, 3600}},
      {"ClearAlarmStatusTime", {1, 60}},
      {"StartupDisplayWizard", {0, 1}},
      {"DefaultOpenVideo", {0, 1}},
      {"StartNotifyServer", {0, 1}},
      {"NotifyServerPort", {1, 65535}},
      {"AutoSearchAddDevice", {0, 1}},
      {"ShowAlarmStatus", {0, 1}},
      {"AlarmLogSaved", {1, 365}},
      {"OperateLogSaved", {1, 365}},
      {"ConnectionTime", {-1, 3600}},
      {"AutoRun", {0, 1}},
      {"ShowScale", {0, 1}},
      {"ping_interval", {1, 3600}},
      {"cursel", {0, 4}},
  };
  for (const auto& [name, range] : ranges)
    if (key == QLatin1String(name))
      return range;
  return std::nullopt;
}

int HeldToRange(QStringView key, int value, int defaultValue) {
  const std::optional<SettingRange> range = RangeOfSetting(key);
  // A key without a range passes as it is. Both bounds belong to the range, and a value outside it
  // goes to the default, not to the nearer bound: SwitchTime 5 gives the loader's 30, not 10.
  if (!range || (value >= range->min && value <= range->max))
    return value;
  DebugTrace(u"Systemcfg.xml: %s %d is outside %d to %d; %d is used\n", key.toString(), value,
             range->min, range->max, defaultValue);
  return defaultValue;
}

QString SettingsFolderPath(const QString& setting) {
  QString path = setting;
  path.replace(u'\\', u'/');
  if (path.startsWith(u'/'))
    return path;
  QString folder = Folders::LegacyFolder(path);
  // The chop removes one character as the final '/', so it relies on LegacyFolder ending its
  // result with one; a setting written with the separator keeps it.
  if (!path.endsWith(u'/'))
    folder.chop(1);
  return folder;
}

QStringList SplitDiskText(const QString& text) {
  QStringList entries;
  // Empty parts stay in the list because an entry's index is its disk position: "/a; ;/b" gives
  // "/a", "" and "/b", and an empty text gives one empty entry.
  for (const QString& entry : text.split(kDiskSeparator))
    entries << entry.trimmed();
  return entries;
}

QString RecordDiskFolder(const QString& entry) {
  if (entry.isEmpty())
    return {};
  QString folder = SettingsFolderPath(entry);
  if (!folder.endsWith(u'/'))
    folder += u'/';
  return folder;
}

bool IsRecordDiskPresent(const QString& folder) {
  return !folder.isEmpty() && (folder == DefaultRecordingFolder() || QFileInfo(folder).isDir());
}

namespace {

QString systemCfgPath() { return Folders::ProgramPath(QString::fromUtf16(kSystemCfgFileName)); }

// The next key of the current block, looked for after the key found before it.
bool nextKey(CXmlDocument& doc, const char* tag, QString* text) {
  // On a miss the caller's text stays as it was; readText relies on this to return an empty
  // string. An element that is there but empty counts as found.
  if (!doc.FindElement(QString::fromLatin1(tag)))
    return false;
  *text = doc.GetData();
  return true;
}

// Three cases end in the load value: the key is not found, its text is empty, or its number is out
// of range. For ShowCaption the text "abc" becomes 0, which the range 0 to 1 holds, so 0 is kept.
int readInt(CXmlDocument& doc, const char* tag, int loadValue) {
  QString text;
  if (!nextKey(doc, tag, &text))
    return loadValue;
  return HeldToRange(QString::fromLatin1(tag), IntOrDefault(text, loadValue), loadValue);
}

// Integer keys of one block, in the order they are looked for, with their load values.
struct IntKey {
  const char* tag;
  int* field;
  int loadValue;
};

// The list must follow the file's order, since each search starts after the previous hit. A key
// listed too early moves the position past its neighbours, which are then not found and get their
// load values.
void readInts(CXmlDocument& doc, std::initializer_list<IntKey> keys) {
  for (const IntKey& key : keys)
    *key.field = readInt(doc, key.tag, key.loadValue);
}

QString readText(CXmlDocument& doc, const char* tag) {
  QString text;
  nextKey(doc, tag, &text);
  return text;
}

// Each entry of the text that names a present folder takes its position; when none does, the
// default recording folder takes the first.
void readDisks(const QString& text, RECORD_CONFIG& block) {
  const QStringList entries = SplitDiskText(text);
  bool matched = false;
  // Entries beyond kMaxRecordDisks are ignored. Given three positions, "/a;/gone;/b" without a
  // folder /gone sets Disk[0] to "/a/", leaves Disk[1] as it was and sets Disk[2] to "/b/".
  for (int i = 0; i < qMin(int(entries.size()), kMaxRecordDisks); ++i) {
    const QString folder = RecordDiskFolder(entries[i]);
    if (IsRecordDiskPresent(folder)) {
      block.Disk[size_t(i)] = folder;
      matched = true;
    }
  }
  if (!matched)
    block.Disk[0] = DefaultRecordingFolder();
}

// The disks in position order, without the empty positions.
QStringList disksOf(const RECORD_CONFIG& block) {
  QStringList disks;
  for (const QString& disk : block.Disk)
    if (!disk.isEmpty())
      disks << disk;
  return disks;
}

// ---- Saving

// The keys of each element in the order the loader looks for them.
struct Block {
  const char* tag;
  std::vector<const char*> keys;
};

// This table must agree with the order in which LoadSystemConfig searches: missingKey follows it
// to find gaps, ensureElement to place new elements. Language is listed but has no Block, because
// it holds attributes and repeated "language" elements. The vector lives until the program ends,
// so pointers to its blocks stay valid.
const std::vector<Block>& layout() {
  static const std::vector<Block> blocks = {
      {"Config", {"Path", "SYS", "softConfig", "Language"}},
      {"Path", {"Picture", "DownRecord", "RecordCut", "RecordConfig"}},
      {"RecordConfig",
       {"ResSize", "SwitchTime", "Disk", "NormalRecSaved", "AlarmRecSaved", "ProcDiskFull",
        "RecordStreamType"}},
      {"SYS",
       {"ShowCaption", "PreviewWndSpliter", "PreWndSpType", "PreviewWndSave", "ShowPicture",
        "MainStreamOnDbClick", "PopupAlarmWnd", "AutoLogin", "ComPortOpen", "TimedCapture",
        "ClearAlarmStatusTime", "StartupDisplayWizard", "DefaultOpenVideo", "StartNotifyServer",
        "NotifyServerPort", "AutoSearchAddDevice", "ShowAlarmStatus"}},
      {"softConfig",
       {"AlarmLogSaved", "OperateLogSaved", "ConnectionTime", "AutoRun", "ShowScale",
        "ping_interval"}},
  };
  return blocks;
}

const Block* blockNamed(const QString& tag) {
  for (const Block& b : layout())
    if (tag == QLatin1String(b.tag))
      return &b;
  return nullptr;
}

// The first key of the block (and of the blocks in it) that the loader would not find; empty
// when it finds them all. The document stands inside the block's parent.
QString missingKey(CXmlDocument& doc, const Block& block) {
  if (!doc.FindElement(QString::fromLatin1(block.tag)) || !doc.EnterElement())
    return QString::fromLatin1(block.tag);
  // A key that stands too early in the file counts as missing as well, because the search has
  // already passed it, just as it would for the loader.
  for (const char* key : block.keys) {
    const QString tag = QString::fromLatin1(key);
    if (tag == u"Language")
      continue; // its attributes are checked apart
    QString missing;
    // Nested names build the path on the way back: a missing Disk comes up as "Disk",
    // "RecordConfig/Disk", "Path/RecordConfig/Disk" and finally "Config/Path/RecordConfig/Disk".
    if (const Block* inner = blockNamed(tag))
      missing = missingKey(doc, *inner);
    else if (!doc.FindElement(tag) && tag != u"ShowAlarmStatus") // only ever written by one key
      missing = tag;
    if (!missing.isEmpty())
      return QString::fromLatin1(block.tag) + u'/' + missing;
  }
  doc.LeaveElement();
  return {};
}

// Gives the block that lists the key, whereas blockNamed gives the block with that tag. No block
// lists Config, so it yields null, which ends the recursion of ensureElement.
const Block* blockOfKey(const QString& key) {
  for (const Block& b : layout())
    for (const char* k : b.keys)
      if (key == QLatin1String(k))
        return &b;
  return nullptr;
}

// Elements are addressed by index, and 0 ends the chain of siblings, so 0 can also stand for not
// found. Unlike FindElement, this starts from the first child whatever the document's current
// position.
int childByTag(const CXmlDocument& doc, int parent, const QString& tag) {
  for (int e = doc.Element(parent).firstChild; e; e = doc.Element(e).next)
    if (doc.GetTagNameAt(e) == tag)
      return e;
  return 0;
}

// The element of a key or block, made where the loader will look for it when the file lacks it:
// after the nearest key before it that the block has, else first in the block.
int ensureElement(CXmlDocument& doc, const QString& tag) {
  const Block* block = blockOfKey(tag);
  // The parent is found, or made, first by climbing: Disk asks for RecordConfig, that for Path,
  // that for Config, whose parent is the document itself, index 0. A name that is neither listed
  // nor Config gets -1 and is refused.
  const int parent =
      block ? ensureElement(doc, QString::fromLatin1(block->tag)) : (tag == u"Config" ? 0 : -1);
  // Index 0 is a valid parent for Config alone; for a listed key it means that the parent could
  // not be made.
  if (parent < 0 || (block && !parent))
    return 0;
  if (const int found = childByTag(doc, parent, tag))
    return found;
  int previous = 0;
  if (block) {
    // Later hits overwrite earlier ones, so the nearest listed predecessor wins: with ResSize
    // present and SwitchTime missing, Disk goes after ResSize.
    for (const char* k : block->keys) {
      if (tag == QLatin1String(k))
        break;
      if (const int e = childByTag(doc, parent, QString::fromLatin1(k)))
        previous = e;
    }
  }
  // The new element goes into the parent's content, indented like the shipped file.
  const CXmlDocument::ElementPosition p = doc.Element(parent);
  const QString newline =
      doc.GetDoc().contains(u"\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
  if (!doc.GotoElement(parent))
    return 0;
  QString content = doc.GetElementContent();
  if (content.trimmed().isEmpty())
    content = newline + QString(p.level, u'\t');
  // Element positions count from the start of the document, the content from the end of the
  // parent's start tag. With the parent at 100, a start tag of 6 and the previous element at 120
  // with length 20, the offset is 140 - 106 = 34.
  const int at = previous ? doc.Element(previous).start + doc.Element(previous).length -
                                (p.start + p.startTagLength)
                          : 0;
  content.insert(at, newline + QString(p.level + 1, u'\t') + "<" + tag + "/>");
  if (!doc.SetElementContent(content))
    return 0;
  return childByTag(doc, parent, tag);
}

// The first element of the key anywhere in the document gets the text, as the DOM wrote it.
bool setKey(CXmlDocument& doc, const QString& tag, const QString& text) {
  if (!FindFirstElementByTag(doc, tag) && !ensureElement(doc, tag))
    return false;
  return SetFirstElementText(doc, tag, text);
}

bool loadForSaving(CXmlDocument& doc, const QString& path) {
  // A missing file is made from the shipped one; a file that is there but unreadable is kept.
  const QString source =
      QFileInfo::exists(path) ? path : Folders::ResourcePath("home/" + QFileInfo(path).fileName());
  // Loaded as a file, so that the save keeps bytes that do not decode aside rather than over them.
  return doc.LoadFile(source) && doc.GetTagNameAt(doc.Element(0).firstChild) == u"Config";
}

} // namespace

QString SystemConfigFileProblem(const QString& path) {
  CXmlDocument doc;
  if (!QFileInfo(path).isFile())
    return QStringLiteral("it is not a file");
  if (!LoadXmlDocument(doc, true, path.toUtf8()))
    return QStringLiteral("it is empty, cut short or not well-formed XML");
  if (doc.GetTagNameAt(doc.Element(0).firstChild) != u"Config")
    return QStringLiteral("its root is not Config");
  return {};
}

QString SystemConfigKeysProblem(const QString& path) {
  if (const QString problem = SystemConfigFileProblem(path); !problem.isEmpty())
    return problem;
  CXmlDocument keys;
  LoadXmlDocument(keys, true, path.toUtf8());
  if (const QString missing = missingKey(keys, *blockNamed("Config")); !missing.isEmpty())
    return QStringLiteral("it lacks %1").arg(missing);
  // A second document starts from the top: the search in the first has already passed Config and
  // would not find it again.
  CXmlDocument doc;
  LoadXmlDocument(doc, true, path.toUtf8());
  if (!doc.FindElement("Config") || !doc.EnterElement() || !doc.FindElement("Language"))
    return QStringLiteral("it lacks Config/Language");
  const int cursel = IntOrDefault(doc.GetAttribute("cursel"), 0);
  if (cursel < 1 || cursel > 4)
    return QStringLiteral("its Language names no language");
  doc.EnterElement();
  // Each search moves to the next "language" element, so with cursel 3 the document stands on the
  // third, whose attributes are read below.
  for (int i = 1; i <= cursel; ++i)
    if (!doc.FindElement("language"))
      return QStringLiteral("its Language lacks the language it names");
  if (doc.GetAttribute("path").isEmpty() || doc.GetAttribute("OperationPath").isEmpty())
    return QStringLiteral("its selected language names no text tables");
  return {};
}

QString RepairSystemConfigFile() {
  const QString path = systemCfgPath();
  const QString name = QFileInfo(path).fileName();
  // A missing file is no damage. A dangling symbolic link does not exist for QFileInfo either, yet
  // it still occupies the name, so it goes on and is renamed.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
    return {};
  const QString problem = SystemConfigFileProblem(path);
  if (problem.isEmpty())
    return {};
  DebugTrace(u"%s cannot be read: %s\n", name, problem);
  const QString aside = AsideName(path, QStringLiteral("broken"));
  if (!QFile::rename(path, aside))
    return QStringLiteral("\"%1\" cannot be read (%2) and cannot be kept aside: the settings "
                          "start from their defaults and are not saved.")
        .arg(name, problem);
  QFile shipped(Folders::ResourcePath("home/" + name));
  QString error = QStringLiteral("the shipped file cannot be read");
  if (!shipped.open(QIODevice::ReadOnly) || !WriteFileAtomically(path, shipped.readAll(), &error))
    DebugTrace(u"%s: the shipped file not put in place: %s\n", name, error);
  return QStringLiteral("\"%1\" could not be read (%2). It was kept as \"%3\" and the shipped "
                        "settings took its place: check the recording disks, the reserve and the "
                        "other settings.")
      .arg(name, problem, QFileInfo(aside).fileName());
}

QStringList KeepUnreadableSettingsFile() {
  const QString path = SettingsStore::file();
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile())
    return {};
  QString problem;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    problem = file.errorString();
  } else {
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when its result is turned into a string, so this copy has to stay
    // although nothing else reads it: without it hasError() would have nothing to report. A NUL
    // byte is valid UTF-8, hence the separate test for it.
    const QString text = utf8(bytes);
    if (bytes.contains('\0') || utf8.hasError())
      problem = QStringLiteral("it holds bytes that are no text");
    else if (QSettings(path, QSettings::IniFormat).status() != QSettings::NoError)
      problem = QStringLiteral("it is no INI file");
  }
  if (problem.isEmpty())
    return {};
  const QString aside = AsideName(path, QStringLiteral("broken"));
  DebugTrace(u"%s cannot be read (%s); kept as %s\n", path, problem, aside);
  const bool kept = QFile::rename(path, aside);
  return {info.fileName(), problem, kept ? QFileInfo(aside).fileName() : QString()};
}

QString KeepUndecodedSystemConfig() {
  const QString path = systemCfgPath();
  CXmlDocument doc;
  if (!QFileInfo(path).isFile() || !doc.LoadFile(path) || !doc.HoldsUndecodedFile())
    return {};
  // Saving is what sets the undecodable original aside, so KeptAsidePath is read after it.
  if (!doc.SaveFile(path))
    DebugTrace(u"%s not written again: %s\n", path, doc.GetResult());
  return QFileInfo(doc.KeptAsidePath()).fileName();
}

void CQelDvrClientApp::LoadSystemConfig() {
  CXmlDocument doc;
  // On failure nothing is changed or handed on. The initial values in SystemConfig differ from the
  // load values in places: TimedCapture starts at 5, but a SYS block without the key gives 60.
  if (!doc.LoadFile(systemCfgPath()) || !doc.FindElement("Config"))
    return;
  SystemConfig& c = m_SysConfig;
  RECORD_CONFIG& r = c.RecordConfig;
  doc.EnterElement();
  if (doc.FindElement("Path")) {
    doc.EnterElement();
    c.Picture = readText(doc, "Picture");
    c.DownRecord = readText(doc, "DownRecord");
    c.RecordCut = readText(doc, "RecordCut");
    if (doc.FindElement("RecordConfig")) {
      doc.EnterElement();
      QString text;
      r.ResSize = readInt(doc, "ResSize", 256);
      r.SwitchTime = readInt(doc, "SwitchTime", 30);
      // Without a Disk element the positions keep what they held; the fallback in readDisks
      // applies to an element that is there but names no present folder.
      if (nextKey(doc, "Disk", &text))
        readDisks(text, r);
      r.NormalRecSaved = readInt(doc, "NormalRecSaved", 30);
      r.AlarmRecSaved = readInt(doc, "AlarmRecSaved", 60);
      // An absent key keeps the current value here, unlike readInt, which would put 0; empty or
      // out-of-range text does give 0.
      if (nextKey(doc, "ProcDiskFull", &text))
        r.ProcDiskFull = HeldToRange(u"ProcDiskFull", IntOrDefault(text, 0), 0);
      r.RecordStreamType = readInt(doc, "RecordStreamType", 0);
      doc.LeaveElement();
    }
    // Each EnterElement needs its LeaveElement, or the search for the next block would run inside
    // this one.
    doc.LeaveElement();
  }
  if (doc.FindElement("SYS")) {
    doc.EnterElement();
    readInts(doc, {{"ShowCaption", &ShowCaption, 1},
                   {"PreviewWndSpliter", &PreviewWndSpliter, 4},
                   {"PreWndSpType", &PreWndSpType, 0},
                   {"PreviewWndSave", &c.PreviewWndSave, 0},
                   {"ShowPicture", &c.ShowPicture, 1},
                   {"MainStreamOnDbClick", &c.MainStreamOnDbClick, 1},
                   {"PopupAlarmWnd", &c.PopupAlarmWnd, 1},
                   {"AutoLogin", &c.AutoLogin, 0},
                   {"ComPortOpen", &c.ComPortOpen, 0},
                   {"TimedCapture", &c.TimedCapture, 60},
                   {"ClearAlarmStatusTime", &c.ClearAlarmStatusTime, 5},
                   {"StartupDisplayWizard", &c.StartupDisplayWizard, 1},
                   {"DefaultOpenVideo", &c.DefaultOpenVideo, 1},
                   {"StartNotifyServer", &c.StartNotifyServer, 1},
                   {"NotifyServerPort", &c.NotifyServerPort, 5566},
                   {"AutoSearchAddDevice", &c.AutoSearchAddDevice, 0}});
    doc.LeaveElement();
  }
  if (doc.FindElement("softConfig")) {
    doc.EnterElement();
    readInts(doc, {{"AlarmLogSaved", &c.AlarmLogSaved, 30},
                   {"OperateLogSaved", &c.OperateLogSaved, 30},
                   {"ConnectionTime", &c.ConnectionTime, 0},
                   {"AutoRun", &c.AutoRun, 0},
                   {"ShowScale", &c.ShowScale, 0},
                   {"ping_interval", &c.ping_interval, 50}});
    doc.LeaveElement();
  }
  if (doc.FindElement("Language")) {
    // The file counts languages from 1, the member from 0: cursel "2" gives 1. An empty, 0 or
    // out-of-range cursel gives -1, which matches no element below, so the table paths stay as
    // they were.
    m_nLanguage = HeldToRange(u"cursel", IntOrDefault(doc.GetAttribute("cursel"), 0), 0) - 1;
    doc.EnterElement();
    for (int i = 0; doc.FindElement("language"); ++i) {
      if (i == m_nLanguage) {
        m_strLanTable = doc.GetAttribute("path");
        m_strOperationTable = doc.GetAttribute("OperationPath");
      }
    }
    doc.LeaveElement();
  }
  doc.LeaveElement();
  SetRecordingFolders(disksOf(r));
  TDiskServer::Instance().OnRecordOptionsChanged(r, 0);
  SetLanSearchSettings({c.AutoSearchAddDevice != 0, c.StartNotifyServer != 0, c.NotifyServerPort});
}

// Writes the settings this program changes; the others in the file stay as they are. A key or
// block the file lacks is added where the loader looks for it, so that no change is lost.
bool CQelDvrClientApp::SaveSystemConfig() {
  const QString path = systemCfgPath();
  CXmlDocument doc;
  if (!loadForSaving(doc, path)) {
    DebugTrace(u"SaveSystemConfig: %s cannot be read; nothing saved\n", path);
    return false;
  }
  const SystemConfig& c = m_SysConfig;
  const RECORD_CONFIG& r = c.RecordConfig;
  // Handed over before any writing, so this holds even when the save fails further on; the
  // recording folders wait for a successful save.
  SetLanSearchSettings({c.AutoSearchAddDevice != 0, c.StartNotifyServer != 0, c.NotifyServerPort});
  const auto number = [](int value) { return QString::number(value); };
  const std::pair<const char*, QString> keys[] = {
      {"Picture", c.Picture},
      {"DownRecord", c.DownRecord},
      {"RecordCut", c.RecordCut},
      {"ResSize", QString::number(unsigned(r.ResSize))},
      {"SwitchTime", number(r.SwitchTime)},
      {"ProcDiskFull", number(r.ProcDiskFull)},
      {"RecordStreamType", number(r.RecordStreamType)},
      {"NormalRecSaved", number(r.NormalRecSaved)},
      {"AlarmRecSaved", number(r.AlarmRecSaved)},
      {"Disk", disksOf(r).join(kDiskSeparator)},
      {"ShowCaption", number(ShowCaption)},
      {"PreviewWndSpliter", number(PreviewWndSpliter)},
      {"PreWndSpType", number(PreWndSpType)},
      {"PreviewWndSave", number(c.PreviewWndSave)},
      {"ShowPicture", number(c.ShowPicture)},
      {"MainStreamOnDbClick", number(c.MainStreamOnDbClick)},
      {"PopupAlarmWnd", number(c.PopupAlarmWnd)},
  };
  // The changes are made to the document in memory, so a key that fails leaves the file on disk as
  // it was.
  for (const auto& [tag, text] : keys) {
    if (!setKey(doc, QString::fromLatin1(tag), text)) {
      DebugTrace(u"SaveSystemConfig: %s cannot be written; nothing saved\n", tag);
      return false;
    }
  }
  // The choice is an attribute, not element text, so setKey does not fit. Adding 1 reverses the
  // loader's subtraction: a member of -1 is written as 0.
  int language = FindFirstElementByTag(doc, "Language");
  if (!language)
    language = ensureElement(doc, "Language");
  if (!language || !doc.SetAttribute(language, "cursel", number(m_nLanguage + 1)) ||
      !doc.SaveFile(path)) {
    DebugTrace(u"SaveSystemConfig: %s not saved: %s\n", path, doc.GetResult());
    return false;
  }
  SetRecordingFolders(disksOf(r));
  TDiskServer::Instance().OnRecordOptionsChanged(r, 1);
  return true;
}
