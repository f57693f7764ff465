/*
 * Turns the area, device and channel tables into one numbered text of blocks, limited to what the
 * user may see. BuildDeviceListText resolves the user, gathers the assignments unless the user is
 * an administrator, then writes areas, devices and channels in that order through one ListWriter.
 * The writer carries the buffer and node counter across the three steps, so numbering runs on and
 * a text that reaches its limit loses its tail. WriteDevices passes on the ids it accepted, which
 * decide whose channels are written.
 */
#include "servers/DeviceListText.h"

#include "device/DeviceTypes.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanguageCodePage.h"
#include "foundation/TypedName.h"
#include "platform/DbConnection.h"
#include "servers/VtduMgr.h"
#include "users/UserAccounts.h"

#include <algorithm>
#include <map>

namespace {

// Writes whole blocks while they fit; a block that does not fit ends the text.
class ListWriter {
public:
  ListWriter(QByteArray* buffer, int* node, int languageIndex)
      : buffer_(buffer), node_(node), languageIndex_(languageIndex) {}

  bool Full() const { return full_; }
  void Block(const QString& lines) {
    if (full_)
      return;
    // The size is checked after conversion, because the limit counts encoded bytes and the node
    // line is part of the block.
    const QByteArray bytes =
        ToLanguageCodePage(QStringLiteral("<node%1>\r\n").arg(*node_) + lines, languageIndex_);
    // A block that lands exactly on kDeviceListMax still fits. Once one is refused, smaller ones
    // after it are refused too, so the text has no gaps and *node_ keeps the number of the block
    // that was cut.
    if (buffer_->size() + bytes.size() > kDeviceListMax) {
      full_ = true;
      DebugTrace(u"Device list cut at node %d: it would pass its limit\n", *node_);
      return;
    }
    buffer_->append(bytes);
    ++*node_;
  }

private:
  QByteArray* buffer_;
  int* node_;
  int languageIndex_;
  bool full_ = false;
};

QString Line(const char* key, const QString& value) {
  return QString::fromLatin1(key) + '=' + value + QStringLiteral("\r\n");
}
QString Line(const char* key, int value) { return Line(key, QString::number(value)); }
QString Pair(int a, int b) { return QStringLiteral("%1-%2").arg(a).arg(b); }

int Int(const db::Recordset& rs, const char* column) { return VariantToInt(rs.Field(column)); }
QString Text(const db::Recordset& rs, const char* column) {
  return VariantToString(rs.Field(column));
}

// The query's rows, or a closed set after tracing the failure.
db::Recordset Query(db::Connection& db, const QString& sql, const QVariantList& params = {}) {
  db::Error error;
  db::Recordset rs = db.Query(sql, params, &error);
  if (!rs.IsOpen())
    DebugTrace(u"Device list: %s\n", error.message);
  return rs;
}

// With all set, the two lists stay empty and are not consulted.
struct Visibility {
  bool all = false;
  std::vector<AssignmentRow> areas;
  std::vector<AssignmentRow> devices;
};

void WriteAreas(db::Connection& db, const Visibility& v, ListWriter& out) {
  for (db::Recordset rs = Query(db, "SELECT * FROM [AreaMng] order by AreaID asc");
       !rs.IsEOF() && !out.Full(); rs.MoveNext()) {
    const int id = Int(rs, "AreaID");
    if (!v.all && !ContainsAssignedId(v.areas, id))
      continue;
    out.Block(Line("type-id", Pair(DEVTYPE_AREA, id)) +
              Line("parentid", Pair(DEVTYPE_AREA, Int(rs, "ParentAreaID"))) +
              Line("name", Text(rs, "AreaName")));
  }
}

QString TransferLines(int vtduId, const VtduMgr& registry) {
  VtduInfo server;
  // Id 0 or an unregistered server yields an empty string, so the device block then carries no
  // trans_ lines.
  if (vtduId == 0 || registry.GetVtdu(vtduId, server) != 0)
    return {};
  const QString login = QString::fromLatin1(kTransferServerLogin);
  return Line("trans_host", QString::fromUtf8(server.SvrIP)) + Line("trans_use", 0) +
         Line("trans_usr", login) + Line("trans_psw", login) +
         Line("trans_rtsp port", server.svrPort) + Line("trans_http port", 80);
}

std::vector<int> WriteDevices(db::Connection& db, const Visibility& v, const VtduMgr& registry,
                              ListWriter& out) {
  std::vector<int> written;
  for (db::Recordset rs = Query(db, "SELECT * FROM [DevMng]  order by DevID asc");
       !rs.IsEOF() && !out.Full(); rs.MoveNext()) {
    const int id = Int(rs, "DevID");
    if (!v.all && !ContainsAssignedId(v.devices, id))
      continue;
    // The id is recorded before the block is written. If that block is cut, the writer is full and
    // the device's channels are refused as well.
    written.push_back(id);
    out.Block(Line("type-id", Pair(Int(rs, "nType"), id)) +
              Line("parentid", Pair(DEVTYPE_AREA, Int(rs, "AreaID"))) +
              Line("name", Text(rs, "ServerName")) + Line("host", Text(rs, "DevIP")) +
              Line("user", Text(rs, "LoginName")) + Line("psw", Text(rs, "LoginPsw")) +
              Line("rtsp port", Int(rs, "DevPort")) + Line("http port", Int(rs, "HttpPort")) +
              TransferLines(Int(rs, "VtduID"), registry));
  }
  return written;
}

// The channels of every device come from one query, in device and channel order, and are written
// device by device in the order the devices were.
void WriteChannels(db::Connection& db, const std::vector<int>& devices, ListWriter& out) {
  std::map<int, std::vector<QString>> blocks;
  // An empty entry is made for each listed device, so the find below tells listed devices from
  // others and channels of unlisted ones are dropped.
  for (const int devId : devices)
    blocks[devId];
  for (db::Recordset rs = Query(db, "SELECT * FROM [ChannelMng] order by DevID asc, ChannelID asc");
       !rs.IsEOF(); rs.MoveNext()) {
    const auto it = blocks.find(Int(rs, "DevID"));
    if (it != blocks.end())
      it->second.push_back(Line("type-id", Pair(DEVTYPE_CHANNEL, Int(rs, "ChannelID"))) +
                           Line("parentid", Pair(DEVTYPE_FOUND, it->first)) +
                           Line("name", Text(rs, "ChName")) + Line("channel", Int(rs, "ChNo")) +
                           Line("StreamType", Int(rs, "StreamType")));
  }
  for (const int devId : devices)
    for (const QString& block : blocks[devId])
      out.Block(block);
}

} // namespace

// Names are compared in code through SameName while walking the rows in UserID order, so the
// lowest matching UserID wins. When no row matches, the result is -1 and both outputs are left
// untouched.
int GetUserIdAndLevel(db::Connection& db, const QString& userName, int* userId, int* level) {
  for (db::Recordset rs = Query(db, "SELECT * FROM [UserList] order by UserID asc", {});
       !rs.IsEOF(); rs.MoveNext())
    if (SameName(Text(rs, "UserName"), userName)) {
      *userId = Int(rs, "UserID");
      *level = Int(rs, "UserLevel");
      return 0;
    }
  return -1;
}

void LoadAssignedAreasAndDevices(db::Connection& db, int userId, std::vector<AssignmentRow>* areas,
                                 std::vector<AssignmentRow>* devices) {
  for (db::Recordset rs = Query(db, "SELECT * FROM [DeviceAssignInfo] where UserID=? ", {userId});
       !rs.IsEOF(); rs.MoveNext()) {
    const AssignmentRow row{Int(rs, "DevType"), Int(rs, "DevID"), Int(rs, "ParentID")};
    // Areas and devices are split here because ContainsAssignedId compares DevID alone: area 5 and
    // device 5 would be confused in one list. Rows of other types are dropped.
    if (row.DevType == DEVTYPE_AREA)
      areas->push_back(row);
    else if (IsAssignedDeviceType(row.DevType))
      devices->push_back(row);
  }
}

bool ContainsAssignedId(const std::vector<AssignmentRow>& rows, int id) {
  return std::any_of(rows.begin(), rows.end(),
                     [id](const AssignmentRow& r) { return r.DevID == id; });
}

void BuildDeviceListText(db::Connection& db, QByteArray* buffer, int* node, const QString& userName,
                         int languageIndex, const VtduMgr& registry) {
  int userId = 0;
  int level = 0;
  if (GetUserIdAndLevel(db, userName, &userId, &level) != 0)
    return;
  Visibility v;
  v.all = level == kAdministratorLevel;
  if (!v.all) {
    LoadAssignedAreasAndDevices(db, userId, &v.areas, &v.devices);
    // Without an assigned area the user gets no text, even if devices were assigned.
    if (v.areas.empty())
      return;
  }
  ListWriter out(buffer, node, languageIndex);
  // Starting from node 1, two areas and three devices take nodes 1 to 5 and the first channel gets
  // 6.
  WriteAreas(db, v, out);
  const std::vector<int> devices = WriteDevices(db, v, registry, out);
  WriteChannels(db, devices, out);
}
