// What a hostile client or a careless home folder must not get from the real service: nothing in
// the home folder runs or changes, links lead nowhere outside it, a dotted program folder still
// serves its pages, slow clients do not starve the others, a refusal costs the same key stretching
// whatever the name, and remembered logins neither outlive a password change nor escape the
// failure count.
#include "HttpFixture.h"

#include "servers/CredentialCache.h"
#include "servers/HttpStaticFiles.h"
#include "support/FakeClock.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdint>

namespace {

// What a run script would print; the scripts themselves only hold "RAN-$((6*7))".
constexpr char kRan[] = "RAN-42";

// A status line opens with "HTTP/1.1 ", nine characters, so the three digits from offset 9 are the
// code. An empty or cut-off reply gives 0, which matches no status expected here.
int Status(const QByteArray& reply) { return reply.mid(9, 3).toInt(); }

// The key stretching one refused exchange costs the service; each comes from its own source
// address, so no failure count refuses a later one. Counted rather than timed, so a busy machine
// cannot tip it.
PasswordWork ExchangeWork(int port, const QByteArray& request, int source) {
  // The source number becomes the last part of an IPv4 address, so it must stay within 0 to 255.
  // The callers count up from 10 and from 100 and use 200 once.
  const QByteArray from = "127.0.3." + QByteArray::number(source);
  // The service runs in the test's own process, so its key stretching shows in these counters.
  // Everything derived between the two readings is put down to this one exchange, so no other
  // login may be under way meanwhile.
  const PasswordWork before = PasswordWorkDone();
  // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_EQ(RawExchange(port, request, "127.0.0.1", from.constData()), kRefusalHeader);
  const PasswordWork after = PasswordWorkDone();
  return {after.derivations - before.derivations, after.iterations - before.iterations};
}

// A wrong password for the user, as a guesser would send it.
QByteArray WrongPasswordRequest(const QByteArray& user) {
  // BasicHeader ends its own line, so the closing line break here is the blank line that completes
  // the request head.
  return "GET /vb.htm?paratest=authority HTTP/1.1\r\nHost: x\r\n" + BasicHeader(user, "wrong") +
         "\r\n";
}

TEST(HttpStaticFiles, HiddenNamesAreJudgedBelowTheHomeFolderOnly) {
  // Near misses stand beside the names they resemble. A .log in the middle of a name leaves it
  // visible, while .ini hides it there too, even as part of a folder name. "sub/key" is hidden but
  // the folder "keys" is not. Letter case makes no difference, and the empty path, the home folder
  // itself, is not hidden.
  const std::pair<const char*, bool> cases[] = {
      {"index.html", false},
      {"sub/page.html", false},
      {"ini.html", false},
      {"keys/a.txt", false},
      {"my.log.html", false},
      {".hidden", true},
      {"sub/.git/config", true},
      {"..", true},
      {".", true},
      {"SoftData.ini", true},
      {"SOFTDATA.INI", true},
      {"SoftData.ini.broken-1", true},
      {"x.ini.d/a.txt", true},
      {"a.db", true},
      {"Systemcfg.xml", true},
      {"SysConfig.conf", true},
      {"crash.RPT", true},
      {"sub/trace.log", true},
      {"sub/key", true},
      {"", false},
  };
  for (const auto& [path, hidden] : cases)
    EXPECT_EQ(IsHiddenHttpPath(path), hidden) << path;
}

TEST_F(HttpFixture, NothingInTheHomeFolderRunsOrChanges) {
  // Only a shell turns $((6*7)) into 42. The script's own text may therefore appear in a reply,
  // while "RAN-42" proves that something ran it.
  const QByteArray script = "#!/bin/sh\necho Content-Type: text/plain\necho\necho RAN-$((6*7))\n";
  for (const char* name : {"www/x.cgi", "www/x.pl", "www/x.php", "www/x.lua", "www/x.lp"}) {
    Write(name, script);
    // With the execute bit set, a missing permission cannot be the reason that a script did not
    // run.
    ASSERT_EQ(::chmod(home.path(name).toLocal8Bit().constData(), 0755), 0);
  }
  // Three kinds of server-side include: running a command, reading a file outside the folder by
  // relative path, and fetching a hidden file by its web path. The secrets they name would show up
  // as kSecretMarker if a directive were carried out.
  Write("www/a.shtml",
        "<!--#exec cmd=\"echo RAN-$((6*7))\" -->\n<!--#include file=\"../secret.txt\" "
        "-->\n<!--#include virtual=\"/SoftData.ini\" -->\n");
  Write("www/b.shtm", "<!--#include file=\"../secret.txt\" -->\n");
  ASSERT_TRUE(Start());
  for (const char* target :
       {"/x.cgi", "/x.pl", "/x.php", "/x.lua", "/x.lp", "/a.shtml", "/b.shtm"}) {
    const QByteArray reply = Get(target);
    EXPECT_FALSE(reply.contains(kRan)) << target;
    EXPECT_FALSE(reply.contains(kSecretMarker)) << target;
    EXPECT_EQ(Status(reply), 200) << target << ": served as it stands, " << reply.toStdString();
  }
  EXPECT_TRUE(Get("/a.shtml").contains("<!--#exec")) << "the directive goes out uninterpreted";

  // The body is thrown away and curl prints just the status code. Without any reply curl prints
  // 000, which becomes 0 and fails the checks for 400 or more, so a dead service does not pass as
  // a refusing one.
  const auto code = [&](const QStringList& arguments) {
    return Curl(QStringList{"-o", "/dev/null", "-w", "%{http_code}"} + arguments).toInt();
  };
  EXPECT_GE(code({"-X", "PUT", "--data-binary", "planted", Url("/new.txt")}), 400);
  EXPECT_GE(code({"-X", "DELETE", Url("/index.html")}), 400);
  EXPECT_GE(code({"-X", "MKCOL", Url("/made/")}), 400);
  EXPECT_GE(code({"-X", "POST", "--data", "x", Url("/x.cgi")}), 400);
  // The body is examined here and not the status, since a folder listing is what this method would
  // give away.
  const QByteArray propfind = Curl({"-X", "PROPFIND", "-H", "Depth: 1", Url("/")});
  EXPECT_FALSE(propfind.contains("index.html")) << propfind.toStdString();
  // A refusing status does not prove that nothing happened, so the disk is checked as well:
  // nothing planted, nothing made, nothing deleted.
  EXPECT_FALSE(QFileInfo::exists(home.path("www/new.txt")));
  EXPECT_FALSE(QFileInfo::exists(home.path("www/made")));
  EXPECT_TRUE(QFileInfo::exists(home.path("www/index.html")));
  EXPECT_EQ(Curl({"-I", "-o", "/dev/null", "-w", "%{http_code}", Url("/index.html")}), "200");
}

TEST_F(HttpFixture, LinksAndSpecialFilesLeadNowhere) {
  // The target is stored in the link as written, so a relative one is resolved from the folder
  // that holds the link, www, and not from the test's working folder.
  const auto link = [&](const char* target, const char* name) {
    ASSERT_TRUE(QFile::link(target, home.path(name))) << name;
  };
  // The database's file name is taken from the open connection, and the link climbs one level from
  // www to reach it.
  const QString database = QFileInfo(connection->Path()).fileName();
  link(QString("../" + database).toUtf8().constData(), "www/linkdb");
  link("../secret.txt", "www/secret.html");
  link("..", "www/up");
  link(home.path("secret.txt").toUtf8().constData(), "www/absolute.txt");
  // This target lies within the served folder but has a hidden name. The link's harmless name must
  // not make it available, so the name that counts is the one the link leads to.
  link("SoftData.ini", "www/renamed.html");
  link("index.html", "www/home.html");
  link("sub", "www/alias");
  Write("www/sub/page.html", kIndexPage);
  // Opening a FIFO for reading normally blocks until somebody writes to it. The 404 expected below
  // thus also shows that the request did not get stuck on the pipe.
  ASSERT_EQ(::mkfifo(home.path("www/pipe.html").toLocal8Bit().constData(), 0644), 0);
  ASSERT_TRUE(Start());
  for (const char* target : {"/linkdb", "/secret.html", "/up/secret.txt", "/absolute.txt",
                             "/renamed.html", "/pipe.html"}) {
    const QByteArray reply = Get(target);
    EXPECT_EQ(Status(reply), 404) << target << ": " << reply.left(200).toStdString();
    EXPECT_FALSE(reply.contains(kSecretMarker)) << target;
    // An SQLite database file begins with the text "SQLite format 3", so this word would betray
    // the database even where no secret marker is near.
    EXPECT_FALSE(reply.contains("SQLite")) << target;
  }
  EXPECT_TRUE(Get("/home.html").endsWith(kIndexPage)) << "a link within the folder is fine";
  EXPECT_TRUE(Get("/alias/page.html").endsWith(kIndexPage));
  EXPECT_EQ(Curl({Url("/sub/page.html")}), kIndexPage);
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", Url("/linkdb")}), "404");
}

TEST_F(HttpFixture, AProgramFolderBelowADottedFolderServesItsPages) {
  QTemporaryDir outer;
  // The closing slash matters, because the names below are appended to this path directly.
  const QString program = outer.path() + "/.local/share/VornZUD/";
  ASSERT_TRUE(QDir().mkpath(program + "www/.git"));
  for (const char* name : {"www/index.html", "www/page.html"}) {
    QFile file(program + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kIndexPage);
  }
  for (const char* name : {"www/.git/config", "www/SoftData.ini", "www/.env"}) {
    QFile file(program + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSecretMarker);
  }
  // The service is built by hand because its folders lie outside the fixture's home. Port 0 lets
  // the system pick a free port, which can be read from Port() only after a successful Start.
  service = std::make_unique<HttpService>(
      HttpRequestHandler::Options{connection->Path(), "test", 1, &registry});
  ASSERT_TRUE(service->Start({1, "127.0.0.1", 0, program + "www"}, program));
  port = service->Port();
  for (const char* target : {"/", "/index.html", "/page.html"})
    EXPECT_EQ(Curl({Url(target)}), kIndexPage) << target;
  // The names that start with a dot below www are still refused, so the leading part of the path
  // is left out of the judgement, not the rule itself.
  for (const char* target : {"/.git/config", "/SoftData.ini", "/.env", "/../SoftData.ini"})
    EXPECT_EQ(Status(Get(target)), 404) << target;
}

TEST_F(HttpFixture, SlowClientsLeaveRoomAndAreDropped) {
  HttpLimits limits;
  // A short head deadline keeps the test quick, yet it is twice the one second allowed below for
  // the good requests. A service that served them only after dropping a slow client would normally
  // miss that limit.
  limits.headSeconds = 2;
  ASSERT_TRUE(Start(1, limits));
  std::vector<int> slow;
  for (int i = 0; i < 5; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const char head[] = "GET /index.html HTTP/1.1\r\nHost: x\r\n"; // and never the blank line
    // The array ends in a zero byte that must not be sent, hence the minus one. MSG_NOSIGNAL turns
    // a write to a closed connection into an error instead of a signal that would end the whole
    // test program.
    ASSERT_EQ(::send(fd, head, sizeof head - 1, MSG_NOSIGNAL), ssize_t(sizeof head - 1));
    slow.push_back(fd);
  }
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(Get("/index.html").endsWith(kIndexPage));
  EXPECT_EQ(Get("/vb.htm?getweblanguage"),
            QByteArray(kNoCacheHeader) + "OK getweblanguage=9-1\r\n");
  EXPECT_LT(timer.elapsed(), 1000) << "answered beside five slow clients";
  for (const int fd : slow) {
    // Dropped at the head deadline (perhaps after a short error reply).
    EXPECT_TRUE(WaitUntil(
        [fd] {
          char buffer[512];
          pollfd p{fd, POLLIN, 0};
          // Neither call blocks, so WaitUntil can ask again. A positive count is some of an error
          // reply, and the next round reads on. Zero means the service closed the connection, and
          // a negative result after poll reported something means it was reset.
          return ::poll(&p, 1, 0) > 0 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0;
        },
        15000));
    ::close(fd);
  }
}

TEST_F(HttpFixture, UnknownAndKnownNamesCostOneDerivationOfTheSameLength) {
  // The stored hash is made with the full iteration count, so the known name has the same cost to
  // meet as the unknown one.
  AddUser("timed", "timed-pw", 2, 0x740, kPasswordHashIterations);
  ASSERT_TRUE(Start());
  // A name is checked against a hash of the program's strength whether it exists or not, so the
  // cost of a refusal tells nothing about the name.
  int source = 10;
  // The second round measures both names again, so a shortcut for a name that was refused before
  // would show as missing work.
  for (int i = 0; i < 2; ++i)
    for (const QByteArray user : {"timed", "nobody"}) {
      const PasswordWork work = ExchangeWork(port, WrongPasswordRequest(user), source++);
      EXPECT_EQ(work.derivations, 1u) << user.constData();
      EXPECT_EQ(work.iterations, std::uint64_t(kPasswordHashIterations)) << user.constData();
    }
}

TEST_F(HttpFixture, GuessesSentAtOnceGetNoMoreChecksThanOneAfterAnother) {
  AddUser("guarded", "guarded-pw", 2, 0x740, kPasswordHashIterations);
  ASSERT_TRUE(Start());
  const auto request = [](const QByteArray& password) {
    return "GET /vb.htm?paratest=authority HTTP/1.1\r\nHost: x\r\n" +
           BasicHeader("guarded", password) + "\r\n";
  };
  std::vector<int> guesses;
  // All guesses are sent before any reply is read, so they are pending together. Reading each
  // reply in turn would test only one guess after another.
  for (int i = 0; i < 40; ++i)
    guesses.push_back(OpenAndSend(port, request("guess-" + QByteArray::number(i))));
  const int right = OpenAndSend(port, request("guarded-pw"));
  // Beyond the few connections an address may hold, a guess is closed unanswered at once.
  int checked = 0;
  for (const int fd : guesses) {
    const QByteArray reply = ReadToEnd(fd);
    EXPECT_TRUE(reply == kRefusalHeader || reply.isEmpty()) << reply.toStdString();
    checked += reply == kRefusalHeader;
  }
  // At least one guess must have been answered with a refusal. Without this, a service that closed
  // every connection unanswered would pass the loop above.
  EXPECT_GE(checked, 1);
  const QByteArray afterGuesses = ReadToEnd(right);
  EXPECT_TRUE(afterGuesses == kRefusalHeader || afterGuesses.isEmpty())
      << "the right password after the guesses waits: " << afterGuesses.toStdString();
  // The rights 0x740 given to the user come back in decimal: 7 * 256 + 64 = 1856.
  EXPECT_EQ(RawExchange(port, request("guarded-pw"), "127.0.0.1", "127.0.5.1"),
            QByteArray(kNoCacheHeader) + "OK authority=1856\r\n")
      << "another address is not held back";
}

TEST_F(HttpFixture, ClearPasswordsOfOlderInstallationsAreHashedAndCostLikeTheOthers) {
  AddUser("timed", "timed-pw", 2, 0x740, kPasswordHashIterations);
  // The row is written straight into the table, so the password stands there in clear.
  const auto addClear = [](const QString& name, const QString& password) {
    ASSERT_GT(ExecuteInsert("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                            "values(?,?,?,?)",
                            {name, password, 0x740, 2}),
              0);
  };
  const auto stored = [](const QString& name) {
    db::Recordset rs = OpenRecordset("select UserPsw from UserList where UserName=?", {name});
    return rs.IsEOF() ? QString() : VariantToString(rs.Field("UserPsw"));
  };
  // The order matters: this row exists before Start, so hashing at the start can reach it, while
  // "imported" is added afterwards and is still clear when its first login comes.
  addClear("legacy", "legacy-pw");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(IsPasswordHash(stored("legacy"))) << "hashed when the service starts";
  addClear("imported", "imported-pw"); // a clear value that comes in while the service runs

  int source = 100;
  for (const QByteArray user : {"timed", "nobody", "legacy", "imported"}) {
    const PasswordWork work = ExchangeWork(port, WrongPasswordRequest(user), source++);
    EXPECT_EQ(work.derivations, 1u) << user.constData();
    EXPECT_EQ(work.iterations, std::uint64_t(kPasswordHashIterations)) << user.constData();
  }
  // This must be checked before the good login below, which replaces the clear value by a hash.
  EXPECT_EQ(stored("imported"), "imported-pw") << "a wrong password changes nothing";
  EXPECT_EQ(RawExchange(port, "GET /vb.htm?paratest=authority HTTP/1.1\r\n" +
                                  BasicHeader("imported", "imported-pw") + "\r\n"),
            QByteArray(kNoCacheHeader) + "OK authority=1856\r\n");
  EXPECT_TRUE(IsPasswordHash(stored("imported"))) << "hashed at the first good login";
}

TEST_F(HttpFixture, ARememberedLoginIsQuickButNoLoophole) {
  FakeClock clock;
  AddUser("poller", "poll-pw", 2, 0x740, kPasswordHashIterations);
  ASSERT_TRUE(Start());
  const QByteArray granted = QByteArray(kNoCacheHeader) + "OK authority=1856\r\n";
  const QByteArray good = BasicHeader("poller", "poll-pw");
  // The first login goes through the full check and is what makes the service remember it; the
  // polls below rely on that.
  ASSERT_EQ(Get(kAuthorityPath, good), granted);
  // The login is remembered by now, yet a wrong password for the same name still costs a
  // derivation. It comes from another address, so it adds nothing to the failures of the address
  // that polls.
  const PasswordWork check = ExchangeWork(port, WrongPasswordRequest("poller"), 200);
  EXPECT_EQ(check.derivations, 1u);
  const PasswordWork before = PasswordWorkDone();
  constexpr int kPolls = 20;
  for (int i = 0; i < kPolls; ++i)
    ASSERT_EQ(Get(kAuthorityPath, good), granted);
  EXPECT_EQ(PasswordWorkDone().derivations, before.derivations)
      << kPolls << " polls of a remembered login derive no key";

  // A changed password stops the remembered one at once, and so does deleting the user.
  ASSERT_TRUE(ExecuteSql("update UserList set UserPsw=? where UserName='poller'",
                         {HashPassword("new-pw", 1000)}));
  // The row was changed directly in the database, without telling the service. The old password
  // being refused shows that a remembered login is held against what is stored now.
  EXPECT_EQ(Get(kAuthorityPath, good), kRefusalHeader);
  EXPECT_EQ(Get(kAuthorityPath, BasicHeader("poller", "new-pw")), granted);
  ASSERT_TRUE(ExecuteSql("delete from UserList where UserName='poller'"));
  EXPECT_EQ(Get(kAuthorityPath, BasicHeader("poller", "new-pw")), kRefusalHeader);
  clock.Advance(kBackoffWindowMs); // those two refusals count: let them expire

  // Failures still count while a login is remembered, and refuse it too.
  const QByteArray admin = BasicHeader("admin", "admin-pw");
  ASSERT_EQ(Get(kAuthorityPath, admin), QByteArray(kNoCacheHeader) + "OK authority=32767\r\n");
  // The login just above is remembered, so its password would need no derivation. It is refused
  // after these guesses all the same, which shows that the failure count has its say even over a
  // remembered login.
  for (int i = 0; i < kBackoffFailures; ++i)
    ASSERT_EQ(Get(kAuthorityPath, BasicHeader("admin", "guess")), kRefusalHeader);
  EXPECT_EQ(Get(kAuthorityPath, admin), kRefusalHeader);
  clock.Advance(kBackoffWindowMs);
  EXPECT_EQ(Get(kAuthorityPath, admin), QByteArray(kNoCacheHeader) + "OK authority=32767\r\n");
  clock.Advance(kCredentialCacheMs);
  EXPECT_EQ(Get(kAuthorityPath, admin), QByteArray(kNoCacheHeader) + "OK authority=32767\r\n")
      << "an expired entry falls back to the full check";
}

} // namespace
