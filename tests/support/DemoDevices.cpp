/*
 * Writes an area, a map with its picture, and a device, channel and pin row for each requested
 * device into the database. The id each insert returns feeds the later ones: the area goes into
 * the device, the device into its channel, and both device and channel into the pin. The user is
 * looked up last and, if asked for, assigned the area and the first device.
 */
#include "support/DemoDevices.h"

#include "device/DeviceTypes.h"

#include <QColor>
#include <QDir>
#include <QImage>

// Stops at the first failure and does not take back rows already written. Ids are appended to
// seed->devices, which is not cleared first.
bool SeedDemoDevices(db::Connection& db, const TempHome& home, int type,
                     const std::vector<DEMO_DEVICE>& devices, const QString& user, bool given,
                     DEMO_SEED* seed) {
  qint64 area = 0, map = 0;
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(QColor(220, 220, 210));
  const QString path = home.path("MAP/floor.png");
  // The folder has to come first, since QImage::save does not create it.
  if (!QDir().mkpath(home.path("MAP")) || !picture.save(path) ||
      !db.Insert("insert into AreaMng(AreaName,ParentAreaID) values('Site',0)", {}, &area) ||
      !db.Insert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
                 {"Floor", -1, path, "TRUE"}, &map))
    return false;
  for (size_t i = 0; i < devices.size(); ++i) {
    const DEMO_DEVICE& d = devices[i];
    qint64 dev = 0, channel = 0;
    // Pins stand in a row at Y 100, with X 50, 150, 250 for the first three devices.
    if (!db.Insert(
            "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
            "LoginName,LoginPsw,IsDefence,ScheduleID,VtduID) values(?,?,?,?,?,?,?,?,?,1,0,0)",
            {area, d.name, d.address, d.port, 80, type, 1, "qorte", "qorte"}, &dev) ||
        !db.Insert("insert into ChannelMng(DevID,ChNo,ChName,StreamType,RecScheduleID,"
                   "TriggerID_md) values(?,1,'Door',?,1,1)",
                   {dev, d.streamType}, &channel) ||
        !db.Execute("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,IcoIndex,"
                    "TextRgb) values(?,?,?,?,?,?,'0','#00ff00')",
                    {QString::number(map), 50 + 100 * int(i), 100, QString::number(channel),
                     QString::number(dev), d.name + " pin"}))
      return false;
    // Reached only once all three rows are stored.
    seed->devices.push_back(int(dev));
  }
  db::Recordset rs = db.Query("select UserID from UserList where UserName = ?", {user});
  seed->user = rs.IsEOF() ? 0 : rs.Field("UserID").toInt();
  if (seed->user <= 0)
    return false;
  return !given || seed->devices.empty() ||
         (db.Execute("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,0)",
                     {seed->user, DEVTYPE_AREA, area}) &&
          db.Execute("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,?)",
                     {seed->user, type, seed->devices.front(), area}));
}
