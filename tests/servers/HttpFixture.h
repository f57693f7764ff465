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

// A connection to the port that has sent the bytes; -1 when it could not. A source address, when
// given, is the loopback address the request comes from.
inline int OpenAndSend(int port, const QByteArray& bytes, const char* address = "127.0.0.1",
                       const char* source = nullptr) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (source) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(quint16(port));
  ::inet_pton(AF_INET, address, &to.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes (or goes quiet for 20 s); closes the connection.
inline QByteArray ReadToEnd(int fd) {
  QByteArray reply;
  char buffer[65536];
  pollfd p{fd, POLLIN, 0};
  while (fd >= 0 && ::poll(&p, 1, 20000) > 0) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    reply.append(buffer, n);
  }
  if (fd >= 0)
    ::close(fd);
  return reply;
}

// The whole reply to the bytes sent, read until the server closes; "" when nothing connects.
inline QByteArray RawExchange(int port, const QByteArray& bytes, const char* address = "127.0.0.1",
                              const char* source = nullptr) {
  return ReadToEnd(OpenAndSend(port, bytes, address, source));
}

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
  bool Start(int languageIndex = 1) {
    service = std::make_unique<HttpService>(
        HttpRequestHandler::Options{connection->Path(), "test", languageIndex, &registry});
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
