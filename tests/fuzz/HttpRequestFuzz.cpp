// Requests of HTTP clients are outside input: whatever path, query and header lines arrive, the
// handler answers at most once, with one of its own replies, and stays inside every buffer; a
// request the handler leaves alone names no file outside the home folder and no hidden one, and
// a range it asks for lies inside the file.
#include "foundation/Base64.h"
#include "platform/DbConnection.h"
#include "servers/HttpRequestHandler.h"
#include "servers/HttpStaticFiles.h"
#include "servers/VtduMgr.h"
#include "users/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A database with the tables the handler reads and one user "a" with password "b".
HttpRequestHandler& Handler() {
  static QTemporaryDir dir;
  static std::unique_ptr<HttpRequestHandler> handler = [] {
    const QString path = dir.path() + "/SoftData.ini";
    auto db = db::Connection::Open(path, "k", db::OpenMode::Create);
    for (const char* sql :
         {"create table UserList(UserID INTEGER PRIMARY KEY AUTOINCREMENT, UserName TEXT, "
          "UserPsw TEXT, UserRight INTEGER, UserLevel INTEGER)",
          "create table DeviceAssignInfo(ID INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER, "
          "DevType INTEGER, DevID INTEGER, ParentID INTEGER)",
          "create table AreaMng(AreaID INTEGER PRIMARY KEY AUTOINCREMENT, AreaName TEXT, "
          "ParentAreaID INTEGER)",
          "create table DevMng(DevID INTEGER PRIMARY KEY AUTOINCREMENT, AreaID INTEGER, ServerName "
          "TEXT, DevIP TEXT, DevPort INTEGER, HttpPort INTEGER, nType INTEGER, LoginName TEXT, "
          "LoginPsw TEXT, VtduID INTEGER)",
          "create table ChannelMng(ChannelID INTEGER PRIMARY KEY AUTOINCREMENT, DevID INTEGER, "
          "ChNo INTEGER, ChName TEXT, StreamType INTEGER)",
          "insert into AreaMng(AreaName,ParentAreaID) values('A',0)",
          "insert into DevMng(AreaID,ServerName,nType,VtduID) values(1,'D',64,1)",
          "insert into ChannelMng(DevID,ChNo,ChName) values(1,1,'C')"})
      db->Execute(sql);
    db->Execute("insert into UserList(UserName,UserPsw,UserRight,UserLevel) values('a',?,1,1)",
                {HashPassword("b", 1)});
    VtduInfo server;
    server.SvrID = 1;
    VtduMgr::Instance().AddVtdu(server);
    return std::make_unique<HttpRequestHandler>(HttpRequestHandler::Options{path, "k", 0, nullptr});
  }();
  return *handler;
}

// A home folder with a page, a secret beside it and a link out of it.
const QString& Home() {
  static QTemporaryDir dir;
  static const QString home = [] {
    QDir(dir.path()).mkpath("www/sub");
    for (const char* name : {"www/index.html", "www/sub/a.txt", "www/SoftData.ini", "secret"}) {
      QFile file(dir.path() + '/' + name);
      file.open(QIODevice::WriteOnly);
    }
    QFile::link("../secret", dir.path() + "/www/out");
    return QFileInfo(dir.path() + "/www").canonicalFilePath();
  }();
  return home;
}

} // namespace

// Lines: the path, then the query ("?" first, else none), then "name:value" header lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> lines =
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
  HttpRequest request;
  request.path = lines.value(0);
  request.remoteAddress = "127.0.0.1";
  if (lines.size() > 1 && lines[1].startsWith('?'))
    request.query = lines[1].mid(1);
  for (qsizetype i = 2; i < lines.size() && i < 66; ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    request.headers.emplace_back(lines[i].left(colon),
                                 colon < 0 ? QByteArray() : lines[i].mid(colon + 1));
    ParseBasicCredentials(request.headers.back().second);
    const HttpByteRange range = ParseHttpRange(request.headers.back().second, 1000);
    if (range.kind == HttpByteRange::Part &&
        (range.offset < 0 || range.length <= 0 || range.offset + range.length > 1000))
      std::abort();
  }
  const HttpReply reply = Handler().Handle(request);
  if (!reply.answered && !reply.bytes.isEmpty())
    std::abort();
  const QString file = HttpServableFile(Home(), request.path);
  if (!file.isEmpty() &&
      (!file.startsWith(Home() + '/') || IsHiddenHttpPath(file.mid(Home().size() + 1))))
    std::abort();
  if (reply.answered &&
      (!reply.bytes.startsWith("HTTP/1.1 ") || reply.bytes.count("HTTP/1.1 ") != 1))
    std::abort();
  return 0;
}
