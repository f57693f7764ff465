#pragma once
// The HTTP service tests: a program folder of the test's own with the encrypted database built
// from the shipped script, an administrator and an ordinary user, a home folder "www/" with an
// index page beside files that must never be served, and the real service on a free loopback
// port. Requests go through a raw socket, so every byte of a reply (and a second reply) shows.

#include "foundation/Base64.h"
#include "foundation/DbHelpers.h"
#include "servers/HttpService.h"
#include "servers/VtduMgr.h"
#include "shell/LocalDatabase.h"
#include "support/RawHttp.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "users/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// The page that answers an authorised user with his rights.
inline const QByteArray kAuthorityPath = "/vb.htm?paratest=authority";
inline constexpr char kSecretMarker[] = "SECRET-MARKER-7c1e";
inline constexpr char kIndexPage[] = "<html><body>VornZUD</body></html>\n";

inline QByteArray BasicHeader(const QByteArray& user, const QByteArray& password) {
  return "Authorization: Basic " + Base64Encode(user + ':' + password) + "\r\n";
}

// Runs curl with the arguments; its standard output, or "" when it failed to run.
inline QByteArray Curl(const QStringList& arguments) {
  QProcess curl;
  curl.start(QStringLiteral("curl"), QStringList{"-s", "--max-time", "20"} + arguments);
  if (!curl.waitForFinished(30000))
    return {};
  return curl.readAllStandardOutput();
}

class HttpFixture : public testing::Test {
protected:
  void SetUp() override {
    LocalDatabaseOptions options;
    options.programDir = home.dir();
    options.scriptPath = QString(VZ_RESOURCE_DIR) + "/SoftData_en.ini";
    options.password = "test";
    options.localAddress = "127.0.0.1";
    connection = OpenLocalDatabase(options).connection;
    ASSERT_TRUE(connection);
    SetAppConnection(connection);
    admin = AddUser("admin", "admin-pw", 1, 0x7FFF);
    op = AddUser("op", "op-pw", 2, 0x740);
    ASSERT_TRUE(QDir().mkpath(home.path("www/sub")));
    Write("www/index.html", kIndexPage);
    for (const char* secret :
         {"www/SoftData.ini", "www/Systemcfg.xml", "www/trace.log", "www/crash.RPT",
          "www/SysConfig.conf", "www/.hidden", "secret.txt", "www/SoftData.ini.broken-1"})
      Write(secret, kSecretMarker);
  }
  void TearDown() override {
    service.reset();
    SetAppConnection(nullptr);
  }

  // Few iterations keep the tests quick; pass the program's own count where the cost matters.
  int AddUser(const QString& name, const QString& password, int level, int rights,
              int iterations = 1000) {
    return int(ExecuteInsert("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                             "values(?,?,?,?)",
                             {name, HashPassword(password, iterations), rights, level}));
  }
  void Write(const QString& relative, const QByteArray& bytes) {
    QFile file(home.path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  HttpServerConfig Config(int port = 0) const {
    return {1, QStringLiteral("127.0.0.1"), port, home.path("www/")};
  }
  bool Start(int languageIndex = 1, const HttpLimits& limits = {}) {
    service = std::make_unique<HttpService>(
        HttpRequestHandler::Options{connection->Path(), "test", languageIndex, &registry}, limits);
    const bool started = service->Start(Config(), home.dir());
    port = service->Port();
    return started && port > 0;
  }
  QByteArray Get(const QByteArray& target, const QByteArray& headers = {}) const {
    return RawExchange(port,
                       "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
  }
  QString Url(const QString& target) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target);
  }

  TempHome home;
  std::shared_ptr<db::Connection> connection;
  VtduMgr registry;
  std::unique_ptr<HttpService> service;
  int port = 0;
  int admin = 0;
  int op = 0;
};
