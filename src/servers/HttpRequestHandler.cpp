/*
 * Answers three queries under one path and hands every other request back unanswered. The
 * authority and device list replies borrow a database connection and pass it to Authenticate,
 * which turns the Authorization header into a caller with id, level and rights; the language reply
 * needs no login. Authenticate goes from cheap to costly: the address's backoff, the header, the
 * user rows, the cache of verified headers and only then a password hash. Backoff, cache and
 * connection pool are shared by all requests of one handler.
 */
#include "servers/HttpRequestHandler.h"

#include "foundation/Base64.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanguageCodePage.h"
#include "platform/Clock.h"
#include "servers/DeviceListText.h"
#include "servers/VtduMgr.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"

#include <QLocale>

namespace {

// Checked in place of a password when the name is unknown, so that an unknown name takes as long
// as a wrong password: the same scheme and count as stored passwords. No password derives to it.
QString UnknownUserHash() {
  return QStringLiteral("$pbkdf2-sha256$%1$VW5rbm93blVzZXJTYWx0IQ==$%2")
      .arg(kPasswordHashIterations)
      .arg(QString::fromLatin1(QByteArray(32, '\0').toBase64()));
}

} // namespace

QByteArray FormatHttpDate(const QDateTime& at) {
  return QLocale::c().toString(at.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss").toLatin1() + " GMT";
}

std::optional<BasicCredentials> ParseBasicCredentials(const QByteArray& value) {
  const QByteArray trimmed = value.trimmed();
  const qsizetype blank = trimmed.indexOf(' ');
  if (blank < 0 || trimmed.left(blank).toLower() != "basic")
    return std::nullopt;
  const QByteArray encoded = trimmed.mid(blank + 1).trimmed();
  // Bounds the text before any decoding. The decoded size is tested again because 127 bytes take
  // 172 Base64 characters, and 172 characters can hold up to 129 bytes.
  if (encoded.size() > Base64EncodedSize(kCredentialsMax))
    return std::nullopt;
  QByteArray decoded;
  if (!Base64Decode(encoded, &decoded) || decoded.size() > kCredentialsMax)
    return std::nullopt;
  // The first colon splits, so "a:b:c" gives user "a" and password "b:c".
  const qsizetype colon = decoded.indexOf(':');
  if (colon < 0)
    return std::nullopt;
  return BasicCredentials{decoded.left(colon), decoded.mid(colon + 1)};
}

HttpRequestHandler::HttpRequestHandler(const Options& options)
    : options_(options), pool_(options.databasePath, options.databaseKey) {
  if (!options_.registry)
    options_.registry = &VtduMgr::Instance();
}

// The leading :: reaches the free function, which the member of the same name hides. Without a
// connection nothing is changed, and a clear password then stays until its user next logs in.
void HttpRequestHandler::HashClearPasswords() {
  const ConnectionPool::Lease db = pool_.Borrow();
  if (db.get())
    ::HashClearPasswords(*db.get());
}

HttpReply HttpRequestHandler::Handle(const HttpRequest& request) {
  if (request.path != kVbPath || !request.query)
    return {};
  const QByteArray& query = *request.query;
  // This query and the language one must match whole, so "paratest=authority&x=1" is left to the
  // library, while the device list key may be followed by a name.
  if (query == kAuthorityQuery)
    return Authority(request);
  if (query.contains(kDeviceListKey))
    return DeviceList(request);
  if (query == kLanguageQuery)
    return Language();
  return {};
}

HttpRequestHandler::Caller HttpRequestHandler::Authenticate(const HttpRequest& request,
                                                            db::Connection* db) {
  // Starts as Refused, so each early return below refuses unless it sets something else.
  Caller caller;
  const std::int64_t now = Clock::instance().tickMs();
  if (backoff_.IsBlocked(request.remoteAddress, now))
    return caller;
  std::optional<BasicCredentials> credentials;
  QByteArray header;
  for (const auto& [name, value] : request.headers)
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
      header = value;
      credentials = ParseBasicCredentials(value); // the first such line only
      break;
    }
  // Missing or malformed credentials are refused before BeginCheck, so they are not counted as a
  // failed login of the address.
  if (!credentials || !db)
    return caller;
  db::Error error;
  db::Recordset rs = db->Query("SELECT * FROM [UserList] order by UserID asc", {}, &error);
  if (!rs.IsOpen()) {
    DebugTrace(u"HTTP user check: %s\n", error.message);
    return caller;
  }
  if (rs.IsEOF()) {
    caller.check = Check::NoUsers;
    return caller;
  }
  std::vector<UserRow> rows;
  for (; !rs.IsEOF(); rs.MoveNext())
    rows.push_back({VariantToInt(rs.Field("UserID")), VariantToString(rs.Field("UserName")),
                    VariantToString(rs.Field("UserPsw")), VariantToInt(rs.Field("UserRight")),
                    VariantToInt(rs.Field("UserLevel")), 0, 0});
  const QString name = FromPeerText(credentials->user, options_.languageIndex);
  const UserRow* row = FindUserRow(rows, name, Qt::CaseSensitive);
  const std::optional<CredentialCache::Entry> known = verified_.Find(header, now);
  // A remembered header counts only while the row still has the same name and stored password;
  // changing the password in the database therefore forces a full check at the next request.
  if (!row || !known || known->user != row->UserName || known->storedPassword != row->UserPsw) {
    // A check that begins here must reach EndCheck below, so no return may be put between the two.
    if (!backoff_.BeginCheck(request.remoteAddress, now))
      return caller;
    static const QString unknownUser = UnknownUserHash();
    const QString password = FromPeerText(credentials->password, options_.languageIndex);
    const bool clear = row && !IsPasswordHash(row->UserPsw);
    // A hash is derived whatever the row holds. For a clear password this result is dropped and
    // the comparison below decides; for an unknown name the missing row refuses regardless of it.
    bool matches = VerifyPassword(row && !clear ? row->UserPsw : unknownUser, password);
    if (clear) { // costs what a hash costs, and is a hash from now on
      matches = VerifyPassword(row->UserPsw, password);
      if (matches)
        db->Execute(QStringLiteral("update [UserList] set UserPsw = ? where UserID = ?"),
                    {HashPassword(password), row->UserID});
    }
    backoff_.EndCheck(request.remoteAddress, now, !row || !matches);
    if (!row || !matches) {
      DebugTrace(u"HTTP login of \"%s\" from %s refused\n", name,
                 QString::fromLatin1(request.remoteAddress));
      return caller;
    }
    // When a clear password was just replaced by its hash, this still remembers the old stored
    // value, so the next request is checked once more and remembered with the hash.
    verified_.Remember(header, row->UserName, row->UserPsw, now);
  }
  // Follows the field order of Caller, level before rights, the reverse of UserRow; swapping these
  // two ints would compile and mix them up.
  caller = {Check::Granted, row->UserName, row->UserID, row->UserLevel, row->UserRight};
  return caller;
}

HttpReply HttpRequestHandler::Authority(const HttpRequest& request) {
  const ConnectionPool::Lease db = pool_.Borrow();
  const Caller caller = Authenticate(request, db.get());
  switch (caller.check) {
  // With an empty user table the request goes to the library's own handling instead of getting a
  // 401; DeviceList refuses in that case.
  case Check::NoUsers: return {};
  case Check::Refused: return {true, kRefusalHeader};
  case Check::Granted: break;
  }
  return {true, QByteArray(kNoCacheHeader) + "OK authority=" + QByteArray::number(caller.rights) +
                    "\r\n"};
}

HttpReply HttpRequestHandler::DeviceList(const HttpRequest& request) {
  const ConnectionPool::Lease db = pool_.Borrow();
  const Caller caller = Authenticate(request, db.get());
  // The name begins where it would after the key at the start of the query.
  const QByteArray raw =
      QByteArray::fromPercentEncoding(request.query->mid(qsizetype(sizeof kDeviceListKey) - 1));
  // Converted after percent-decoding, since one escape yields one byte, which may be only part of
  // a character. Whatever follows the name counts as part of it: "username=bob&x=1" asks for
  // "bob&x=1".
  const QString user = FromPeerText(raw, options_.languageIndex);
  // The list goes to the very row the name finds, never to a look-alike of it.
  int listed = 0;
  int listedLevel = 0;
  // The order matters: the connection may be null, and only a granted caller proves that it is
  // not.
  const bool found = caller.check == Check::Granted &&
                     GetUserIdAndLevel(*db.get(), user, &listed, &listedLevel) == 0;
  // An administrator passes even when the name finds no row. Others need the found id to be their
  // own: caller 5 asking for a name with id 7 gets the 401.
  if (caller.check != Check::Granted ||
      (caller.level != kAdministratorLevel && (!found || listed != caller.id)))
    return {true, kRefusalHeader};
  // An administrator asking for a name of 24 characters gets a 200 with Content-Length 0.
  const QByteArray body =
      user.size() <= kDeviceListNameMax // a longer name names nobody
          ? deviceLists_.Text(*db.get(), user, options_.languageIndex, *options_.registry)
          : QByteArray();
  const QByteArray header =
      "HTTP/1.1 200 OK\r\nDate: " + FormatHttpDate(QDateTime::currentDateTimeUtc()) +
      "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
      "\r\nConnection:  close\r\n\r\n";
  return {true, header + body};
}

// Index 0 selects the first text and every other index the second.
HttpReply HttpRequestHandler::Language() const {
  return {true,
          QByteArray(kNoCacheHeader) + (options_.languageIndex == 0 ? "OK getweblanguage=4-2\r\n"
                                                                    : "OK getweblanguage=9-1\r\n")};
}
