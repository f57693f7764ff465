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

// Deletes the map's branch: its rows, the pins of each map (their channels lose the pin id) and
// the picture files that lie in the program folder's map folder. False, with nothing changed,
// when the database refused.
bool DeleteMapBranch(int mapId, const QString& programDir);
// Deletes the pins of the map (MapID as text, compared without case); their channels lose the pin
// id. False when a statement failed.
bool DeletePinsOfMap(const QString& mapIdText);
