/*
 * Reads and changes the group and member rows through bound statements. The readers append to the
 * caller's vector and return false only when the query did not open. The writers that touch
 * several rows or tables put their steps in one InTransaction lambda, which returns false at the
 * first step that fails. Adding or removing members also carries the group's Circle flag along, so
 * that it follows whether the user has rows left.
 */
#include "liveview/GroupRows.h"

#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"

namespace {

bool SetGroupCircle(int id, int circle) {
  return ExecuteSql("update GroupInfo set  Circle=? where ID=?", {circle, id});
}

} // namespace

// Appends without clearing out, so a caller that wants exactly the stored groups passes an empty
// vector.
bool ReadGroupRows(std::vector<GROUP_ROW>& out) {
  db::Recordset rows = OpenRecordset("SELECT * FROM [GroupInfo] order by ID asc");
  if (!rows.IsOpen())
    return false;
  for (; !rows.IsEOF(); rows.MoveNext())
    out.push_back({VariantToInt(rows.Field("ID")), VariantToString(rows.Field("GroupName")),
                   VariantToInt(rows.Field("layout")), VariantToInt(rows.Field("Circle")),
                   VariantToInt(rows.Field("Delay"))});
  return true;
}

// The cut falls on the joined text, so a long device name eats into the channel part: 120
// characters of device name leave room for '_' and 6 more.
QString GroupChannelLabel(const QString& deviceName, const QString& channelName) {
  return GroupText(deviceName + "_" + channelName);
}

bool ReadGroupChannels(int groupId, int userId, std::vector<GROUP_CHANNEL>& out) {
  db::Recordset rows =
      OpenRecordset("SELECT * FROM [GroupCHMng] where GroupID =?  and UserID = ? order by "
                    "GroupSeq asc",
                    {groupId, userId});
  if (!rows.IsOpen())
    return false;
  for (; !rows.IsEOF(); rows.MoveNext()) {
    GROUP_CHANNEL channel;
    channel.GroupSeq = VariantToInt(rows.Field("GroupSeq"));
    channel.ChannelID = VariantToInt(rows.Field("ChannelID"));
    // The check stands before the name lookups, so a hidden member costs none of them.
    if (!IsChannelIdShownToUser(UINT(channel.ChannelID)))
      continue; // a channel no longer given to the user stays in his group, unseen
    channel.GroupID = VariantToInt(rows.Field("GroupID"));
    channel.DevID = VariantToInt(rows.Field("DevID"));
    const QString chName =
        GetFieldTextByKey("ChannelMng", "ChName", "ChannelID", channel.ChannelID);
    const QString server = GetFieldTextByKey("DevMng", "ServerName", "DevID", channel.DevID);
    if (server.isEmpty())
      continue; // the device was deleted
    channel.name = GroupChannelLabel(server, GetLanText(10064) + chName);
    out.push_back(channel);
  }
  return true;
}

bool ResetGroupCircle(int id) {
  return ExecuteSql("update  [GroupInfo] set Circle = '0' where ID=?", {id});
}

// A negative result of ExecuteInsert is a failure; the && then skips the flag, and the lambda's
// false reports the whole change as failed.
bool InsertGroupChannel(const GROUP_CHANNEL& channel, int userId) {
  return InTransaction([&] {
    return ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq, UserID) "
                         "values(?,?,?,?,?)",
                         {channel.ChannelID, channel.DevID, channel.GroupID, channel.GroupSeq,
                          userId}) >= 0 &&
           SetGroupCircle(channel.GroupID, 1);
  });
}

bool DeleteGroupChannel(int groupId, int channelId, int userId) {
  return InTransaction([&] {
    if (!ExecuteSql("DELETE  FROM [GroupCHMng] where GroupID = ? and ChannelID = ? and UserID=?",
                    {groupId, channelId, userId}))
      return false;
    // ok tells a failed count from a count of zero, which would otherwise turn the flag off. With
    // two members, deleting one leaves left at 1 and the flag alone; deleting the other gives 0
    // and clears it.
    bool ok = false;
    const int left = QueryRecordCount("SELECT * FROM [GroupCHMng] where GroupID = ? and UserID=?",
                                      {groupId, userId}, &ok);
    return ok && (left != 0 || SetGroupCircle(groupId, 0));
  });
}

bool ClearGroupRows(int groupId, int userId) {
  return InTransaction([&] {
    // The IDs are gathered first and deleted afterwards: the inner block ends the recordset's
    // life, so no read is open on the table while its rows are removed.
    std::vector<int> given;
    int kept = 0;
    {
      db::Recordset rows = OpenRecordset(
          "SELECT ChannelID FROM [GroupCHMng] where GroupID = ? and UserID=?", {groupId, userId});
      if (!rows.IsOpen())
        return false;
      for (; !rows.IsEOF(); rows.MoveNext()) {
        const int channelId = VariantToInt(rows.Field("ChannelID"));
        if (IsChannelIdShownToUser(UINT(channelId)))
          given.push_back(channelId);
        else
          ++kept; // not given to him any more: his row stays, unseen
      }
    }
    for (int channelId : given)
      if (!ExecuteSql("DELETE  FROM [GroupCHMng] where GroupID = ? and ChannelID = ? and UserID=?",
                      {groupId, channelId, userId}))
        return false;
    // One kept row is enough to leave the flag alone. A group that had no rows to begin with gets
    // its flag cleared too.
    return kept > 0 || SetGroupCircle(groupId, 0);
  });
}

bool CloseGroupSeqGaps(int userId) {
  return InTransaction([userId] {
    // Only rows whose position changes are noted, and they are written once the recordset is gone.
    // Positions 0, 2, 5 give two moves, 2 to 1 and 5 to 2. Equal positions are told apart by the
    // row ID in the sort order, so 0, 0 becomes 0, 1.
    std::vector<std::pair<int, int>> moves; // row ID, its position
    {
      db::Recordset rows = OpenRecordset(
          "SELECT * FROM [GroupCHMng] where UserID = ? order by GroupID asc, GroupSeq asc, ID asc",
          {userId});
      if (!rows.IsOpen())
        return false;
      // next is 0 only before the first row, as each row ends by raising it; the test on it below
      // thus starts the first group whatever its ID is.
      int group = 0, next = 0;
      for (; !rows.IsEOF(); rows.MoveNext()) {
        const int rowGroup = VariantToInt(rows.Field("GroupID"));
        if (next == 0 || rowGroup != group) {
          group = rowGroup;
          next = 0;
        }
        if (VariantToInt(rows.Field("GroupSeq")) != next)
          moves.emplace_back(VariantToInt(rows.Field("ID")), next);
        ++next;
      }
    }
    for (const auto& [id, seq] : moves)
      if (!ExecuteSql("update GroupCHMng set GroupSeq=? where ID = ?", {seq, id}))
        return false;
    return true;
  });
}

bool UpdateGroupRow(int id, const QString& name, int delay, int layout, int circle) {
  return ExecuteSql("update GroupInfo set  GroupName=?, Delay=?,Layout=?, Circle=? where ID=?",
                    {name, delay, layout, circle, id});
}

// Only upper's position is read, so the two must be neighbours with upper first: upper at 3 and
// lower at 4 end as 4 and 3. If upper has no row, false is returned before anything is written.
bool SwapGroupSeq(int groupId, int upperChannelId, int lowerChannelId, int userId) {
  return InTransaction([&] {
    db::Recordset rows = OpenRecordset(
        "SELECT * FROM [GroupCHMng] where ChannelID =? and GroupID = ? and UserID = ?",
        {upperChannelId, groupId, userId});
    if (!rows.IsOpen() || rows.IsEOF())
      return false;
    const int seq = VariantToInt(rows.Field("GroupSeq"));
    const QString set =
        "update GroupCHMng set GroupSeq=? where ChannelID = ? and GroupID = ? and UserID = ?";
    return ExecuteSql(set, {seq + 1, upperChannelId, groupId, userId}) &&
           ExecuteSql(set, {seq, lowerChannelId, groupId, userId});
  });
}
