#pragma once
// The answers of the HTTP service under "/vb.htm": the authority query, the web language and the
// device list of a user. Everything else is left to the server library (static files).
//
// Reply bytes are those the web clients know. Which requests get them is stricter than the
// clients need: credentials are checked against the stored password hashes, the device list is
// given only to a request whose Basic credentials name that user or an administrator, an address
// that keeps failing is refused for a while without any check, an unknown name costs as much as a
// wrong password, and every request gets at most one reply. No password reaches a trace.

#include "servers/ConnectionPool.h"
#include "servers/CredentialCache.h"
#include "servers/DeviceListCache.h"
#include "servers/LoginBackoff.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <utility>
#include <vector>

class VtduMgr;

inline constexpr char kVbPath[] = "/vb.htm";
inline constexpr char kAuthorityQuery[] = "paratest=authority";
inline constexpr char kLanguageQuery[] = "getweblanguage";
inline constexpr char kDeviceListKey[] = "cmd=get&device=all&username=";
inline constexpr int kDeviceListNameMax = 23;
inline constexpr int kCredentialsMax = 127;

inline constexpr char kNoCacheHeader[] =
    "HTTP/1.1 200 OK\r\nPragma: no-cache\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
inline constexpr char kRefusalHeader[] = "HTTP/1.1 401 Unauthorized\r\nPragma: no-cache\r\n"
                                         "Cache-Control: no-store\r\nConnection: close\r\n\r\n";

struct HttpRequest {
  QByteArray path;                 // without the query
  std::optional<QByteArray> query; // absent when the request has none
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray remoteAddress;
};

struct HttpReply {
  bool answered = false; // false: the library goes on with its own handling
  QByteArray bytes;
};

// "Mon, 14 Dec 2026 17:01:19 GMT": the time in UTC with English names.
QByteArray FormatHttpDate(const QDateTime& at);

// Basic credentials of an Authorization value; none for another scheme, a value that is not
// Base64, decodes to more than kCredentialsMax bytes or holds no ':'.
struct BasicCredentials {
  QByteArray user;
  QByteArray password; // may itself hold ':'
};
std::optional<BasicCredentials> ParseBasicCredentials(const QByteArray& value);

class HttpRequestHandler {
public:
  struct Options {
    QString databasePath;
    QByteArray databaseKey;
    int languageIndex = 1;
    const VtduMgr* registry = nullptr; // the program's registry when null
  };
  explicit HttpRequestHandler(const Options& options);

  HttpReply Handle(const HttpRequest& request);
  // Stores the hash of every clear password of an older installation, so that no name answers
  // faster than the others.
  void HashClearPasswords();

private:
  enum class Check { Granted, Refused, NoUsers };
  struct Caller {
    Check check = Check::Refused;
    QString name;
    int id = 0;
    int level = 0;
    int rights = 0;
  };
  Caller Authenticate(const HttpRequest& request, db::Connection* db);
  HttpReply Authority(const HttpRequest& request);
  HttpReply DeviceList(const HttpRequest& request);
  HttpReply Language() const;

  Options options_;
  ConnectionPool pool_;
  LoginBackoff backoff_;
  CredentialCache verified_;
  DeviceListCache deviceLists_;
};
