/*
 * Turns a NEW_DEVICE into database rows and then into live objects. WriteNewDeviceRows checks the
 * channel count and the identity and writes all rows in one transaction; AddNewDevice then builds
 * the device object from the DevID that the insert returned and adds its channels and tree nodes.
 * The channel objects come from rows read back, because their ChannelID values are not known
 * before. Object creation comes after the transaction, so a failure there does not undo the rows.
 */
#include "devadmin/DeviceAddition.h"

#include "device/DeviceCache.h"
#include "device/DeviceIdentity.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/DeviceInsertion.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"
#include "widgets/MyMessageBox.h"

namespace {

constexpr int kGuidMax = 127;
constexpr int kChannelKind = 2001;

// Numbers start at 1 and names are padded to two digits, so three channels give 1 "01", 2 "02" and
// 3 "03". Zero channels write nothing and succeed; the first failed insert stops the loop and
// makes the whole transaction fail.
bool InsertChannelRows(int devId, int channels) {
  for (int i = 1; i <= channels; ++i)
    if (ExecuteInsert(QStringLiteral("insert into ChannelMng(DevID,ChNo,ChName,ChType,ProtocolType,"
                                     "StreamType) values(?,?,?,?,?,?)"),
                      {devId, i, QString::asprintf("%02d", i), kChannelKind, 1, 0}) < 0)
      return false;
  return true;
}

bool InsertAssignRows(const NEW_DEVICE& device, int devId) {
  std::vector<int> users;
  // The user ids are collected first, so the recordset has gone out of scope before the inserts
  // start. With no users nothing is written and the result is true.
  for (db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [UserList]")); !rs.IsEOF();
       rs.MoveNext())
    users.push_back(VariantToInt(rs.Field(QStringLiteral("UserID"))));
  for (int user : users)
    if (ExecuteInsert(QStringLiteral("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) "
                                     "values(?,?,?,?)"),
                      {user, device.type, devId, device.areaId}) < 0)
      return false;
  return true;
}

void AddChannels(CIDevice* object, int devId, const ADD_TARGET& target, HTREEITEM configNode) {
  struct ROW {
    int id, number, stream, protocol;
    QString name;
  };
  // All rows are read before the first object is made, so no recordset is open while
  // InsertAvChannel and the tree insertion run.
  std::vector<ROW> rows;
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT * FROM [ChannelMng] where DevID = ? order by ChannelID asc"),
           {devId});
       !rs.IsEOF(); rs.MoveNext())
    rows.push_back({VariantToInt(rs.Field(QStringLiteral("ChannelID"))),
                    VariantToInt(rs.Field(QStringLiteral("ChNo"))),
                    VariantToInt(rs.Field(QStringLiteral("StreamType"))),
                    VariantToInt(rs.Field(QStringLiteral("ProtocolType"))),
                    VariantToString(rs.Field(QStringLiteral("ChName")))});
  for (const ROW& row : rows) {
    const _tagDEV_DATA record = NewChannelRecord(devId, row.id, row.number, row.name, row.stream,
                                                 row.protocol, object->GetGroupID());
    CIDevice* channel = InsertAvChannel(&record, object);
    // A channel that gets no object is passed over and the loop goes on. Without a configNode the
    // channels stay out of the device-management tree, as their device did.
    if (channel && target.configTree && configNode)
      InsertDeviceNode(channel, target.configTree, configNode);
  }
}

} // namespace

_tagDEV_DATA NewDeviceRecord(const NEW_DEVICE& device, int devId) {
  _tagDEV_DATA record;
  record.DevType = device.type;
  record.DevID = UINT(devId);
  // A device lies directly in its area, so both parent fields hold the area's id; for a channel
  // the two differ.
  record.ParentID = record.ParentRegionID = UINT(device.areaId);
  record.DeviceName = device.name;
  record.HostName = device.host;
  record.HostNameType = device.hostKind;
  record.RTSPPort = device.port;
  record.HTTPPort = device.httpPort;
  record.UserName = device.user;
  record.Password = device.password;
  record.ChannelCount = device.channels;
  record.DevModel = device.devModel;
  record.VtduID = 0;
  record.Mac = device.mac;
  record.P2PID = device.p2pId;
  record.DeviceGuid = DeviceGuidText(device.type, UINT(devId)).left(kGuidMax);
  record.GlobalID = NextGlobalID();
  return record;
}

_tagDEV_DATA NewChannelRecord(int devId, int channelId, int number, const QString& name,
                              int streamType, int protocolType, UINT groupId) {
  _tagDEV_DATA record;
  // In a channel's record DevID holds the ChannelID and ParentID the device's DevID: channel row
  // 57 of device 12 gives DevID 57 and ParentID 12.
  record.ParentID = UINT(devId);
  record.DevID = UINT(channelId);
  record.ParentRegionID = groupId;
  record.DeviceName = name;
  record.ChannelNumber = UINT(number);
  record.StreamType = streamType;
  record.ProtocolType = protocolType;
  record.DeviceGuid = ChannelGuidText(UINT(devId), UINT(channelId)).left(kGuidMax);
  record.GlobalID = NextGlobalID();
  return record;
}

// The leading 0 is the DevID, which does not exist before the insert.
DEVICE_IDENTITY IdentityOfNewDevice(const NEW_DEVICE& device) {
  return {0, device.name, device.type, device.host, device.port};
}

AddResult WriteNewDeviceRows(const NEW_DEVICE& device, int* devId, IDENTITY_VERDICT* verdict) {
  // Zero channels are allowed. The check comes before the identity check, which may need the
  // network, and before any write.
  if (device.channels < 0 || device.channels > kMaxDeviceChannels)
    return AddResult::BadChannelCount;
  // Only the user-interface thread adds devices: nothing is stored between this and the insert.
  if (const IDENTITY_VERDICT taken = CheckDeviceIdentity(IdentityOfNewDevice(device))) {
    if (verdict)
      *verdict = taken;
    return AddResult::IdentityTaken;
  }
  // Failure is the starting value, so a step that returns false needs no reason of its own. Only
  // the channel limit sets another one, and only the last step sets Added.
  AddResult result = AddResult::DatabaseFailed;
  int id = -1;
  InTransaction([&] {
    bool ok = false;
    const int stored = GetTableRowCount(QStringLiteral("ChannelMng"), &ok);
    if (!ok)
      return false;
    // The limit covers the channels of all devices together: with 190 stored, 10 more reach 200
    // and are accepted, while 11 are refused.
    if (stored + device.channels > kMaxStoredChannels) {
      result = AddResult::TooManyChannels;
      return false;
    }
    id = int(ExecuteInsert(
        QStringLiteral("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                       "ChannelNum,DevModel,LoginName,LoginPsw,Desired,IsDefence,ScheduleID,"
                       "VtduID,Mac) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {device.areaId, device.name, device.host, QString::number(device.port),
         QString::number(device.httpPort), QString::number(device.type),
         QString::number(device.channels), QString::number(device.devModel), device.user,
         device.password, QStringLiteral("1"), 0, 0, 0, device.mac}));
    // The channel and assignment rows need the new DevID, so they follow the device row. If either
    // set fails, the callback returns false and the device row is given up too.
    if (id <= 0 || !InsertChannelRows(id, device.channels) || !InsertAssignRows(device, id))
      return false;
    result = AddResult::Added;
    return true;
  });
  // *devId is written only on success and keeps the caller's value otherwise.
  if (result == AddResult::Added && devId)
    *devId = id;
  return result;
}

CIDevice* AddNewDevice(const NEW_DEVICE& device, const ADD_TARGET& target, AddResult* result,
                       IDENTITY_VERDICT* verdict) {
  int devId = 0;
  AddResult outcome = WriteNewDeviceRows(device, &devId, verdict);
  CIDevice* object = nullptr;
  if (outcome == AddResult::Added) {
    const _tagDEV_DATA record = NewDeviceRecord(device, devId);
    object = InsertDev(&record, device.type, target.mainArea);
    if (!object)
      outcome = AddResult::NoObject; // a type without a class (4) keeps only its rows
  }
  if (result)
    *result = outcome;
  if (!object)
    return nullptr;
  // Both the tree and its area node are needed; if one is missing, the device appears only in the
  // main tree.
  HTREEITEM configNode = target.configTree && target.configArea
                             ? InsertDeviceNode(object, target.configTree, target.configArea)
                             : nullptr;
  AddChannels(object, devId, target, configNode);
  return object;
}

QString AddRefusalText(AddResult result, int channels, const IDENTITY_VERDICT& verdict) {
  switch (result) {
  case AddResult::IdentityTaken: return IdentityRefusalText(verdict);
  case AddResult::TooManyChannels: return FormatText(GetLanText(11038), channels);
  case AddResult::BadChannelCount: return GetLanText(10061);
  case AddResult::NoObject: return GetLanText(13707);
  case AddResult::DatabaseFailed: return GetLanText(13706);
  case AddResult::Added: return {};
  }
  return {};
}

// NoObject and DatabaseFailed show nothing here, although AddRefusalText has a text for each, so a
// caller that has to report them can use that one.
void ShowAddRefusal(AddResult result, int channels, const IDENTITY_VERDICT& verdict) {
  switch (result) {
  case AddResult::IdentityTaken: ShowIdentityRefusal(verdict); return;
  case AddResult::TooManyChannels:
    MyMessageBox::Show(FormatText(GetLanText(11038), channels), GetLanText(10292), 0);
    return;
  case AddResult::BadChannelCount:
    MyMessageBox::Show(GetLanText(10061), GetLanText(10060), 0);
    return;
  case AddResult::NoObject:
  case AddResult::DatabaseFailed: // the database's own message has been shown
  case AddResult::Added: return;
  }
}
