#include "shell/DemoDevices.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"

int AddDemoDevices() {
  if (GetRecordCount(QStringLiteral("SELECT * FROM [DevMng]")) != 0)
    return 0;
  // The devices stand under the first top area, which the device tree names itself when it is
  // missing.
  qint64 area = 0;
  db::Recordset rs = OpenRecordset(
      QStringLiteral("SELECT * FROM [AreaMng] where ParentAreaID=0 order by AreaID asc"));
  if (!rs.IsEOF())
    area = VariantToInt(rs.Field(QStringLiteral("AreaID")));
  else
    area = ExecuteInsert(QStringLiteral("insert into AreaMng(AreaName,ParentAreaID) values(?,?)"),
                         {GetLanText(10299), 0});
  if (area <= 0)
    return 0;
  int added = 0;
  for (const DemoDevice& device : kDemoDevices) {
    const qint64 id = ExecuteInsert(
        QStringLiteral("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                       "ChannelNum,LoginName,LoginPsw,RingTime) values(?,?,?,?,?,?,?,?,?,?)"),
        {area, QString::fromLatin1(device.name), QString::fromLatin1(device.address), kDemoDataPort,
         80, kDemoDeviceType, 1, QStringLiteral("qorte"), QStringLiteral("qorte"), 30});
    if (id <= 0)
      continue;
    ExecuteInsert(
        QStringLiteral("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)"),
        {id, 1, QString::fromLatin1(device.name) + QStringLiteral(" 1"), 0});
    ++added;
  }
  return added;
}
