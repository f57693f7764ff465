#pragma once
// The rows of the view groups: GroupInfo (the groups, shared by all users; the program only
// updates them) and GroupCHMng (the members, per user). Every value is bound; a change that writes
// several rows runs in one transaction, so a failure (reported to the database error sink) leaves
// the rows as they were and the caller leaves its store and trees alone.

#include "liveview/GroupInfo.h"

#include <vector>

struct GROUP_ROW {
  int ID = 0;
  QString GroupName;
  int Layout = 0;
  int Circle = 0;
  int Delay = 0;
};

// Every GroupInfo row by ascending ID; false when the query failed (the rows read stay).
bool ReadGroupRows(std::vector<GROUP_ROW>& out);
// The user's members of the group by GroupSeq, each labelled "device_Channel name"; members whose
// device is gone are left out.
bool ReadGroupChannels(int groupId, int userId, std::vector<GROUP_CHANNEL>& out);
// The label of a member: the device name, '_' and the channel's name (text 10064 and ChName).
QString GroupChannelLabel(const QString& deviceName, const QString& channelName);
// The cycle flag of a group that does not cycle.
bool ResetGroupCircle(int id);
// A new member, and the group's cycle flag set.
bool InsertGroupChannel(const GROUP_CHANNEL& channel, int userId);
// Removes a member; the cycle flag goes off when the group has no member left.
bool DeleteGroupChannel(int groupId, int channelId, int userId);
// Removes every member of the user that he is given, and the cycle flag when none is left; the
// members of channels he is no longer given stay.
bool ClearGroupRows(int groupId, int userId);
// The user's members of every group stand at positions 0, 1, 2... in their order: a deleted
// device leaves no empty preview window behind it. The other users' rows are theirs and stay as
// they were.
bool CloseGroupSeqGaps(int userId);
bool UpdateGroupRow(int id, const QString& name, int delay, int layout, int circle);
// Gives the member `upper` the position that `lower`'s predecessor `upper` had plus one and
// `lower` that position: lower moves above upper.
bool SwapGroupSeq(int groupId, int upperChannelId, int lowerChannelId, int userId);
