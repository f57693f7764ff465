/*
 * Turns command-line text into the place of the first simulated device and fills an empty device
 * table with the demonstration devices. The places of the others are derived from the first by
 * counting addresses upwards, all on one port. Rows go in from parent to child: an area, then a
 * device that carries the area's key, then a channel that carries the device's key.
 */
#include "shell/DemoDevices.h"

#include "devadmin/DeviceIdentityCheck.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"

#include <QHostAddress>

SimulatorPlace DefaultDemoPlace() { return {QStringLiteral("127.0.0.2"), 8200}; }

std::optional<SimulatorPlace> ParseSimulatorPlace(const QString& text) {
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon <= 0)
    return std::nullopt;
  bool ok = false;
  const int port = text.mid(colon + 1).toInt(&ok);
  QHostAddress address;
  if (!ok || port < 1 || port > 65535 || !address.setAddress(text.left(colon)) ||
      address.protocol() != QAbstractSocket::IPv4Protocol)
    return std::nullopt;
  return SimulatorPlace{address.toString(), port};
}

std::optional<SimulatorPlace> SimulatorPlaceArgument(const QStringList& arguments,
                                                     const QString& option) {
  // The last occurrence wins when the option is repeated. If nothing follows it, value() yields an
  // empty string, which the parser turns down.
  const qsizetype at = arguments.lastIndexOf(option);
  return at < 0 ? std::nullopt : ParseSimulatorPlace(arguments.value(at + 1));
}

QString DemoAddress(const SimulatorPlace& first, int index) {
  return QHostAddress(QHostAddress(first.address).toIPv4Address() + quint32(index)).toString();
}

int AddDemoDevices(const SimulatorPlace& first) {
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
  for (int i = 0; i < int(std::size(kDemoDeviceNames)); ++i) {
    const QString name = QString::fromLatin1(kDemoDeviceNames[i]);
    // Like every addition: a name or a camera another device holds is not stored twice.
    if (const IDENTITY_VERDICT taken =
            CheckDeviceIdentity({0, name, kDemoDeviceType, DemoAddress(first, i), first.port})) {
      DebugTrace(u"Demo device %s not added: %s\n", name, IdentityRefusalText(taken));
      continue;
    }
    const qint64 id = ExecuteInsert(
        QStringLiteral("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                       "ChannelNum,LoginName,LoginPsw,RingTime) values(?,?,?,?,?,?,?,?,?,?)"),
        {area, name, DemoAddress(first, i), first.port, 80, kDemoDeviceType, 1,
         QStringLiteral("qorte"), QStringLiteral("qorte"), 30});
    // The channel row needs this key as its DevID, so a failed device insert skips the channel and
    // is not counted.
    if (id <= 0)
      continue;
    ExecuteInsert(
        QStringLiteral("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)"),
        {id, 1, name + QStringLiteral(" 1"), 0});
    ++added;
  }
  return added;
}
