// The HTTP service as a web client meets it: the exact reply bytes of the three queries, the
// requests it leaves to the library, the files it serves and refuses, and how it starts.
#include "HttpFixture.h"

#include "servers/HttpStaticFiles.h"
#include "support/FakeClock.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTimeZone>

namespace {

// As QByteArray values, these can be joined with + and measured with size(), which plain character
// arrays cannot.
const QByteArray kNoCache = kNoCacheHeader;
const QByteArray kRefusal = kRefusalHeader;

bool IsLibraryNotFound(const QByteArray& reply) { return reply.startsWith("HTTP/1.1 404 "); }

TEST_F(HttpFixture, RepliesAreByteExactAndOnePerRequest) {
  // The credentials travel as "colon:pass:word", so only the first colon may separate the name
  // from the password. The rights 0x11 come back as 17.
  ASSERT_EQ(AddUser("colon", "pass:word", 2, 0x11), 3);
  ASSERT_TRUE(Start());
  // The replies expected below are built from these two constants, so a change in one of them
  // would alter both sides of the comparison. The fixed lengths make such a change show up.
  ASSERT_EQ(kNoCache.size(), 81);
  ASSERT_EQ(kRefusal.size(), 91);
  struct Case {
    const char* what;
    QByteArray target;
    QByteArray headers;
    QByteArray reply; // empty: left to the library, which answers 404
  };
  // Of two Authorization lines the first counts: the reply carries op's 1856 and not admin's
  // 32767. Credentials that are missing, malformed or of another scheme get the refusal. A path or
  // query that differs in any way, be it letter case, an extra parameter or a value, is not one of
  // the three queries and gets the library's 404.
  const Case cases[] = {
      {"language", "/vb.htm?getweblanguage", {}, kNoCache + "OK getweblanguage=9-1\r\n"},
      {"authority", kAuthorityPath, BasicHeader("admin", "admin-pw"),
       kNoCache + "OK authority=32767\r\n"},
      {"ordinary user", kAuthorityPath, BasicHeader("op", "op-pw"),
       kNoCache + "OK authority=1856\r\n"},
      {"password with colons", kAuthorityPath, BasicHeader("colon", "pass:word"),
       kNoCache + "OK authority=17\r\n"},
      {"header name in capitals", kAuthorityPath,
       "AUTHORIZATION: Basic " + Base64Encode("op:op-pw") + "\r\n",
       kNoCache + "OK authority=1856\r\n"},
      {"two header lines: one reply", kAuthorityPath,
       BasicHeader("op", "op-pw") + BasicHeader("admin", "admin-pw"),
       kNoCache + "OK authority=1856\r\n"},
      {"wrong password", kAuthorityPath, BasicHeader("admin", "nope"), kRefusal},
      {"name differs in case", kAuthorityPath, BasicHeader("ADMIN", "admin-pw"), kRefusal},
      {"no credentials", kAuthorityPath, {}, kRefusal},
      {"value shorter than the scheme", kAuthorityPath, "Authorization: Bas\r\n", kRefusal},
      {"no colon", kAuthorityPath, "Authorization: Basic " + Base64Encode("admin") + "\r\n",
       kRefusal},
      {"not Base64", kAuthorityPath, "Authorization: Basic ad%min\r\n", kRefusal},
      {"other scheme", kAuthorityPath, "Authorization: Digest " + Base64Encode("op:op-pw") + "\r\n",
       kRefusal},
      {"credentials past their field", kAuthorityPath,
       BasicHeader("admin", "admin-pw" + QByteArray(130, 'x')), kRefusal},
      {"device list without credentials",
       "/vb.htm?cmd=get&device=all&username=admin",
       {},
       kRefusal},
      {"another user's device list", "/vb.htm?cmd=get&device=all&username=admin",
       BasicHeader("op", "op-pw"), kRefusal},
      {"path in capitals", "/VB.HTM?getweblanguage", {}, {}},
      {"path below the page", "/vb.htm/x?getweblanguage", {}, {}},
      {"no query", "/vb.htm", {}, {}},
      {"authority with more", "/vb.htm?paratest=authority&x=1", BasicHeader("op", "op-pw"), {}},
      {"language with a value", "/vb.htm?getweblanguage=1", {}, {}},
  };
  for (const Case& c : cases) {
    const QByteArray reply = Get(c.target, c.headers);
    if (c.reply.isEmpty())
      EXPECT_TRUE(IsLibraryNotFound(reply)) << c.what << ": " << reply.toStdString();
    else
      EXPECT_EQ(reply, c.reply) << c.what;
  }
}

TEST_F(HttpFixture, ChineseInstallationsAskForTheChineseWebPages) {
  // The language is the argument of Start: 0 brings 4-2, while the fixture's default brings the
  // 9-1 expected elsewhere.
  ASSERT_TRUE(Start(0));
  EXPECT_EQ(Get("/vb.htm?getweblanguage"), kNoCache + "OK getweblanguage=4-2\r\n");
}

TEST_F(HttpFixture, WithoutUsersTheAuthorityQueryIsLeftToTheLibrary) {
  // The users go before the service starts. Credentials that were good until then now get a 404
  // and not a refusal, so a client can tell that there is no login from a login that failed.
  ASSERT_TRUE(ExecuteSql("delete from UserList"));
  ASSERT_TRUE(Start());
  EXPECT_TRUE(IsLibraryNotFound(Get(kAuthorityPath, BasicHeader("admin", "admin-pw"))));
}

TEST_F(HttpFixture, RepeatedFailuresFromAnAddressAreRefusedForAMinute) {
  FakeClock clock;
  ASSERT_TRUE(Start());
  const QByteArray good = BasicHeader("admin", "admin-pw");
  const QByteArray granted = kNoCache + "OK authority=32767\r\n";
  for (int i = 0; i < kBackoffFailures; ++i)
    ASSERT_EQ(Get(kAuthorityPath, BasicHeader("admin", "guess")), kRefusal);
  EXPECT_EQ(Get(kAuthorityPath, good), kRefusal) << "even the right password waits";
  // The failures were all made with the authority query, yet the device list is refused too, so
  // both queries share one count for the address.
  EXPECT_EQ(Get("/vb.htm?cmd=get&device=all&username=admin", good), kRefusal);
  clock.Advance(kBackoffWindowMs);
  EXPECT_EQ(Get(kAuthorityPath, good), granted);
}

TEST_F(HttpFixture, ASuccessfulLoginDoesNotClearEarlierFailures) {
  FakeClock clock;
  ASSERT_TRUE(Start());
  const QByteArray own = BasicHeader("op", "op-pw");
  const QByteArray granted = kNoCache + "OK authority=1856\r\n";
  // A holder of one account guessing another's, with a good login after every few guesses.
  int guesses = 0;
  // With N for kBackoffFailures, the first round ends after N - 1 guesses, which is below N, so
  // the good login is granted. The second ends after 2N - 2, which reaches N for any N of at least
  // 2, so the same login is refused. Had the first success cleared the count, it would stand at N
  // - 1 again and the login would pass.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kBackoffFailures - 1; ++i, ++guesses)
      ASSERT_EQ(Get(kAuthorityPath, BasicHeader("admin", "guess")), kRefusal);
    EXPECT_EQ(Get(kAuthorityPath, own), guesses < kBackoffFailures ? granted : kRefusal)
        << "after " << guesses << " guesses";
  }
  EXPECT_EQ(guesses, 2 * (kBackoffFailures - 1));
  clock.Advance(kBackoffWindowMs);
  EXPECT_EQ(Get(kAuthorityPath, own), granted) << "failures expire by time";
}

TEST_F(HttpFixture, OnlyTheHomeFolderIsServedAndNeverItsSecrets) {
  ASSERT_TRUE(Start());
  for (const QByteArray target : {"/", "/index.html"}) {
    const QByteArray reply = Get(target);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 ")) << target.toStdString();
    EXPECT_TRUE(reply.endsWith(kIndexPage)) << target.toStdString();
  }
  // The list mixes hidden names in several spellings, a folder without a page to show, and ways to
  // climb out of the home folder: plain dots, dots or slashes written as percent codes, a detour
  // through a folder that exists, and a doubled slash.
  for (const QByteArray target :
       {"/SoftData.ini", "/softdata.INI", "/Systemcfg.xml", "/trace.log", "/crash.RPT",
        "/SysConfig.conf", "/.hidden", "/SoftData.ini.broken-1", "/sub/", "/sub", "/../secret.txt",
        "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/sub/../../secret.txt", "/%2e%2e%2fSoftData.ini",
        "//secret.txt", "/nothing.html"}) {
    const QByteArray reply = Get(target);
    // Any status but 200 will do, since such targets may be turned down at different stages. What
    // counts is that neither the secret nor a list of names goes out.
    EXPECT_FALSE(reply.startsWith("HTTP/1.1 200 "))
        << target.toStdString() << ": " << reply.toStdString();
    EXPECT_FALSE(reply.contains(kSecretMarker)) << target.toStdString();
    EXPECT_FALSE(reply.contains("index.html")) << "no listing: " << target.toStdString();
  }
}

TEST_F(HttpFixture, CurlIsAnsweredAsAWebClientExpects) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Curl({"-u", "admin:admin-pw", Url(kAuthorityPath)}), "OK authority=32767\r\n");
  // The code 401 is what makes a web client ask its user for a name and password, so a query
  // without credentials must not end in a 404.
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", Url(kAuthorityPath)}), "401");
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}",
                  Url("/vb.htm?cmd=get&device=all&username=admin")}),
            "401");
  EXPECT_EQ(Curl({Url("/vb.htm?getweblanguage")}), "OK getweblanguage=9-1\r\n");
  EXPECT_EQ(Curl({Url("/")}), kIndexPage);
  // Without --path-as-is curl resolves the "/../" itself and asks for /secret.txt, so the climbing
  // path would never reach the service.
  EXPECT_FALSE(Curl({"--path-as-is", Url("/../secret.txt")}).contains(kSecretMarker));
}

TEST(HttpRange, OneRangeOfBytesIsTakenAnythingElseMeansTheWholeFile) {
  using R = HttpByteRange;
  // Both ends of a range are included, so 10-20 is 11 bytes from offset 10. "-5" means the last
  // five of 37, from offset 32. An end beyond the file is cut to its size, and a start at or
  // beyond it is unsatisfiable, as is "-0". Reversed, multiple, signed, non-numeric or overflowing
  // values are not errors: they give the whole file.
  const struct {
    const char* header;
    qint64 size;
    HttpByteRange expected;
  } cases[] = {
      {"bytes=0-9", 37, {R::Part, 0, 10}},
      {"bytes=10-20", 37, {R::Part, 10, 11}},
      {"bytes=30-", 37, {R::Part, 30, 7}},
      {"bytes=-5", 37, {R::Part, 32, 5}},
      {"bytes=0-100", 37, {R::Part, 0, 37}},
      {"bytes=-100", 37, {R::Part, 0, 37}},
      {" bytes=36-36 ", 37, {R::Part, 36, 1}},
      {"bytes=37-", 37, {R::Unsatisfiable, 0, 0}},
      {"bytes=-0", 37, {R::Unsatisfiable, 0, 0}},
      {"bytes=0-", 0, {R::Unsatisfiable, 0, 0}},
      {"", 37, {R::Whole, 0, 37}},
      {"bytes=5-1", 37, {R::Whole, 0, 37}},
      {"bytes=0-1,5-6", 37, {R::Whole, 0, 37}},
      {"bytes=x-y", 37, {R::Whole, 0, 37}},
      {"bytes=-", 37, {R::Whole, 0, 37}},
      {"bytes=+1-2", 37, {R::Whole, 0, 37}},
      {"bytes=99999999999999999999-", 37, {R::Whole, 0, 37}},
      {"items=0-9", 37, {R::Whole, 0, 37}},
  };
  for (const auto& c : cases) {
    const HttpByteRange got = ParseHttpRange(c.header, c.size);
    EXPECT_EQ(got.kind, c.expected.kind) << c.header;
    // Offset and length are compared for every kind, so an unsatisfiable range must carry zeros
    // and a whole file its full size.
    EXPECT_EQ(got.offset, c.expected.offset) << c.header;
    EXPECT_EQ(got.length, c.expected.length) << c.header;
  }
}

TEST_F(HttpFixture, ARangeOfAFileIsServedSoADownloadCanResume) {
  // Every character occurs once, so a body that starts or ends one byte off cannot look right.
  const QByteArray file = "0123456789abcdefghijklmnopqrstuvwxyz\n"; // 37 bytes
  Write("www/range.txt", file);
  ASSERT_TRUE(Start());
  const struct {
    const char* range;
    const char* status;
    QByteArray body;
    const char* contentRange; // null: none
  } cases[] = {
      {"10-20", "206 Partial Content", file.mid(10, 11), "bytes 10-20/37"},
      {"30-", "206 Partial Content", file.mid(30), "bytes 30-36/37"},
      {"-5", "206 Partial Content", file.right(5), "bytes 32-36/37"},
      {"0-100", "206 Partial Content", file, "bytes 0-36/37"},
      {"37-37", "416 Range Not Satisfiable", "416 Range Not Satisfiable\n", "bytes */37"},
      {"5-1", "200 OK", file, nullptr},
  };
  for (const auto& c : cases) {
    // "37-37" starts just past the last byte, which is number 36, and so gets 416 with the file's
    // size in Content-Range. "5-1" is reversed and gets the plain file with 200.
    const QByteArray reply = Get("/range.txt", "Range: bytes=" + QByteArray(c.range) + "\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 " + QByteArray(c.status) + "\r\n"))
        << c.range << ": " << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("\r\n\r\n" + c.body)) << c.range << ": " << reply.toStdString();
    // The length is that of the body actually sent, 11 for the part 10-20, and not the size of the
    // file.
    EXPECT_TRUE(reply.contains("\r\nContent-Length: " + QByteArray::number(c.body.size()) + "\r\n"))
        << c.range;
    EXPECT_EQ(reply.contains("\r\nContent-Range: " + QByteArray(c.contentRange) + "\r\n"),
              c.contentRange != nullptr)
        << c.range << ": " << reply.toStdString();
  }
  EXPECT_TRUE(Get("/range.txt").contains("\r\nAccept-Ranges: bytes\r\n"));
  EXPECT_TRUE(
      Get("/range.txt", "Range: bytes=10-20\r\nIf-Range: \"old\"\r\n").endsWith("\r\n\r\n" + file))
      << "a range of another copy of the file: the whole file";
  EXPECT_EQ(Curl({"-r", "10-20", Url("/range.txt")}), file.mid(10, 11));

  // curl resumes an interrupted download where its partial file ends.
  QByteArray big(1 << 20, Qt::Uninitialized);
  // The bytes vary with their position: 0 at first, then 989 cut to a byte, 221, then 1979 cut to
  // 187. In a file of one repeated byte, a rest taken from the wrong offset would go unnoticed.
  for (qsizetype i = 0; i < big.size(); ++i)
    big[i] = char((i * 7919) >> 3);
  Write("www/big.bin", big);
  // With "-C -" curl takes the length of this file as its starting point, so it asks for the bytes
  // from 300000 on, the last 748576 of 1048576. The status 206 shows that it did not get the whole
  // file again.
  Write("partial.bin", big.left(300000));
  EXPECT_EQ(
      Curl({"-C", "-", "-o", home.path("partial.bin"), "-w", "%{http_code}", Url("/big.bin")}),
      "206");
  QFile partial(home.path("partial.bin"));
  ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
  // The comparison is wrapped in EXPECT_TRUE so that a failure does not print a megabyte of binary
  // data twice.
  EXPECT_TRUE(partial.readAll() == big) << "the resumed file is whole";
}

TEST(HttpIfRange, OnlyTheVeryVersionOfTheFileKeepsItsRange) {
  const qint64 second = 1000000000;
  // The times are in nanoseconds. The extra 123 makes the file's time fall between two whole
  // seconds, so the Last-Modified date has to drop the fraction.
  const qint64 modified = 1765990000 * second + 123;
  const HttpValidators v = FileValidators(0x2a, 37, modified, modified + 5 * second);
  EXPECT_EQ(v.lastModified, FormatHttpDate(QDateTime::fromSecsSinceEpoch(1765990000, Qt::UTC)));
  // The last argument is half a second after the change instead of five. An HTTP date has whole
  // seconds only, so a second change within the same second would carry the same date, and such a
  // date cannot identify the version yet.
  const HttpValidators fresh = FileValidators(0x2a, 37, modified, modified + second / 2);
  // The tag changes with the inode alone, or with one nanosecond of the modification time, even
  // when the size stays at 37. A weak tag promises only equivalent content, not equal bytes, so it
  // cannot vouch for a byte range.
  const struct {
    const char* what;
    QByteArray ifRange; // null: none sent
    const HttpValidators& current;
    bool holds;
  } cases[] = {
      {"none sent", {}, v, true},
      {"this version's tag", v.etag, v, true},
      {"another inode", FileValidators(0x2b, 37, modified, 0).etag, v, false},
      {"rewritten in place", FileValidators(0x2a, 37, modified + 1, 0).etag, v, false},
      {"a weak tag", "W/" + v.etag, v, false},
      {"this version's date", v.lastModified, v, true},
      {"a date of a file changed within its second", fresh.lastModified, fresh, false},
      {"another date", "Thu, 01 Jan 1970 00:00:00 GMT", v, false},
  };
  // A null array stands for a missing header and must be passed on as a null pointer, because
  // constData() of a null QByteArray points to an empty string.
  for (const auto& c : cases)
    EXPECT_EQ(IfRangeHolds(c.ifRange.isNull() ? nullptr : c.ifRange.constData(), c.current),
              c.holds)
        << c.what;
}

// A client that resumes with the entity tag of what it has never gets the rest of another file
// of the same size: with a replaced file it gets the whole new file, and curl, which then cannot
// append, leaves its partial file alone.
TEST_F(HttpFixture, AResumeAcrossAReplacedFileNeverMixesTwoFiles) {
  // Both files have the same size, so the length cannot reveal the exchange. Each is made of one
  // letter of its own, so a single byte from the wrong file would show.
  const QByteArray before(300000, 'o');
  const QByteArray after(300000, 'n');
  Write("www/same.bin", before);
  ASSERT_TRUE(Start());
  const QByteArray head = Curl({"-s", "-I", Url("/same.bin")});
  // Header names may be written in any letter case. The capture includes the quotation marks,
  // which are part of the tag and have to be sent back in If-Range.
  static const QRegularExpression tag("\r\nETag: (\"[^\"]+\")\r\n",
                                      QRegularExpression::CaseInsensitiveOption);
  const QByteArray etag = tag.match(QString::fromLatin1(head)).captured(1).toLatin1();
  ASSERT_FALSE(etag.isEmpty()) << head.toStdString();
  EXPECT_TRUE(head.contains("\r\nLast-Modified: ")) << head.toStdString();
  const QString ifRange = "If-Range: " + QString::fromLatin1(etag);
  Write("partial.bin", before.left(1000));
  EXPECT_EQ(Curl({"-C", "-", "-H", ifRange, "-o", home.path("partial.bin"), "-w", "%{http_code}",
                  Url("/same.bin")}),
            "206")
      << "the same version resumes";
  QFile partial(home.path("partial.bin"));
  ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
  EXPECT_TRUE(partial.readAll() == before);
  // The file has to be closed here, because open() fails on a QFile that is still open and the
  // same object is opened again at the end.
  partial.close();

  Write("www/same.new", after);
  // The new content is written under another name and then moved over the old one. The served path
  // thus changes in one step to a different inode, as when an update replaces a file, and is never
  // half written.
  ASSERT_EQ(std::rename(QFile::encodeName(home.path("www/same.new")).constData(),
                        QFile::encodeName(home.path("www/same.bin")).constData()),
            0);
  EXPECT_EQ(Curl({"-H", "Range: bytes=1000-", "-H", ifRange, Url("/same.bin")}), after)
      << "the whole new file";
  Write("partial.bin", before.left(1000));
  // Started directly, because this case turns on curl's exit code, not its output.
  QProcess curl;
  curl.start("curl",
             {"-s", "-C", "-", "-H", ifRange, "-o", home.path("partial.bin"), Url("/same.bin")});
  ASSERT_TRUE(curl.waitForFinished(30000));
  EXPECT_NE(curl.exitCode(), 0) << "curl cannot append a whole file";
  ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
  EXPECT_TRUE(partial.readAll() == before.left(1000)) << "no byte of the new file is appended";
}

TEST(HttpTarget, AnAbsoluteFormTargetLosesSchemeAndAuthority) {
  // A bare authority becomes "/", and a query that follows it directly gets a "/" in front. The
  // scheme may be in any letter case. Only a leading scheme counts, so a URL inside a query stays
  // as it is, and so does the "*" of an OPTIONS request.
  const struct {
    QByteArray target;
    QByteArray origin;
  } cases[] = {
      {"/index.html", "/index.html"},
      {"http://127.0.65.1:46565/index.html", "/index.html"},
      {"HTTP://host/vb.htm?getweblanguage", "/vb.htm?getweblanguage"},
      {"http://host?getweblanguage", "/?getweblanguage"},
      {"http://host", "/"},
      {"http://host/a?b=http://c/d", "/a?b=http://c/d"},
      {"/x?u=http://host/y", "/x?u=http://host/y"},
      {"*", "*"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HttpOriginForm(c.target), c.origin) << c.target.constData();
}

TEST_F(HttpFixture, AbsoluteFormRequestsAreAnswered) {
  ASSERT_TRUE(Start());
  const QByteArray authority = "http://127.0.0.1:" + QByteArray::number(port);
  EXPECT_TRUE(Get(authority + "/index.html").endsWith(kIndexPage));
  EXPECT_EQ(Get(authority + "/vb.htm?getweblanguage"), kNoCache + "OK getweblanguage=9-1\r\n");
  // With --request-target curl connects to the host of the URL but puts the given text on the
  // request line, which it would otherwise write in the short form.
  EXPECT_TRUE(Curl({"--request-target", authority + "/index.html", Url("/")}) == kIndexPage);
}

TEST_F(HttpFixture, HeadRequestsGetNoBody) {
  ASSERT_TRUE(Start());
  // The reply must equal the header alone, including its blank line. A body after it would be
  // taken by a client for the start of the next reply.
  EXPECT_EQ(RawExchange(port, "HEAD /vb.htm?getweblanguage HTTP/1.1\r\nHost: x\r\n\r\n"), kNoCache);
  const QByteArray index = RawExchange(port, "HEAD /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(index.startsWith("HTTP/1.1 200 OK\r\n"));
  // The reply ends at the blank line, yet Content-Length below still states the size that a GET
  // would send.
  EXPECT_TRUE(index.endsWith("\r\n\r\n"));
  EXPECT_TRUE(
      index.contains("\r\nContent-Length: " + QByteArray::number(qstrlen(kIndexPage)) + "\r\n"));
  EXPECT_TRUE(Curl({"-I", Url("/index.html")}).startsWith("HTTP/1.1 200 OK"));
}

TEST_F(HttpFixture, AnIPv6AddressIsListenedOnOrClearlyRefused) {
  // Written plain or in brackets, as in a URL.
  for (const QString address : {"::1", "[::1]"}) {
    SCOPED_TRACE(address.toStdString());
    // The brackets are put in whether or not the address came with them, since without them the
    // port could not be told from the last group of the address.
    EXPECT_EQ(HttpListeningPorts(address, 8080), "[::1]:8080");
    service = std::make_unique<HttpService>(
        HttpRequestHandler::Options{connection->Path(), "test", 1, &registry});
    const bool started = service->Start({1, address, 0, home.path("www/")}, home.dir());
    // Either outcome is accepted, as it depends on how the HTTP library was built, but Start must
    // agree with what HttpCanListenOnIPv6 reports.
    EXPECT_EQ(started, HttpCanListenOnIPv6()) << service->LastError().toStdString();
    if (started) {
      port = service->Port();
      // curl reads square brackets in a URL as a pattern of its own, and -g switches that off.
      EXPECT_EQ(Curl({"-g", QStringLiteral("http://[::1]:%1/index.html").arg(port)}), kIndexPage);
    } else {
      EXPECT_EQ(service->LastError(), "the address " + address +
                                          " is an IPv6 address, which this HTTP library cannot "
                                          "listen on");
      EXPECT_FALSE(service->IsRunning()) << "not on every IPv4 address instead";
    }
  }
}

TEST_F(HttpFixture, OddRequestsGetAWellFormedReply) {
  ASSERT_TRUE(Start());
  const QByteArray host = "Host: 127.0.0.1\r\n";
  // The entries end after their last header line, and the loop adds the blank line. They cover
  // unusual but valid forms, WebSocket upgrades to a query, a file and a missing page, broken
  // request lines, lengths that are negative or too large for any integer type, and an unknown
  // method.
  const QByteArray requests[] = {
      "GET http://127.0.0.1:" + QByteArray::number(port) + "/index.html HTTP/1.1\r\n" + host,
      "OPTIONS * HTTP/1.1\r\n" + host,
      "GET /vb.htm?getweblanguage HTTP/1.1\r\n" + host +
          "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
      "GET /index.html HTTP/1.1\r\n" + host +
          "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
      "GET /nothing-here HTTP/1.1\r\n" + host +
          "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
      "GET / HTTP/HTTP/1.1 extra\r\n" + host,
      "GET / HTTP/9.9\r\n" + host,
      "GET /index.html HTTP/1.1\r\n" + host + "Content-Length: -5\r\n",
      "POST /vb.htm?getweblanguage HTTP/1.1\r\n" + host +
          "Content-Length: 99999999999999999999\r\n",
      "FOO /index.html HTTP/1.1\r\n" + host,
  };
  // The pattern is tied to the start of the reply, so nothing may precede the status line. The
  // version must be 1.0 or 1.1 even when the request named 9.9 or nonsense, and the code must lie
  // between 100 and 599.
  static const QRegularExpression statusLine("^HTTP/1\\.[01] [1-5]\\d\\d [^\r\n]*\r\n");
  for (const QByteArray& request : requests) {
    const QByteArray reply = RawExchange(port, request + "\r\n");
    EXPECT_TRUE(statusLine.match(QString::fromLatin1(reply)).hasMatch())
        << request.toStdString() << " -> " << reply.left(120).toStdString();
    EXPECT_FALSE(reply.contains("HTTP/HTTP")) << request.toStdString();
  }
}

TEST_F(HttpFixture, ARunningServiceKeepsItsSettingsAndStopsForGood) {
  ASSERT_TRUE(Start());
  // Starting a running service reports success but takes over nothing from the new configuration:
  // the port stays the old one. A caller that wants other settings has to stop the service first.
  EXPECT_TRUE(service->Start(Config(port + 1), home.dir()));
  EXPECT_EQ(service->Port(), port);
  service->Stop();
  EXPECT_FALSE(service->IsRunning());
  EXPECT_EQ(Get("/vb.htm?getweblanguage"), "") << "nothing listens any more";
}

TEST_F(HttpFixture, ItListensOnlyOnTheConfiguredAddress) {
  ASSERT_TRUE(Start());
  // The request goes to another loopback address. A service that listened on every address would
  // answer it, while one bound to the configured address leaves the connection refused and the
  // reply empty.
  EXPECT_EQ(RawExchange(port, "GET /vb.htm?getweblanguage HTTP/1.1\r\n\r\n", "127.0.0.2"), "");
  EXPECT_EQ(HttpListeningPorts("127.0.0.1", 8080), "127.0.0.1:8080");
  // The port alone is given for an address the machine does not have, just as for an empty one.
  EXPECT_EQ(HttpListeningPorts("192.0.2.9", 8080), "8080") << "not an address of this machine";
  EXPECT_EQ(HttpListeningPorts("", 81), "81");
}

TEST_F(HttpFixture, AStartThatCannotBindSaysWhy) {
  // This server takes a free port chosen by the system and holds it until the test ends, so the
  // bind below meets a port that is really in use.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress("127.0.0.1")));
  HttpService second({connection->Path(), "test", 1, &registry});
  EXPECT_FALSE(second.Start(Config(taken.serverPort()), home.dir()));
  EXPECT_FALSE(second.IsRunning());
  EXPECT_TRUE(second.LastError().contains(QString::number(taken.serverPort())))
      << second.LastError().toStdString();
}

TEST_F(HttpFixture, HomeFoldersThatWouldExposeTheProgramAreRefused) {
  const QString program = home.dir();
  struct Case {
    QString home;
    bool refused;
  };
  // "www/.." is the program folder under another spelling, so comparing the text of the paths
  // would not be enough. The parent folder and the root contain the program folder and are refused
  // as well, as are a folder that does not exist and an empty path.
  const Case cases[] = {
      {program + "www", false},
      {program + "www/sub/", false},
      {program, true},
      {program + "www/..", true},
      {QDir(program).absoluteFilePath(".."), true},
      {"/", true},
      {program + "missing", true},
      {"", true},
  };
  // The function returns a description of the problem, so an empty text means that the folder is
  // accepted.
  for (const Case& c : cases)
    EXPECT_EQ(!HttpHomeFolderProblem(c.home, program).isEmpty(), c.refused) << c.home.toStdString();
  HttpService refused({connection->Path(), "test", 1, &registry});
  HttpServerConfig config = Config();
  config.HttpHomePath = program;
  // Start applies the same check itself, so a caller that has not asked beforehand is refused too
  // and finds the reason in LastError.
  EXPECT_FALSE(refused.Start(config, program));
  EXPECT_FALSE(refused.LastError().isEmpty());
}

TEST_F(HttpFixture, TheDefaultHomeFolderComesIntoBeing) {
  // The folder is removed before the start, so only Start can have made it again.
  ASSERT_TRUE(QDir(home.path("www")).removeRecursively());
  ASSERT_TRUE(Start());
  EXPECT_TRUE(QFileInfo(home.path("www")).isDir());
}

TEST(HttpDate, IsUtcWithEnglishNames) {
  // The time is given one hour east of UTC, so 18:05:09 has to come out as 17:05:09.
  const QDateTime at(QDate(2026, 12, 14), QTime(18, 5, 9), QTimeZone(3600));
  EXPECT_EQ(FormatHttpDate(at), "Mon, 14 Dec 2026 17:05:09 GMT");
}

} // namespace
