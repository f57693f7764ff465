#pragma once
// The rows of the map tables that the map panel and the map dialog read and write: the maps of
// MapMng and, when a branch of maps goes, its pins in MapPinMng and its picture files.
//
// Names and paths from the operator are bound as parameters. A branch goes in one transaction:
// when a statement fails nothing is deleted, no channel loses its pin and no picture goes.

#include <QList>
#include <QString>

struct MapRow {
  int MapID = -1;
  QString MapName;
  int ParentMapID = -1;
  QString MapPath;
  bool DefaultMap = false;
};

// Every map, by MapID.
QList<MapRow> ReadMapRows();
// The map and every map below it, depth first (the map itself first).
QList<int> MapBranch(const QList<MapRow>& rows, int mapId);

// The new map's MapID, or -1 when the insert failed. New maps are the default map.
int InsertMapRow(const QString& name, int parentMapId, const QString& path);
bool UpdateMapRow(int mapId, const QString& name, const QString& path);
bool RenameMapRow(int mapId, const QString& name);

// The refusal of a delete that would take pins of devices the user is not given.
inline constexpr int kMapHoldsOthersPins = 13660;

// Deletes the map's branch: its rows, the pins of each map (their channels lose the pin id) and
// the picture files that lie in the program folder's map folder. False, with nothing changed,
// when the database refused, or when a map of the branch holds a pin of a device the logged-in
// user is not given (then *refusal, when given, is kMapHoldsOthersPins): whatever dialog asks,
// what he cannot see stays.
bool DeleteMapBranch(int mapId, const QString& programDir, int* refusal = nullptr);
// Deletes the pins of the map (MapID as text, compared without case); their channels lose the pin
// id. False when a statement failed, or, with nothing deleted, when a pin is of a device the user
// is not given (*refusal as above).
bool DeletePinsOfMap(const QString& mapIdText, int* refusal = nullptr);
