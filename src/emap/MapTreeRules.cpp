/*
 * Holds the map panel's rules as plain functions without shared state: each answer depends on the
 * arguments, and for the picture folder test also on the file system. The picture functions turn
 * backslashes into slashes first, so that a Windows path splits into folder and file name on any
 * platform.
 */
#include "emap/MapTreeRules.h"

#include "foundation/TypedName.h"

#include <QDir>
#include <QFileInfo>

// The tests narrow down in order: after the first, edit mode means a map, not the root. ID_MAP_NEW
// serves both, with text 10117 on the root and 10118 on a map.
MapMenu MapTreeMenu(bool editMode, bool isRoot) {
  if (editMode && isRoot)
    return {100, {{ID_MAP_NEW, 10117}}};
  if (editMode)
    return {100, {{ID_MAP_NEW, 10118}, {ID_MAP_EDIT, 10213}, {ID_MAP_DELETE, 10199}}};
  if (isRoot)
    return {90, {{ID_MAP_EDIT_MODE, 10342}}};
  return {90, {{ID_MAP_PROPERTIES, 10119}, {ID_MAP_EDIT_MODE, 10342}}};
}

QString MapLabelText(const QString& edited) { return edited.trimmed(); }

bool IsSiblingNameUnique(const QStringList& siblings, const QString& name) {
  return !HasSameName(siblings, name);
}

MapNameRefusal JudgeMapName(const QString& name) {
  switch (JudgeTypedName(name, kMapNameMax)) {
  case NameFault::Illegal: return {10701, 10292};
  case NameFault::Invisible: return {kInvisibleCharsText, 10292};
  case NameFault::TooLong: return {11127, 10292};
  case NameFault::None: break;
  }
  return {};
}

QString NewMapName(int mapCount) { return QStringLiteral("NewMap%1").arg(mapCount + 1); }

// "C:\maps\floor.1.png" gives "floor.1"; a name without a dot is returned whole.
QString MapNameFromPicture(const QString& picturePath) {
  const QString file = QFileInfo(QString(picturePath).replace('\\', '/')).fileName();
  const int dot = file.lastIndexOf('.');
  return dot < 0 ? file : file.left(dot);
}

// With tick 5, "C:\maps\floor.1.png" becomes "floor.1_5.png" and "plan" becomes "plan_5".
QString MapPictureCopyName(const QString& picturePath, qint64 tick) {
  const QString file = QFileInfo(QString(picturePath).replace('\\', '/')).fileName();
  const int dot = file.lastIndexOf('.');
  const QString extension = dot < 0 ? QString() : file.mid(dot);
  return QStringLiteral("%1_%2%3").arg(MapNameFromPicture(picturePath)).arg(tick).arg(extension);
}

QString MapPictureFolder(const QString& programDir) {
  return QDir::cleanPath(programDir) + QStringLiteral("/MAP/");
}

bool IsInMapPictureFolder(const QString& path, const QString& programDir) {
  if (path.isEmpty())
    return false;
  const QFileInfo file(QString(path).replace('\\', '/'));
  const QFileInfo folder(MapPictureFolder(programDir));
  // Compared after links are resolved: a link in the folder never hands out a file elsewhere.
  const QString resolvedFolder = folder.canonicalFilePath();
  // Only the parent is resolved, so the file itself need not exist. For the program folder /app,
  // /app/MAP/a.png passes and /app/MAP/sub/a.png does not.
  const QString resolvedParent = QFileInfo(file.absolutePath()).canonicalFilePath();
  const QString name = file.fileName();
  // canonicalFilePath is empty for a folder that does not exist; without the first test a missing
  // map folder would equal a missing parent.
  return !resolvedFolder.isEmpty() && resolvedParent == resolvedFolder && !file.isSymLink() &&
         !name.isEmpty() && name != QLatin1String("..") && name != QLatin1String(".");
}
