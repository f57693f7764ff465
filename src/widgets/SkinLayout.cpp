#include "widgets/SkinLayout.h"

#include "foundation/IniFile.h"
#include "foundation/ListFields.h"
#include "platform/Folders.h"

#include <QStringList>
#include <QWidget>

namespace {

QString& folderOverride() {
  static QString folder;
  return folder;
}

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

} // namespace

namespace Skin {

QString Folder() {
  if (!folderOverride().isEmpty())
    return folderOverride();
  return Folders::ResourcePath(QStringLiteral("SkinVorn/"));
}

void SetFolder(const QString& folder) { folderOverride() = withSlash(folder); }

QString MainPath(const QString& name) { return Folder() + QStringLiteral("main/") + name; }

} // namespace Skin

LayoutRect ParseLayoutRect(const QString& value) {
  LayoutRect r;
  GetListInt(0, &r.left, value);
  GetListInt(1, &r.top, value);
  GetListInt(2, &r.right, value);
  GetListInt(3, &r.bottom, value);
  return r;
}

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
  control->update();
}

QString PreviewToolLayoutKey(const QString& key, int languageIndex) {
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
