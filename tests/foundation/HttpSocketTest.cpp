/*
 * Exercises the camera HTTP client against a loopback server, and its request formatter and header
 * parsers on their own. In the network tests the server is given its reply with Serve before the
 * client connects, and Request then yields the bytes that arrived. The socket tests walk the steps
 * one by one: Socket, Connect, FormatRequestHeader, SendRequest, then the readers of the stored
 * header or of the body. SendCameraCommand runs that exchange in one call and reduces the outcome
 * to 0 or -6.
 */
#include "LoopbackHttpServer.h"

#include "foundation/HttpSocket.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Spells out the expected request independently of the formatter, so order and spacing count: no
// blank follows the colon in most lines, but one follows "Authorization:". An empty auth removes
// that whole line instead of leaving it without a value.
QByteArray cameraRequest(const QByteArray& path, const QByteArray& host, const QByteArray& auth) {
  return "GET " + path + " HTTP/1.1\r\nHost:" + host +
         "\r\nAccept:*/*\r\nUser-Agent:http client\r\nConnection:Keep-Alive\r\n" +
         (auth.isEmpty() ? QByteArray() : "Authorization: Basic " + auth + "\r\n") + "\r\n";
}

// A socket connected to the server, with the request formatted.
bool connectTo(CHttpSocket& http, const LoopbackHttpServer& server, const char* path,
               const char* auth = nullptr) {
  // The chain stops at the first step that fails, so a request is formatted only on a connected
  // socket. The length is of no interest to the callers and is dropped.
  long length = 0;
  return http.Socket() && http.Connect("127.0.0.1", server.Port()) &&
         http.FormatRequestHeader(auth, "127.0.0.1", path, &length);
}

} // namespace

TEST(CameraRequest, ExactLinesWithAndWithoutAuthorization) {
  CHttpSocket http;
  long length = 0;
  const char* text =
      http.FormatRequestHeader("YWRtaW46MTIzNDU2", "192.168.1.64", "/vb.htm?ircutmode=1", &length);
  const QByteArray withAuth =
      cameraRequest("/vb.htm?ircutmode=1", "192.168.1.64", "YWRtaW46MTIzNDU2");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(QByteArray(text), withAuth);
  EXPECT_EQ(length, withAuth.size());

  text = http.FormatRequestHeader(nullptr, "cam.example.com", "/ini.htm", &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(QByteArray(text), cameraRequest("/ini.htm", "cam.example.com", ""));
  // Only 15 of the 16 zeroed bytes are offered, so the string comparison finds a terminator
  // whether or not the call writes one.
  char copy[16] = {};
  EXPECT_EQ(http.GetRequestHeader(copy, 15), 15);
  EXPECT_STREQ(copy, "GET /ini.htm HT");
}

TEST(CameraRequest, RefusesTextsThatWouldBreakItsLines) {
  struct Case {
    const char* auth;
    const char* host;
    const char* path;
  } cases[] = {
      {nullptr, "cam", "/vb.htm?x=1\r\nX-Injected: 1"},
      {nullptr, "cam\r\nX: y", "/ini.htm"},
      {"abc\n", "cam", "/ini.htm"},
      {nullptr, nullptr, "/ini.htm"},
      {nullptr, "cam", nullptr},
  };
  for (const Case& c : cases) {
    CHttpSocket http;
    // Starts at a value other than 0, so the check below proves that a refusal resets the length
    // as well as returning null.
    long length = 99;
    EXPECT_EQ(http.FormatRequestHeader(c.auth, c.host, c.path, &length), nullptr);
    EXPECT_EQ(length, 0);
  }
  CHttpSocket http;
  long length = 0;
  // The path alone is kRequestMax + 1 characters long, so it is too long even before the method
  // and the other lines are added.
  const std::string longPath = "/" + std::string(CHttpSocket::kRequestMax, 'p');
  EXPECT_EQ(http.FormatRequestHeader(nullptr, "cam", longPath.c_str(), &length), nullptr);
}

TEST(CameraCommand, SendsBasicAuthorizationAndMapsTheStatus) {
  struct Case {
    QByteArray reply;
    int result;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n", -6},
      {"HTTP/1.0 404 Not Found\r\n\r\n", -6},
      {"", -6}, // closed without a word: status 0
  };
  for (const Case& c : cases) {
    // A new server for each case keeps Request limited to the exchange of that case.
    LoopbackHttpServer server;
    server.Serve(c.reply);
    EXPECT_EQ(SendCameraCommand("127.0.0.1", server.Port(), "admin", "123456",
                                "/vb.htm?ircutmode=1", 2000),
              c.result)
        << c.reply.constData();
    // Checked for the failing replies too: the status must influence the result only, not what was
    // sent.
    EXPECT_EQ(server.Request(),
              cameraRequest("/vb.htm?ircutmode=1", "127.0.0.1", "YWRtaW46MTIzNDU2"));
  }
}

TEST(CameraCommand, LongCredentialsTravelWhole) {
  LoopbackHttpServer server;
  server.Serve("HTTP/1.1 200 OK\r\n\r\n");
  // User, colon and password make 1,201 bytes, which Base64 turns into 401 groups of four, 1,604
  // characters. They must arrive on one line, neither cut nor wrapped.
  const QByteArray user(300, 'u'), password(900, 'p');
  EXPECT_EQ(SendCameraCommand("127.0.0.1", server.Port(), user, password, "/ini.htm", 2000), 0);
  const QByteArray request = server.Request();
  EXPECT_TRUE(
      request.contains("Authorization: Basic " + (user + ':' + password).toBase64() + "\r\n"));
}

TEST(CameraCommand, ReadsTheBodyThatContentLengthAnnounces) {
  LoopbackHttpServer server;
  // The body is 13 + 9 = 22 bytes. The server sends more than that, so an exact match below shows
  // that reading stopped at the announced length, not when the connection ended.
  const QByteArray body = "ircutmode=2\r\nother=1\r\n";
  server.Serve("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body + "trailing bytes past the announced length");
  QByteArray received;
  EXPECT_EQ(
      SendCameraCommand("127.0.0.1", server.Port(), "admin", "x", "/ini.htm", 2000, &received), 0);
  EXPECT_EQ(received, body);
}

TEST(CameraSocket, SilentCameraRunsIntoTheReceiveTimeOut) {
  LoopbackHttpServer server;
  server.Serve("", true);
  CHttpSocket http;
  ASSERT_TRUE(connectTo(http, server, "/vb.htm?ircutmode=0"));
  ASSERT_TRUE(http.SetTimeout(200, 0));
  QElapsedTimer timer;
  timer.start();
  // Sending counts as successful even though no answer comes; the missing reply shows only as
  // status 0. The bound of 2,000 ms is ten times the time-out, to tolerate a slow machine.
  EXPECT_TRUE(http.SendRequest());
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(http.GetStatusCode(), 0);

  LoopbackHttpServer silent;
  silent.Serve("", true);
  timer.restart();
  // The one-call form reports the same silence as -6, the result it also gives for a 401 or 404.
  EXPECT_EQ(SendCameraCommand("127.0.0.1", silent.Port(), "a", "b", "/ini.htm", 200), -6);
  EXPECT_LT(timer.elapsed(), 2000);
}

TEST(CameraSocket, LongHeaderIsCutButItsStatusRead) {
  LoopbackHttpServer server;
  // 17 bytes of status line, 8 of field name, 3,000 of filling and 4 of line ends make 3,029, so
  // kHeaderMax has to stay below that for this test to cut anything.
  const QByteArray header = "HTTP/1.1 200 OK\r\nX-Fill: " + QByteArray(3000, 'x') + "\r\n\r\n";
  server.Serve(header);
  CHttpSocket http;
  // -1 means that no request has been made yet, whereas 0 means that one was made but no status
  // could be read.
  EXPECT_EQ(http.GetStatusCode(), -1) << "no header before a request";
  ASSERT_TRUE(connectTo(http, server, "/ini.htm"));
  ASSERT_TRUE(http.SendRequest());
  int length = 0;
  EXPECT_EQ(QByteArray(http.GetResponseHeader(&length)), header.left(CHttpSocket::kHeaderMax));
  EXPECT_EQ(length, CHttpSocket::kHeaderMax);
  EXPECT_EQ(http.GetStatusCode(), 200);
  char value[16] = {};
  EXPECT_EQ(http.GetContentLengthText(value, sizeof value), -1);
}

TEST(CameraSocket, ConnectGivesUpWhenTheCameraDoesNotAccept) {
  // A listener with a full backlog drops further connection attempts.
  LoopbackHttpServer busy(0);
  // These connections use up the backlog. Their results are ignored because the later ones may
  // well time out, and they stay open until the timed attempt is over.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = OpenTcpSocket();
    ConnectWithin(fd, ResolveHostAddress("127.0.0.1", 0), busy.Port(), 100);
    fillers.push_back(fd);
  }
  CHttpSocket http;
  ASSERT_TRUE(http.Socket());
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(http.Connect("127.0.0.1", busy.Port(), 200));
  // The lower bound proves that Connect really waited and was not refused at once; it lies under
  // the 200 ms asked for to allow for timer granularity.
  EXPECT_GE(timer.elapsed(), 150);
  EXPECT_LT(timer.elapsed(), 2000);
  for (const int fd : fillers)
    CloseSocket(fd);

  // The port number outlives its server: once the inner scope ends nothing listens there, so the
  // attempt is refused rather than left to time out.
  int closedPort = 0;
  {
    LoopbackHttpServer closed;
    closedPort = closed.Port();
  }
  CHttpSocket refused;
  ASSERT_TRUE(refused.Socket());
  EXPECT_FALSE(refused.Connect("127.0.0.1", closedPort));
  EXPECT_FALSE(refused.Connect(nullptr, closedPort));
}

TEST(CameraSocket, SocketStateAndReceive) {
  LoopbackHttpServer server;
  server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: y\r\n\r\nhello\r\nrest");
  CHttpSocket http;
  char buffer[64] = {};
  EXPECT_EQ(http.Receive(buffer, sizeof buffer), 0) << "not connected";
  EXPECT_FALSE(http.SendRequest());
  ASSERT_TRUE(connectTo(http, server, "/ini.htm"));
  EXPECT_FALSE(http.Socket()) << "connected already";
  EXPECT_STREQ(http.PeerAddress(), "127.0.0.1");
  ASSERT_TRUE(http.SendRequest());

  char value[8] = {};
  ASSERT_EQ(http.GetContentLengthText(value, sizeof value), 1);
  EXPECT_STREQ(value, "5");
  std::vector<QByteArray> lines;
  char line[64];
  // Walks the stored header line by line. n counts the bytes including CR LF, and a negative value
  // marks the end, after which the next call begins again with the 17 bytes of the status line.
  for (int n; (n = http.GetResponseLine(line, sizeof line)) >= 0;)
    lines.emplace_back(line, n);
  EXPECT_EQ(lines, (std::vector<QByteArray>{"HTTP/1.1 200 OK\r\n", "Content-Length: 5\r\n",
                                            "X: y\r\n", "\r\n"}));
  EXPECT_EQ(http.GetResponseLine(line, sizeof line), 17) << "starts over after the end";

  // Goes in as the room in the buffer and comes back as the number of bytes read, here 7. The line
  // comes from the body, directly behind the header, and Content-Length does not limit it: "rest"
  // is still there for the next call.
  int length = sizeof buffer;
  ASSERT_NE(http.ReceiveLine(buffer, &length), nullptr);
  EXPECT_EQ(QByteArray(buffer, length), "hello\r\n");
  EXPECT_EQ(http.Receive(buffer, sizeof buffer), 4);
  EXPECT_EQ(http.Receive(buffer, sizeof buffer), 0) << "the camera closed";
  EXPECT_EQ(http.Receive(buffer, sizeof buffer), 0) << "and so did we";
  EXPECT_TRUE(http.CloseSocket());
}

TEST(CameraReply, ParsingOfStoredHeaders) {
  // A status is the first three digits, so "2000" gives 200. A length counts only if its line is
  // complete, since a "7" at the cut could be the start of a larger number. The 30 digits do not
  // fit in the 15 characters offered, and then nothing is written rather than a shortened number.
  struct Case {
    QByteArray header;
    int status;
    int lengthResult;
    const char* lengthText;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", 200, 2, "42"},
      {"HTTP/1.1 401 Unauthorized\r\n\r\n", 401, -1, ""},
      {"HTTP/1.1  302 Found\r\nContent-Length: 7", 302, -1, ""}, // cut before the line end
      {"HTTP/1.1 2000\r\n", 200, -1, ""},
      {"garbage", 0, -1, ""},
      {"", 0, -1, ""},
      {"HTTP/1.1 200\r\nContent-Length:", 200, -1, ""},
      {"HTTP/1.1 200\r\nContent-Length: 123456789012345678901234567890\r\n", 200, -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusCodeOf(c.header.constData(), int(c.header.size())), c.status)
        << c.header.constData();
    char out[16] = {};
    EXPECT_EQ(ContentLengthTextOf(c.header.constData(), int(c.header.size()), out, 15),
              c.lengthResult)
        << c.header.constData();
    EXPECT_STREQ(out, c.lengthText);
  }
}
