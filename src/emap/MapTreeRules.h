#pragma once
// The decisions of the map panel and the map dialog, apart from any widget: which menu a map tree
// item gets, when a map name may stand beside its siblings, the names proposed for a new map and
// for the copy of its picture, and where map pictures may live.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

inline constexpr UINT ID_MAP_NEW = 32881;
inline constexpr UINT ID_MAP_PROPERTIES = 32937;
inline constexpr UINT ID_MAP_EDIT = 32932;
inline constexpr UINT ID_MAP_DELETE = 32893;
inline constexpr UINT ID_MAP_EDIT_MODE = 32954;
inline constexpr UINT ID_MAP_RENAME = 32930;

inline constexpr int kMapNameMax = 32;
inline constexpr int kRootMapID = -1;

struct MapMenuEntry {
  UINT command;
  int textId;
  bool operator==(const MapMenuEntry&) const = default;
};
struct MapMenu {
  int width = 0;
  std::vector<MapMenuEntry> entries;
};

// The popup of a right click on the root or on a map, in edit mode or not.
MapMenu MapTreeMenu(bool editMode, bool isRoot);

// The edited text as it is stored: trimmed; empty when nothing is left.
QString MapLabelText(const QString& edited);
// True when no sibling is the same name (SameName). The siblings exclude the item itself.
bool IsSiblingNameUnique(const QStringList& siblings, const QString& name);
// The refusal of a map name's characters and length: its text and caption; text 0 when it
// passes. An empty name is each window's own case.
struct MapNameRefusal {
  int text = 0;
  int caption = 0;
  bool operator==(const MapNameRefusal&) const = default;
};
MapNameRefusal JudgeMapName(const QString& name);

// "NewMap<n>" with n the number of maps plus one.
QString NewMapName(int mapCount);
// The chosen picture's file name without its extension (up to the last '.').
QString MapNameFromPicture(const QString& picturePath);
// "<base>_<tick><.ext>": the name of the picture's copy in the map folder. Only the file name of
// the chosen path counts, so the copy never lands outside that folder.
QString MapPictureCopyName(const QString& picturePath, qint64 tick);

// The map picture folder below the program folder, ending with '/'.
QString MapPictureFolder(const QString& programDir);
// True when the path names a file directly inside the map picture folder: the only map pictures
// the program ever deletes.
bool IsInMapPictureFolder(const QString& path, const QString& programDir);
