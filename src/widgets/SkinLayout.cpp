/*
 * Turns a skin file's name into the path to read, and the text of its layout values into
 * rectangles, colours and heights. Value reads run from ReadSkinValue through Skin::MainPath to
 * Skin::Path, so layout files follow the same choice between own and shipped file as images do.
 * That choice rests on readable(), whose verdicts lie in SkinFiles under a mutex; reportOnce()
 * uses the same store to give one notice per path.
 */
#include "widgets/SkinLayout.h"

#include "foundation/DebugTrace.h"
#include "foundation/IniFile.h"
#include "foundation/LanTable.h"
#include "foundation/ListFields.h"
#include "platform/Folders.h"
#include "widgets/MyMessageBox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <mutex>

namespace {

QString& folderOverride() {
  static QString folder;
  return folder;
}

// An empty path stays empty, so SetFolder with an empty text goes back to the default places
// instead of naming the root "/".
QString withSlash(QString path) {
  if (!path.isEmpty() && !path.endsWith('/'))
    path += '/';
  return path;
}

const QStringList& russianKeys() {
  static const QStringList keys = {
      "BTN_CONNECT", "BTN_DISCONNECT_ALL", "BTN_9_WIN",    "BTN_16_WIN", "BTN_20_WIN",
      "BTN_36_WIN",  "BTN_FULL_WINDOW",    "BTN_SEQUENCE", "BTN_DEVICE", "BTN_GROUP",
      "BTN_RECORD",  "BTN_ALARMLINK",      "BTN_USER",     "BTN_LOG"};
  return keys;
}

constexpr int kPortuguese = 2;
constexpr int kRussian = 3;

// A layout file needs a section line; an image must decode; any other file must hold something.
bool contentReadable(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"ini") {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return false;
    const QByteArray bytes = file.readAll();
    // A zero byte means binary data or UTF-16 text, which the byte-wise search for a section line
    // below does not handle.
    if (bytes.contains('\0'))
      return false;
    for (const QByteArray& line : bytes.split('\n'))
      if (const QByteArray t = line.trimmed(); t.startsWith('[') && t.endsWith(']'))
        return true;
    return false;
  }
  // The suffix counts before the content: a file named .png must decode whatever it holds, while
  // one with neither an image suffix nor image content only has to open and have bytes.
  if (!QImageReader::supportedImageFormats().contains(suffix.toLatin1()) &&
      QImageReader::imageFormat(path).isEmpty())
    return QFileInfo(path).size() > 0 && QFile(path).open(QIODevice::ReadOnly);
  QImageReader reader(path);
  return !reader.read().isNull();
}

struct SkinFiles {
  std::mutex mutex;
  QHash<QString, std::pair<QString, bool>> verdicts; // path -> (size and time, readable)
  QSet<QString> reported;
};

SkinFiles& skinFiles() {
  static SkinFiles files;
  return files;
}

// Whether the file can be read, decided once for each version of it.
bool readable(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile())
    return false;
  // A file of 1024 bytes changed at millisecond 5000 has the version "1024@5000"; an edit that
  // alters either number has the content checked again.
  const QString version = QString::number(info.size()) + u'@' +
                          QString::number(info.lastModified().toMSecsSinceEpoch());
  SkinFiles& files = skinFiles();
  {
    // The lock is dropped before the content is read, so a slow image decode holds up no other
    // thread. Two threads may then check the same file, and the later verdict replaces the
    // earlier.
    std::lock_guard lock(files.mutex);
    const auto it = files.verdicts.constFind(path);
    if (it != files.verdicts.constEnd() && it->first == version)
      return it->second;
  }
  const bool ok = contentReadable(path);
  std::lock_guard lock(files.mutex);
  files.verdicts.insert(path, {version, ok});
  return ok;
}

void reportOnce(const QString& path, const QString& used) {
  SkinFiles& files = skinFiles();
  {
    // The path is recorded and the lock released before the notice appears: a skin read started by
    // the notice would otherwise wait for a mutex its own thread holds.
    std::lock_guard lock(files.mutex);
    if (files.reported.contains(path))
      return;
    files.reported.insert(path);
  }
  const QString text =
      used.isEmpty()
          ? QString("The skin file \"%1\" cannot be read, and no shipped one can take its "
                    "place: the window that shows it may lack parts.")
                .arg(path)
          : QString("The skin file \"%1\" cannot be read; the shipped one is used in its "
                    "place.")
                .arg(path);
  DebugTrace(u"Skin: %s\n", text);
  MyMessageBox::Notify(text, GetLanText(10122));
}

} // namespace

namespace Skin {

QString Folder() {
  if (!folderOverride().isEmpty())
    return folderOverride();
  return Folders::ResourcePath(QStringLiteral("SkinVorn/"));
}

void SetFolder(const QString& folder) { folderOverride() = withSlash(folder); }

QString Path(const QString& relative) {
  const QString shipped = Folders::ResourcePath(QStringLiteral("SkinVorn/") + relative);
  const QString own = folderOverride().isEmpty()
                          ? Folders::ProgramPath(QStringLiteral("SkinVorn/") + relative)
                          : folderOverride() + relative;
  if (QFileInfo::exists(own)) {
    if (readable(own))
      return own;
    // When both names lead to the same file there is nothing to fall back to. The unreadable path
    // itself is then returned, so callers must still cope with a failed load.
    const bool fallback = own != shipped && readable(shipped);
    reportOnce(own, fallback ? shipped : QString());
    return fallback ? shipped : own;
  }
  if (!folderOverride().isEmpty())
    return own; // a skin of its own lacks the file: as the layout scheme says, nothing is shown
  if (QFileInfo::exists(shipped) && !readable(shipped))
    reportOnce(shipped, {});
  return shipped;
}

QString MainPath(const QString& name) { return Path(QStringLiteral("main/") + name); }

} // namespace Skin

LayoutRect ParseLayoutRect(const QString& value) {
  LayoutRect r;
  GetListInt(0, &r.left, value);
  GetListInt(1, &r.top, value);
  GetListInt(2, &r.right, value);
  GetListInt(3, &r.bottom, value);
  return r;
}

// In a client 800 wide, left -100 and right -20 become 700 and 780: a control 80 wide that keeps
// its distance to the right edge. Zero is not negative, so it stays the left or top edge.
LayoutRect ResolveEdges(LayoutRect r, QSize client) {
  if (r.left < 0)
    r.left += client.width();
  if (r.right < 0)
    r.right += client.width();
  if (r.top < 0)
    r.top += client.height();
  if (r.bottom < 0)
    r.bottom += client.height();
  return r;
}

// COLORREF holds red in the lowest byte: "255,128,0" becomes 0x000080FF.
COLORREF ParseSkinColor(const QString& value) {
  int red = 0, green = 0, blue = 0;
  GetParenListInt(&red, value, 0);
  GetParenListInt(&green, value, 1);
  GetParenListInt(&blue, value, 2);
  return RGB(red, green, blue);
}

QString ReadSkinValue(const QString& file, const QString& section, const QString& key) {
  return CIniFile(section, Skin::MainPath(file)).GetString(key);
}

LayoutRect ReadControlRect(const QString& file, const QString& key, LayoutMode mode, QSize client) {
  if (key.isEmpty())
    return {};
  const LayoutRect r = ParseLayoutRect(ReadSkinValue(file, QStringLiteral("WND_POSTION"), key));
  // EdgeRelative needs a real client size: a default QSize is -1 by -1 and would move negative
  // edges by -1.
  return mode == LayoutMode::EdgeRelative ? ResolveEdges(r, client) : r;
}

COLORREF ReadSkinColor(const QString& file, const QString& section, const QString& key) {
  return ParseSkinColor(ReadSkinValue(file, section, key));
}

int ReadSkinHeight(const QString& file, const QString& key) {
  int height = 0;
  GetListInt(1, &height, ReadSkinValue(file, QStringLiteral("SCREEN"), key));
  return height;
}

void ApplyControlRect(QWidget* control, const LayoutRect& r) {
  if (!control)
    return;
  control->setGeometry(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
  // setGeometry with an unchanged rectangle repaints nothing, so the repaint is requested here.
  control->update();
}

QString PreviewToolLayoutKey(const QString& key, int languageIndex) {
  // Index 3 turns "BTN_LOG" into "BTN_LOG_RS". The plain key is not tried when a skin lacks that
  // one, and the rectangle is then all 0.
  if (languageIndex == kRussian && russianKeys().contains(key))
    return key + QStringLiteral("_RS");
  return key;
}

LayoutRect ReadPreviewToolRect(const QString& key, int languageIndex, QSize client) {
  static const QString file = QStringLiteral("bottom_config.ini");
  LayoutRect r = ReadControlRect(file, PreviewToolLayoutKey(key, languageIndex),
                                 LayoutMode::EdgeRelative, client);
  if (languageIndex == kPortuguese && key == QStringLiteral("BTN_GROUP_TALK"))
    r = ReadControlRect(file, QStringLiteral("BTN_GROUP_TALK_PTG"), LayoutMode::EdgeRelative,
                        client);
  return r;
}
