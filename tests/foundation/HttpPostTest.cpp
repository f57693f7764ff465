/*
 * Exercises the HTTP client against a server on the loopback interface, from splitting the URL to
 * judging the platform's answer. The server records the request, which is compared byte for byte,
 * and plays back a prepared reply. HttpPost works on three caller buffers of fixed size, so the
 * tests also check that long data is cut and that a failure changes nothing. The platform tests
 * build on this: they store server addresses in the settings and check which one is asked and what
 * it is sent.
 */
#include "LoopbackHttpServer.h"

#include "foundation/HttpPost.h"
#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstring>

namespace {

const QByteArray kAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                           "application/vnd.ms-excel, application/msword, "
                           "application/vnd.ms-powerpoint, */*\r\n";

// The Content-Length line is left out for an empty body. Host carries no port, and callers must
// pass a host name in capitals, because ParseUrl returns it that way.
QByteArray expectedRequest(const QByteArray& path, const QByteArray& host, const QByteArray& body) {
  return "POST " + path + " HTTP/1.0\r\n" + kAccept +
         "Accept-Language: en-us\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/4.0\r\n" +
         (body.isEmpty() ? QByteArray()
                         : "Content-Length: " + QByteArray::number(body.size()) + "\r\n") +
         "Host: " + host + "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body;
}

// HttpPost's three caller buffers, each with a guard area behind its 1024 bytes.
struct PostBuffers {
  static constexpr int kGuard = 64;
  char body[kHttpPostBufferSize + kGuard];
  char header[kHttpPostBufferSize + kGuard];
  char reply[kHttpPostBufferSize + kGuard];

  explicit PostBuffers(const char* form) {
    // The marker goes over the whole arrays first and the usable part is then cleared, which
    // leaves it in the guards alone. The three arrays have the same size, so sizeof body fits
    // each.
    for (char* b : {body, header, reply})
      std::memset(b, '#', sizeof body);
    std::memset(body, 0, kHttpPostBufferSize);
    std::memset(header, 0, kHttpPostBufferSize);
    std::memset(reply, 0, kHttpPostBufferSize);
    // The form must leave room for its NUL within kHttpPostBufferSize. The longest one used here
    // has 1011 characters.
    std::strcpy(body, form);
  }
  bool GuardsIntact() const {
    for (const char* b : {body, header, reply})
      for (int i = kHttpPostBufferSize; i < kHttpPostBufferSize + kGuard; ++i)
        if (b[i] != '#')
          return false;
    return true;
  }
  // The body serves both ways: it holds the form on entry and the request text after a success.
  BOOL Post(const std::string& url, const char* path, const HttpDeadlines& deadlines = {}) {
    return HttpPost(body, url.c_str(), path, header, reply, deadlines);
  }
};

// Whether a connection waits at the listener that nobody accepted.
bool connectionPending(const LoopbackHttpServer& server) {
  // A listening socket turns readable when a connection waits to be accepted. The 100 ms give a
  // connection that is just arriving time to show up.
  pollfd p{server.Listener(), POLLIN, 0};
  return ::poll(&p, 1, 100) == 1;
}

} // namespace

TEST(ParseUrl, SplitsSchemeHostPathAndPort) {
  // Scheme and host come back in capitals while the path keeps its case. A missing scheme becomes
  // HTTP, and a missing port becomes 80 whatever the scheme, as the ftp case shows.
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    const char* path;
    int port;
  } cases[] = {
      {"platform.example.com", "HTTP", "PLATFORM.EXAMPLE.COM", "", 80},
      {"http://Plat.Example.com:8080/Path/Is.aspx", "HTTP", "PLAT.EXAMPLE.COM", "/Path/Is.aspx",
       8080},
      {"ftp://files.example.com/a", "FTP", "FILES.EXAMPLE.COM", "/a", 80},
      {"Http:/h/p?Q=A", "HTTP", "", "/h/p?Q=A", 80}, // only both slashes are skipped
      {"http:host.example.com/x", "HTTP", "HOST.EXAMPLE.COM", "/x", 80},
      {"", "HTTP", "", "", 80},
  };
  for (const Case& c : cases) {
    // ParseUrl is given no sizes, so the arrays need at least these: it fills up to 19, 255 and
    // 1023 characters plus the NUL, as the next test shows.
    char scheme[20], host[256], path[1024];
    int port = 0;
    ParseUrl(scheme, c.url, host, path, &port);
    EXPECT_STREQ(scheme, c.scheme) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
}

TEST(ParseUrl, CutsLongPartsToTheirBuffers) {
  // Each part is too long for its array. Cutting the scheme must not shift where the host and the
  // path begin.
  const std::string url =
      std::string(40, 's') + "://" + std::string(400, 'h') + "/" + std::string(2000, 'p');
  char scheme[20], host[256], path[1024];
  int port = 0;
  ParseUrl(scheme, url.c_str(), host, path, &port);
  EXPECT_EQ(std::strlen(scheme), 19u);
  EXPECT_EQ(std::strlen(host), 255u);
  EXPECT_EQ(std::strlen(path), 1023u);
}

TEST(ParseUrl, HostCharacters) {
  for (char c : std::string("azAZ09-.:"))
    EXPECT_TRUE(IsHostChar(c)) << c;
  for (char c : std::string("/?_@ \t"))
    EXPECT_FALSE(IsHostChar(c)) << c;
}

TEST(HttpPost, SendsTheExactRequestAndCopiesTheReply) {
  LoopbackHttpServer server;
  server.Serve("HTTP/1.1 200 OK\r\nServer: test\r\n\r\n<reply/>");
  PostBuffers buffers("domainname=example.com");
  const std::string url = "http://localhost:" + std::to_string(server.Port()) + "/Device/Info.aspx";
  // The URL has a path of its own, so the path argument is ignored. The next test gives a URL
  // without one, and there the argument is used.
  ASSERT_TRUE(buffers.Post(url, "/unused"));
  const QByteArray request =
      expectedRequest("/Device/Info.aspx", "LOCALHOST", "domainname=example.com");
  EXPECT_EQ(server.Request(), request);
  EXPECT_EQ(QByteArray(buffers.body), request);
  EXPECT_STREQ(buffers.header, "HTTP/1.1 200 OK\r\nServer: test\r\n\r\n");
  EXPECT_STREQ(buffers.reply, "<reply/>");
}

TEST(HttpPost, EmptyBodySendsNoContentLengthAndTakesThePathArgument) {
  LoopbackHttpServer server;
  server.Serve("HTTP/1.1 204 No Content\r\n\r\n");
  HTTP_REPLY reply;
  // SendRequest reports success with 0, whereas HttpPost returns TRUE.
  ASSERT_EQ(Request().SendRequest("", &reply, server.Url().c_str(), "/isownplatform.aspx", 0), 0);
  EXPECT_EQ(server.Request(), expectedRequest("/isownplatform.aspx", "127.0.0.1", ""));
  EXPECT_EQ(reply.header, "HTTP/1.1 204 No Content\r\n\r\n");
  EXPECT_TRUE(reply.body.isEmpty());
  EXPECT_EQ(reply.bodyLength, 0);
}

TEST(HttpPost, LongRepliesAreCutToTheCallersBuffers) {
  LoopbackHttpServer server;
  const QByteArray longHeader = "HTTP/1.1 200 OK\r\nX-Fill: " + QByteArray(3000, 'h') + "\r\n\r\n";
  server.Serve(longHeader + QByteArray(5000, 'b'));
  // With the header lines added, the request outgrows the caller's buffer. The copy there is cut
  // to 1023 characters, while the server must still receive the whole form.
  const std::string form = "domainname=" + std::string(1000, 'd');
  PostBuffers buffers(form.c_str());
  ASSERT_TRUE(buffers.Post(server.Url(), "/p"));
  EXPECT_EQ(std::strlen(buffers.body), size_t(kHttpPostBufferSize - 1));
  EXPECT_EQ(QByteArray(buffers.header), longHeader.left(kHttpPostBufferSize - 1));
  EXPECT_EQ(QByteArray(buffers.reply), QByteArray(kHttpPostBufferSize - 1, 'b'));
  EXPECT_TRUE(buffers.GuardsIntact());
  EXPECT_TRUE(server.Request().endsWith(QByteArray(form.c_str())));
}

TEST(HttpPost, FailuresLeaveTheBuffersUntouched) {
  // One case runs into the deadline, the other exceeds the limit on the reply header. An error
  // after part of the reply has come in must not leave that part in the buffers.
  struct Case {
    const char* what;
    QByteArray reply;
    bool silent;
  } cases[] = {
      {"silent server", "", true},
      {"oversized header", "HTTP/1.1 200 OK\r\nX: " + QByteArray(kMaxReplyHeader, 'x') + "\r\n\r\n",
       false},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server;
    server.Serve(c.reply, c.silent);
    PostBuffers buffers("a=1");
    QElapsedTimer timer;
    timer.start();
    // Short deadlines let the silent server fail quickly; the time limit below shows that they are
    // obeyed.
    EXPECT_FALSE(buffers.Post(server.Url(), "/p", {1000, 300})) << c.what;
    EXPECT_LT(timer.elapsed(), 3000) << c.what;
    // The form is still in place, so a caller can post the same buffer again.
    EXPECT_STREQ(buffers.body, "a=1") << c.what;
    EXPECT_STREQ(buffers.header, "") << c.what;
    EXPECT_STREQ(buffers.reply, "") << c.what;
  }
}

TEST(HttpPost, AnotherSchemeOpensNoConnection) {
  // Serve is not called here, so a connection made by mistake would stay in the queue, where
  // connectionPending finds it.
  LoopbackHttpServer server;
  PostBuffers buffers("a=1");
  EXPECT_FALSE(buffers.Post("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/", "/p"));
  EXPECT_FALSE(buffers.Post("127.0.0.1:" + std::to_string(server.Port()), "/p"))
      << "without a scheme the text before ':' is taken as one";
  EXPECT_FALSE(connectionPending(server));
}

TEST(HttpPost, RefusedConnectionFails) {
  int port = 0;
  {
    // Leaving the block closes the listener. The port number is then one where nobody listens, so
    // the connection is refused.
    LoopbackHttpServer closed;
    port = closed.Port();
  }
  PostBuffers buffers("a=1");
  EXPECT_FALSE(buffers.Post("http://127.0.0.1:" + std::to_string(port), "/p"));
}

TEST(FormUrlEncode, EscapesAllButUnreservedCharacters) {
  EXPECT_EQ(FormUrlEncode("cam-01.example_host.com~"), "cam-01.example_host.com~");
  // A blank becomes %20 and not a plus sign, and the accented letter is escaped as its two UTF-8
  // bytes.
  EXPECT_EQ(FormUrlEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  // The length is passed because the NUL in the middle would otherwise end the text.
  EXPECT_EQ(FormUrlEncode(QByteArray("x\0y", 3)), "x%00y");
}

class PlatformDomain : public testing::Test {
protected:
  // The hosts are cleared before and after each test, so no test asks a server that another one
  // stored.
  void SetUp() override {
    for (const char* key : kPlatformInfoHostKeys)
      SettingsStore::remove(key);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(PlatformDomain, NoHostOrNoDotMeansNoRequest) {
  LoopbackHttpServer server;
  EXPECT_FALSE(IsOwnPlatformDomain("dev1.example.com", 0));
  EXPECT_FALSE(IsOwnPlatformDomain("dev1.example.com", 1));
  // From here on a host is set, so the refusals that follow come from the domain: one has no dot,
  // the other is null.
  SettingsStore::setValue(kPlatformInfoHostKeys[1], QString::fromStdString(server.Url()));
  EXPECT_FALSE(IsOwnPlatformDomain("nodot", 1));
  EXPECT_FALSE(IsOwnPlatformDomain(nullptr, 1));
  EXPECT_FALSE(connectionPending(server));
}

TEST_F(PlatformDomain, AsksTheHostOfTheLanguageWithTheEncodedDomain) {
  // Language 0 uses the first key. Languages 2 and 3 below have no key of their own here and are
  // expected at the second, the one language 1 uses.
  LoopbackHttpServer chinese, other;
  SettingsStore::setValue(kPlatformInfoHostKeys[0], QString::fromStdString(chinese.Url()));
  SettingsStore::setValue(kPlatformInfoHostKeys[1], QString::fromStdString(other.Url()));
  // A refused answer is enough to look at the request, and it must give FALSE.
  const QByteArray refusal = "HTTP/1.1 401 Unauthorized\r\n\r\n";

  chinese.Serve(refusal);
  EXPECT_FALSE(IsOwnPlatformDomain("dev1.example.com", 0, {1000, 2000}));
  // The first label is the device's own name and is cut off: dev1.example.com is asked as
  // example.com. Further labels stay, so cam7.p2p.example.com below becomes p2p.example.com.
  EXPECT_EQ(chinese.Request(),
            expectedRequest("/isownplatform.aspx", "127.0.0.1", "domainname=example.com"));

  other.Serve(refusal);
  // The part after the first dot is escaped before it goes into the form; a bare & would start a
  // new field there.
  EXPECT_FALSE(IsOwnPlatformDomain("x.a b&c", 3, {1000, 2000}));
  EXPECT_TRUE(other.Request().endsWith("\r\n\r\ndomainname=a%20b%26c"));

  other.Serve(
      "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n"
      "<?xml version='1.0' encoding='gb2312'?><PlatformInfo><status>1</status></PlatformInfo>");
  EXPECT_TRUE(IsOwnPlatformDomain("cam7.p2p.example.com", 2, {1000, 2000}));
  EXPECT_TRUE(other.Request().endsWith("\r\n\r\ndomainname=p2p.example.com"));
}

TEST(PlatformReply, AcceptsOnlyTheExactAnswer) {
  const QByteArray ok = "HTTP/1.1 200 OK\r\n\r\n";
  const QByteArray declaration = "<?xml version='1.0' encoding='gb2312'?>";
  // The first case is the accepted form, and the others each break one demand on it. Line breaks
  // and indentation between the elements are allowed, but the status text itself must be 1 without
  // blanks. The status line and the XML declaration are held to their exact form as well, so even
  // HTTP/1.0 or another valid declaration is turned down.
  struct Case {
    const char* what;
    QByteArray header, body;
    BOOL own;
  } cases[] = {
      {"the platform's own", ok,
       declaration + "\r\n<PlatformInfo>\r\n  <status>1</status>\r\n</PlatformInfo>", TRUE},
      {"HTTP/1.0 status line", "HTTP/1.0 200 OK\r\n\r\n",
       declaration + "<PlatformInfo><status>1</status></PlatformInfo>", FALSE},
      {"401", "HTTP/1.1 401 Unauthorized\r\n\r\n",
       declaration + "<PlatformInfo><status>1</status></PlatformInfo>", FALSE},
      {"other declaration", ok,
       "<?xml version=\"1.0\"?><PlatformInfo><status>1</status></PlatformInfo>", FALSE},
      {"status 0", ok, declaration + "<PlatformInfo><status>0</status></PlatformInfo>", FALSE},
      {"no status", ok, declaration + "<PlatformInfo></PlatformInfo>", FALSE},
      {"status elsewhere", ok, declaration + "<Other><status>1</status></Other>", FALSE},
      {"status 1 with blanks", ok, declaration + "<PlatformInfo><status> 1</status></PlatformInfo>",
       FALSE},
      {"not well-formed", ok, declaration + "<PlatformInfo><status>1</status>", FALSE},
      {"empty body", ok, "", FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOwnPlatformReply(c.header, c.body), c.own) << c.what;
}
