/*
 * Reads and changes the map tables and keeps database rows, the pin ids of cached channels and the
 * picture files in step. Both deletes first look for pins of devices the user is not given, and
 * only then touch a row. Channels lose their pin ids after the rows are gone, and a branch's
 * pictures go last, because a removed file cannot be rolled back.
 */
#include "emap/MapRecords.h"

#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/MapTreeRules.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"

#include <QFile>

namespace {

// The list is both the result and the record of visited maps: a map is appended before its
// children are searched, so a parent loop ends at the first repeated id. With map 1 above 2 and 4,
// and 2 above 3, starting at 1 gives 1, 2, 3, 4.
void CollectBranch(const QList<MapRow>& rows, int mapId, QList<int>* branch) {
  if (branch->contains(mapId))
    return; // a row that names itself or an ancestor as parent
  branch->append(mapId);
  for (const MapRow& row : rows)
    if (row.ParentMapID == mapId && row.MapID != mapId)
      CollectBranch(rows, row.MapID, branch);
}

// Reads the whole pin table and filters here, comparing MapID as text. *othersPin is only ever set
// to true, so the caller must start it at false and may pass the same flag for several maps.
QList<int> PinsOfMap(const QString& mapIdText, bool* othersPin = nullptr) {
  QList<int> pins;
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [MapPinMng] order by PinID asc"));
       !rs.IsEOF(); rs.MoveNext())
    if (VariantToString(rs.Field("MapID")).compare(mapIdText, Qt::CaseInsensitive) == 0) {
      pins << VariantToInt(rs.Field("PinID"));
      if (othersPin && !IsDeviceIdShownToUser(UINT(VariantToInt(rs.Field("DevID")))))
        *othersPin = true;
    }
  return pins;
}

// Whether a map of the list holds a pin of a device the logged-in user is not given: the map
// would take it along, so it stays.
bool HoldsOthersPins(const QList<int>& maps) {
  bool others = false;
  for (int id : maps)
    PinsOfMap(QString::number(id), &others);
  return others;
}

// A pin without a cached channel is skipped. Call it only once the rows are deleted, or a channel
// would lose a pin that still exists.
void ForgetPins(const QList<int>& pins) {
  TDeviceCache* cache = GetDeviceCache();
  for (int pin : pins)
    if (CDeviceBase* channel = cache ? cache->FindByMapPinID(pin) : nullptr)
      channel->SetMapPinID(0);
}

} // namespace

// DefaultMap is stored as text: "TRUE" in any case is true, everything else is false.
QList<MapRow> ReadMapRows() {
  QList<MapRow> rows;
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [MapMng] order by MapID asc"));
       !rs.IsEOF(); rs.MoveNext())
    rows << MapRow{VariantToInt(rs.Field("MapID")), VariantToString(rs.Field("MapName")),
                   VariantToInt(rs.Field("ParentMapID")), VariantToString(rs.Field("MapPath")),
                   VariantToString(rs.Field("DefaultMap"))
                           .compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0};
  return rows;
}

// The id is not looked up first, so it heads the list even without a row of its own; kRootMapID
// gives -1 followed by the maps below the root.
QList<int> MapBranch(const QList<MapRow>& rows, int mapId) {
  QList<int> branch;
  CollectBranch(rows, mapId, &branch);
  return branch;
}

int InsertMapRow(const QString& name, int parentMapId, const QString& path) {
  return int(ExecuteInsert(QStringLiteral("insert into MapMng(MapName,ParentMapID,MapPath,"
                                          "DefaultMap) values(?,?,?,?)"),
                           {name, parentMapId, path, QStringLiteral("TRUE")}));
}

// The values are bound by position, so path comes before name as in the statement, not as in the
// parameter list.
bool UpdateMapRow(int mapId, const QString& name, const QString& path) {
  return ExecuteSql(QStringLiteral("update MapMng set MapPath = ?, MapName = ? where MapID = ?"),
                    {path, name, mapId});
}

bool RenameMapRow(int mapId, const QString& name) {
  return ExecuteSql(QStringLiteral("update MapMng set MapName = ? where MapID = ?"), {name, mapId});
}

// The complete pin list is read before the first delete, so a refusal leaves every row in place.
bool DeletePinsOfMap(const QString& mapIdText, int* refusal) {
  bool others = false;
  const QList<int> pins = PinsOfMap(mapIdText, &others);
  if (others) {
    if (refusal)
      *refusal = kMapHoldsOthersPins;
    return false;
  }
  for (int pin : pins)
    if (!ExecuteSql(QStringLiteral("delete * from MapPinMng where PinID = ? "), {pin}))
      return false;
  ForgetPins(pins);
  return true;
}

bool DeleteMapBranch(int mapId, const QString& programDir, int* refusal) {
  // This copy of the rows is still needed after the delete: the picture paths below come from it.
  const QList<MapRow> rows = ReadMapRows();
  const QList<int> branch = MapBranch(rows, mapId);
  if (HoldsOthersPins(branch)) {
    if (refusal)
      *refusal = kMapHoldsOthersPins;
    return false;
  }
  // Collected inside the transaction but used only after it succeeded, so a failed delete leaves
  // the channels' pin ids alone.
  QList<int> pins;
  const bool deleted = InTransaction([&] {
    for (int id : branch) {
      if (!ExecuteSql(QStringLiteral("delete * from MapMng where MapID = ? "), {id}))
        return false;
      // The pins are found by the MapID in their own rows, so they can still be read after the
      // map's row is deleted.
      const QList<int> mapPins = PinsOfMap(QString::number(id));
      for (int pin : mapPins)
        if (!ExecuteSql(QStringLiteral("delete * from MapPinMng where PinID = ? "), {pin}))
          return false;
      pins << mapPins;
    }
    return true;
  });
  if (!deleted)
    return false;
  ForgetPins(pins);
  // The result speaks for the database only: whether a picture could be removed does not change
  // it.
  for (const MapRow& row : rows)
    if (branch.contains(row.MapID) && QFile::exists(row.MapPath)) {
      // A picture outside the map folder is the operator's own file: the map never owned it.
      if (IsInMapPictureFolder(row.MapPath, programDir))
        QFile::remove(row.MapPath);
      else
        DebugTraceWrite(QStringLiteral("map %1: picture outside the map folder kept: %2")
                            .arg(row.MapID)
                            .arg(row.MapPath));
    }
  return true;
}
