#pragma once
// The device list of the HTTP service: the areas, devices and channels a user may see, as
// numbered "<node%d>" blocks of key=value lines, from one query of each table. Runs on the
// service's worker threads, each with a database connection of its own; a database error is
// traced and ends only the step it hit.
//
// Texts are written in the code page of the interface language. The text stops at a block
// boundary before it would grow past kDeviceListMax bytes.

#include "users/UserStore.h"

#include <QByteArray>
#include <QString>

#include <vector>

class VtduMgr;
namespace db {
class Connection;
}

inline constexpr qsizetype kDeviceListMax = 16 * 1024 * 1024;
// The login that the web client uses at a transfer server.
inline constexpr char kTransferServerLogin[] = "qorte";

// -1 when no row has the name (compared by SameName (foundation/TypedName.h)) or the query failed;
// otherwise 0 with the first such row's id and level.
int GetUserIdAndLevel(db::Connection& db, const QString& userName, int* userId, int* level);
// The user's area rows and device rows; other rows are dropped.
void LoadAssignedAreasAndDevices(db::Connection& db, int userId, std::vector<AssignmentRow>* areas,
                                 std::vector<AssignmentRow>* devices);
bool ContainsAssignedId(const std::vector<AssignmentRow>& rows, int id);

// Appends the user's text to buffer and advances node by the number of blocks written.
void BuildDeviceListText(db::Connection& db, QByteArray* buffer, int* node, const QString& userName,
                         int languageIndex, const VtduMgr& registry);
