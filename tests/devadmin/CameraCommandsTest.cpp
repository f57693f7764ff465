// The camera commands against simulated cameras and scripted HTTP peers: every result code, the
// IR-cut read's body rules and the authorization of an empty password.
#include "CameraSimulator.h"
#include "devadmin/CameraCommands.h"
#include "foundation/LanTable.h"
#include "foundation/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace {

// The address and port come from the device as it runs, not as it was asked for: the simulator is
// given HTTP port 0, so the number to connect to is known only from its configuration after the
// device was added.
CAMERA_LOGIN LoginOf(const DeviceConfig& c) {
  return {c.address.toUtf8(), c.httpPort, c.user.toUtf8(), c.password.toUtf8()};
}

// The length is counted from the body, so "ircutmode=3" is announced with 11 bytes. Cases that
// need a missing or false length write their head by hand.
QByteArray Reply(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
         body;
}

} // namespace

TEST(CameraCommands, SimulatedCameraTakesModeAndClockAndRefusesAWrongLogin) {
  CameraSimulator cams(1);
  const CAMERA_LOGIN login = LoginOf(cams.Config(0));
  EXPECT_EQ(SetIRcutMode(login, 3, kBatchCommandMs), 0);
  EXPECT_EQ(cams.Stats(0).irCutMode, 3);
  // -1 is no mode used here, so the 3 below can only have come from the read.
  int mode = -1;
  EXPECT_EQ(GetIRcutMode(login, &mode, kIrcutReadMs), 0);
  EXPECT_EQ(mode, 3);

  // Month, day, hour, minute and second have one digit each, which shows that both texts pad with
  // zeros.
  const QDateTime at(QDate(2026, 3, 7), QTime(6, 5, 4));
  EXPECT_EQ(CameraDateText(at), "2026/03/07");
  EXPECT_EQ(CameraTimeText(at), "06:05:04");
  EXPECT_EQ(SetDateTime(login, CameraDateText(at), CameraTimeText(at), kBatchCommandMs), 0);
  EXPECT_EQ(cams.Stats(0).clock, "2026/03/07 06:05:04");

  CAMERA_LOGIN wrong = login;
  wrong.Password = "not-it";
  // A refused login and a refused mode share the code -6. The mode that stays 3 shows that the
  // refused command changed nothing.
  EXPECT_EQ(SetIRcutMode(wrong, 1, kBatchCommandMs), -6);
  EXPECT_EQ(cams.Stats(0).irCutMode, 3);
  // A mode the camera does not know is refused by its status.
  EXPECT_EQ(SetIRcutMode(login, 9, kBatchCommandMs), -6);

  CAMERA_LOGIN closed = login; // nothing listens on port 1
  closed.Host = "127.0.0.1";
  closed.Port = 1;
  EXPECT_EQ(SetIRcutMode(closed, 1, kBatchCommandMs), -2);
  EXPECT_EQ(GetIRcutMode(closed, &mode, kIrcutReadMs), -2);
}

TEST(CameraCommands, IrcutReadTakesTheModeOnlyFromAWellFormedBody) {
  // Result and mode are checked apart because a read can return 0 and still find no mode. A caller
  // has to preset the mode and look at it afterwards.
  struct Case {
    QByteArray reply;
    int result;
    int mode; // preset 7
  } cases[] = {
      {Reply("ircutmode=3<br>firmware=V1<br>"), 0, 3},
      {Reply("name=cam<br>ircutmode=0<br>"), 0, 0},
      {Reply("ircutmode=3"), 0, 7},                  // no "<br>" after it
      {Reply("ircutmode=123456789012<br>"), 0, 7},   // 12 characters
      {Reply("ircutmode=00000000002<br>"), 0, 2},    // 11 characters
      {Reply("firmware=V1<br>"), 0, 7},              // no "ircutmode="
      {"HTTP/1.1 200 OK\r\n\r\nircutmode=1<br>", 0, 7}, // no Content-Length
      {"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nircutmode=1<br>", -3, 7}, // cut short
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nircutmode=1<br>", -3, 7},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", -6, 7},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server;
    server.Serve(c.reply);
    // No reply carries the mode 7, so a 7 after the read means the variable was not written.
    int mode = 7;
    EXPECT_EQ(GetIRcutMode({"127.0.0.1", server.Port(), "admin", "pw"}, &mode, 2000), c.result)
        << c.reply.constData();
    EXPECT_EQ(mode, c.mode) << c.reply.constData();
    EXPECT_TRUE(server.Request().startsWith("GET /ini.htm HTTP/1.1\r\n"));
  }
}

TEST(CameraCommands, EmptyPasswordStillSendsTheColon) {
  LoopbackHttpServer server;
  server.Serve(Reply("OK"));
  EXPECT_EQ(SetIRcutMode({"127.0.0.1", server.Port(), "admin", ""}, 2, 2000), 0);
  // Basic authorization joins user and password with a colon before encoding, so an empty password
  // leaves "admin:" and not "admin".
  const QByteArray request = server.Request();
  EXPECT_TRUE(request.startsWith("GET /vb.htm?ircutmode=2 HTTP/1.1\r\n"));
  EXPECT_TRUE(request.contains("Authorization: Basic " + QByteArray("admin:").toBase64() + "\r\n"));
}

TEST(CameraCommands, EveryFailureCodeHasItsText) {
  CLanTable::Global().Load("LanTable-en.xml");
  const int codes[] = {-1, -2, -3, -4, -5, -6};
  for (int code : codes) {
    // The texts are indexed from 0: code -1 takes entry 0 and code -6 takes entry 5.
    EXPECT_EQ(CameraResultText(code), GetLanText(kCameraResultTexts[-code - 1])) << code;
    EXPECT_FALSE(CameraResultText(code).isEmpty()) << code;
  }
  // Success, a positive number and codes below -6 have no text, so the index above is not formed
  // from them.
  for (int code : {0, 1, -7, -100})
    EXPECT_TRUE(CameraResultText(code).isEmpty()) << code;
}
