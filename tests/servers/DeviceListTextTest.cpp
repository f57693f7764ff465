// The device list as the web client reads it from the real service: the blocks, their order and
// numbering, the transfer-server lines, what an ordinary user sees, and the character set.
#include "HttpFixture.h"

#include "servers/DeviceListCache.h"

#include <QRegularExpression>

namespace {

// Fills the database through small insert helpers and fetches the list over HTTP. The helpers
// return the new row ids, which the tests put into the expected blocks, so no id is written out by
// hand.
class DeviceListTest : public HttpFixture {
protected:
  int Area(const QString& name, int parent = 0) {
    return int(
        ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)", {name, parent}));
  }
  // The port is a QVariant so that a test can store text in the column as well as a number. The
  // fixed address, login and HTTP port are the ones DeviceBlock expects.
  int Device(int area, const QString& name, const QVariant& port, int type = 64, int vtdu = 0) {
    return int(ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                             "LoginName,LoginPsw,VtduID) values(?,?,?,?,?,?,?,?,?)",
                             {area, name, "127.0.0.5", port, 80, type, "cam", "cam-pw", vtdu}));
  }
  int Channel(int dev, int number, const QString& name) {
    return int(ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                             {dev, number, name, 1}));
  }
  // The type is the number that also stands before the dash in type-id: 32 for an area, 64 for a
  // device of that type. A failed assertion leaves only this helper, not the calling test.
  void Assign(int user, int type, int id) {
    ASSERT_TRUE(ExecuteSql("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) "
                           "values(?,?,?,0)",
                           {user, type, id}));
  }

  // The body of the device-list reply for the user, asked with the credentials; the header is
  // checked on the way.
  QByteArray List(const QByteArray& user, const QByteArray& login = "admin",
                  const QByteArray& password = "admin-pw") {
    const QByteArray reply =
        Get("/vb.htm?cmd=get&device=all&username=" + user, BasicHeader(login, password));
    // The blank line is kept in the head, so the body starts at end + 4. Without a blank line end
    // is -1, the head is just three bytes and the match below fails.
    const qsizetype end = reply.indexOf("\r\n\r\n");
    const QByteArray head = reply.left(end + 4);
    const QByteArray body = reply.mid(end + 4);
    // Anchored at both ends, so an extra, missing or reordered header line fails the test, as does
    // a single space after "Connection:".
    static const QRegularExpression shape(
        "^HTTP/1\\.1 200 OK\r\nDate: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} "
        "\\d\\d:\\d\\d:\\d\\d "
        "GMT\r\nContent-Type: text/plain\r\nContent-Length: (\\d+)\r\nConnection:  close\r\n\r\n$");
    const QRegularExpressionMatch m = shape.match(QString::fromLatin1(head));
    EXPECT_TRUE(m.hasMatch()) << head.toStdString();
    // Both sides count bytes, not characters. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_EQ(m.captured(1).toLongLong(), body.size());
    return body;
  }
};

// The node number is the block's place in the whole list, while id is the database row; a
// top-level area has parent 0.
QByteArray AreaBlock(int node, int id, int parent, const QByteArray& name) {
  return "<node" + QByteArray::number(node) + ">\r\ntype-id=32-" + QByteArray::number(id) +
         "\r\nparentid=32-" + QByteArray::number(parent) + "\r\nname=" + name + "\r\n";
}
QByteArray DeviceBlock(int node, int type, int id, int area, const QByteArray& name, int port) {
  return "<node" + QByteArray::number(node) + ">\r\ntype-id=" + QByteArray::number(type) + "-" +
         QByteArray::number(id) + "\r\nparentid=32-" + QByteArray::number(area) +
         "\r\nname=" + name +
         "\r\nhost=127.0.0.5\r\nuser=cam\r\npsw=cam-pw\r\nrtsp port=" + QByteArray::number(port) +
         "\r\nhttp port=80\r\n";
}
// The parent is written with the prefix 4 whatever the device's own type is: channels of a type 16
// and of a type 64 device both get it.
QByteArray ChannelBlock(int node, int id, int dev, int number, const QByteArray& name) {
  return "<node" + QByteArray::number(node) + ">\r\ntype-id=2-" + QByteArray::number(id) +
         "\r\nparentid=4-" + QByteArray::number(dev) + "\r\nname=" + name +
         "\r\nchannel=" + QByteArray::number(number) + "\r\nStreamType=1\r\n";
}

TEST_F(DeviceListTest, AnAdministratorSeesEveryBlockInItsOrder) {
  const int hall = Area("Hall");
  const int yard = Area("Yard", hall);
  // The port is text with a tail: "8200abc" must come out as 8200.
  const int dvr = Device(yard, "Gate DVR", "8200abc", 16);
  const int cam = Device(hall, "Door", 8201, 64);
  // This channel is inserted first but expected last. Channels follow the order of their devices,
  // not of their own rows, and the node numbers run on from areas through devices to channels, 1
  // to 7.
  const int c1 = Channel(cam, 1, "Door 1");
  const int c2 = Channel(dvr, 1, "Gate 1");
  const int c3 = Channel(dvr, 2, "Gate 2");
  ASSERT_TRUE(Start());
  EXPECT_EQ(List("admin"), AreaBlock(1, hall, 0, "Hall") + AreaBlock(2, yard, hall, "Yard") +
                               DeviceBlock(3, 16, dvr, yard, "Gate DVR", 8200) +
                               DeviceBlock(4, 64, cam, hall, "Door", 8201) +
                               ChannelBlock(5, c2, dvr, 1, "Gate 1") +
                               ChannelBlock(6, c3, dvr, 2, "Gate 2") +
                               ChannelBlock(7, c1, cam, 1, "Door 1"));
  EXPECT_EQ(List("ADMIN"), List("admin")) << "the name is looked up as the column compares";
}

TEST_F(DeviceListTest, ARegisteredTransferServerAddsItsLines) {
  const int hall = Area("Hall");
  VtduInfo server;
  server.SvrID = 5;
  server.SvrIP = "127.0.0.9";
  server.svrPort = 9000;
  server.svrWebPort = 8088;
  registry.AddVtdu(server);
  // Server 5 is registered above and server 6 is not, so only the first device gets transfer
  // lines.
  const int routed = Device(hall, "Routed", 8200, 64, 5);
  const int unknown = Device(hall, "Unknown", 8200, 64, 6);
  ASSERT_TRUE(Start());
  // The transfer lines belong to the block before them and take no node number, so the second
  // device is still node 3.
  EXPECT_EQ(List("admin"),
            AreaBlock(1, hall, 0, "Hall") + DeviceBlock(2, 64, routed, hall, "Routed", 8200) +
                "trans_host=127.0.0.9\r\ntrans_use=0\r\ntrans_usr=qorte\r\ntrans_psw=qorte\r\n"
                "trans_rtsp port=9000\r\ntrans_http port=80\r\n" +
                DeviceBlock(3, 64, unknown, hall, "Unknown", 8200));
}

TEST_F(DeviceListTest, AnOrdinaryUserSeesWhatIsAssignedAndOnlyWithAnArea) {
  const int hall = Area("Hall");
  const int yard = Area("Yard");
  const int mine = Device(hall, "Mine", 8200, 64);
  // Neither this device nor its area is assigned to the user, so both must stay out of the list.
  Device(yard, "Theirs", 8200, 64);
  const int ch = Channel(mine, 1, "Mine 1");
  Assign(op, 64, mine);
  ASSERT_TRUE(Start());
  EXPECT_EQ(List("op", "op", "op-pw"), "") << "no area row: nothing";
  // With the area assigned too, the device appears, and its channel with it, though the channel
  // has no assignment of its own.
  Assign(op, 32, hall);
  const QByteArray expected = AreaBlock(1, hall, 0, "Hall") +
                              DeviceBlock(2, 64, mine, hall, "Mine", 8200) +
                              ChannelBlock(3, ch, mine, 1, "Mine 1");
  EXPECT_EQ(List("op", "op", "op-pw"), expected);
  EXPECT_EQ(List("op"), expected) << "an administrator may ask for any user";
}

TEST_F(DeviceListTest, ALookAlikeNameGetsNoOtherUsersListAndEscapedNamesAreRead) {
  AddUser("kate", "kate-pw", 1, 0x7FFF);
  // U+212A is the Kelvin sign, which Unicode lower-cases to a plain k, so full case folding would
  // turn this ordinary user's name into that of the administrator kate.
  AddUser(u"\u212Aate"_qs, "kelvin-pw", 2, 0x740); // both from an older database
  const int aerger = AddUser(u"\u00E4rger"_qs, "aerger-pw", 2, 0x740);
  const int hall = Area("Hall");
  Assign(aerger, 32, hall);
  ASSERT_TRUE(Start());
  // The literal is split because the a of "ate" is a hex digit and would otherwise be read as part
  // of the escape before it.
  const QByteArray kelvin = BasicHeader("\xE2\x84\xAA" "ate", "kelvin-pw");
  // The last spelling escapes the k as %6B. Get is used instead of List, which accepts nothing but
  // a 200 header.
  for (const QByteArray name : {"kate", "KATE", "%E2%84%AAate", "%6Bate"})
    EXPECT_EQ(Get("/vb.htm?cmd=get&device=all&username=" + name, kelvin), kRefusalHeader)
        << name.constData();
  EXPECT_EQ(List("%C3%A4rger", "\xC3\xA4rger", "aerger-pw"), AreaBlock(1, hall, 0, "Hall"));
  // %C3%84 is the capital of the stored first letter, so case is ignored beyond ASCII when a user
  // asks for his own list.
  EXPECT_EQ(List("%C3%84RGER", "\xC3\xA4rger", "aerger-pw"), AreaBlock(1, hall, 0, "Hall"));
}

TEST_F(DeviceListTest, NamesThatAreNoUserGiveAnEmptyList) {
  // An area exists, so an administrator's list would hold a block; an empty body therefore means
  // that no user was found.
  Area("Hall");
  ASSERT_TRUE(Start());
  for (const QByteArray& name :
       QByteArrayList{"nobody", "'or''='", "%27or%27%27%3D%27", "", "admin" + QByteArray(19, 'x')})
    EXPECT_EQ(List(name), "") << name.toStdString();
  // The name begins after the 28 characters of the key even when the key comes later.
  const QByteArray reply =
      Get("/vb.htm?x=1&cmd=get&device=all&username=admin", BasicHeader("admin", "admin-pw"));
  // The added "x=1&" shifts the key by four characters, so the name read from the fixed place is
  // "ame=admin", which is no user.
  EXPECT_TRUE(reply.contains("Content-Length: 0\r\n")) << reply.toStdString();
}

TEST_F(DeviceListTest, TextsAreWrittenInTheLanguagesCodePage) {
  const int area = Area(QString::fromUtf8("大厅"));
  ASSERT_TRUE(Start(0));
  // Two characters of two bytes each in the Chinese code page. The other language's code page has
  // neither, and each becomes one question mark.
  EXPECT_EQ(List("admin"), AreaBlock(1, area, 0, "\xb4\xf3\xcc\xfc"));
  // The language is given to the service when it is constructed, so the second one needs a new
  // service.
  service.reset();
  ASSERT_TRUE(Start(1));
  EXPECT_EQ(List("admin"), AreaBlock(1, area, 0, "??"));
}

// A list asked for again is found, not built, until anything it is built from changes: a commit of
// another connection, one of its own, or the stream servers.
TEST_F(DeviceListTest, AListIsBuiltAgainOnlyAfterAChange) {
  const int hall = Area("Hall");
  // The device names server 7 before it is registered, so registering it later changes the list
  // without any change in the database.
  const int cam = Device(hall, "Cam", 8200, 64, 7);
  Channel(cam, 1, "Door");
  db::Error error;
  // A second connection to the same database file, so that rows inserted by the fixture's helpers
  // reach the cache as another connection's commits.
  const auto worker = db::Connection::Open(connection->Path(), "test", db::OpenMode::Existing, &error);
  ASSERT_TRUE(worker) << error.message.toStdString();
  DeviceListCache cache;
  const auto text = [&] { return cache.Text(*worker, "admin", 1, registry); };
  const QByteArray first = text();
  EXPECT_EQ(first.count("<node"), 3);
  EXPECT_EQ(text(), first);
  EXPECT_EQ(cache.Builds(), 1);
  EXPECT_EQ(cache.Text(*worker, "op", 1, registry), "") << "another user's list is his own";
  EXPECT_EQ(cache.Builds(), 2);

  Device(hall, "Gate", 8200);
  EXPECT_EQ(text().count("<node"), 4) << "a device added by the program";
  ASSERT_TRUE(worker->Execute("update DevMng set ServerName = 'Yard' where ServerName = 'Gate'"));
  EXPECT_TRUE(text().contains("name=Yard\r\n")) << "a change of the worker's own";
  VtduInfo server;
  server.SvrID = 7;
  server.SvrIP = "127.0.0.9";
  server.svrPort = 6000;
  registry.AddVtdu(server);
  EXPECT_TRUE(text().contains("trans_host=127.0.0.9\r\n")) << "a stream server added";
  EXPECT_EQ(text(), text());
  // One build each for admin, for op, after the new device, after the rename and after the new
  // server; the repeated calls add none.
  EXPECT_EQ(cache.Builds(), 5);
}

} // namespace
