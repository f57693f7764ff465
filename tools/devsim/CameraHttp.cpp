/*
 * Answers one HTTP request for a simulated camera. The caller collects bytes until the empty line
 * has arrived, then hands them over for a complete response. The request passes checks in a fixed
 * order (size and request line, method, login, a failure set for the test, path), and the first
 * one that fails decides the status. Only then is the command carried out on the device, which
 * holds all the state; nothing is kept here between requests.
 */
#include "CameraHttp.h"

#include "SimDevice.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The length is taken from the body, so the two cannot disagree. Extra headers must bring their
// own line end, because the next "\r\n" is the empty line that closes the head. A status that is
// not in the table is sent with the reason "Error".
QByteArray Response(int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
  static const QMap<int, QByteArray> reasons = {
      {200, "OK"},        {400, "Bad Request"},        {401, "Unauthorized"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {500, "Internal Server Error"}};
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasons.value(status, "Error") +
         "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// The user and password of a Basic authorisation header, if the head has one.
bool BasicCredentials(const QList<QByteArray>& lines, QString* user, QString* password) {
  // The first authorisation header decides: another scheme, broken Base64 or a missing colon ends
  // the search with false, and later headers are not tried.
  for (const QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed().toLower() != "authorization")
      continue;
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (!value.toLower().startsWith("basic "))
      return false;
    // 6 is the length of "basic ". With the abort option a stray character makes the decoding fail
    // instead of being skipped.
    const auto result = QByteArray::fromBase64Encoding(value.mid(6).trimmed(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
      return false;
    const QByteArray& decoded = result.decoded;
    // The split is at the first colon, so a password may contain colons: "user:a:b" gives the
    // password "a:b".
    const qsizetype sep = decoded.indexOf(':');
    if (sep < 0)
      return false;
    *user = QString::fromUtf8(decoded.left(sep));
    *password = QString::fromUtf8(decoded.mid(sep + 1));
    return true;
  }
  return false;
}

// Checks the shape only, not the calendar: 2024/13/40 passes, 2024/1/4 does not.
bool ValidDate(const QString& date, const QString& time) {
  static const QRegularExpression d(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
  static const QRegularExpression t(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));
  return d.match(date).hasMatch() && t.match(time).hasMatch();
}

// Parameters are checked before the device is told, so a request answered with 400 or 404 never
// reaches HttpCommand. If several known parameters are present, the first one tested here wins and
// the others are not acted on.
QByteArray Command(const QUrl& url, SimDevice& device) {
  const QString path = url.path();
  const QString target = url.toString();
  const QUrlQuery query(url);
  if (path == QLatin1String("/ini.htm")) {
    device.HttpCommand(target);
    return Response(200, "ircutmode=" + QByteArray::number(device.IrCutMode()) +
                             "<br>firmware=" + device.Config().firmware.toUtf8() + "<br>");
  }
  if (path != QLatin1String("/vb.htm"))
    return Response(404, "not found");
  if (query.hasQueryItem(QStringLiteral("ircutmode"))) {
    bool ok = false;
    const int mode = query.queryItemValue(QStringLiteral("ircutmode")).toInt(&ok);
    if (!ok || mode < 0 || mode > 3)
      return Response(400, "bad ircutmode");
    device.HttpCommand(target, mode);
    return Response(200, "OK");
  }
  if (query.hasQueryItem(QStringLiteral("newdate"))) {
    const QString date = query.queryItemValue(QStringLiteral("newdate"));
    const QString time = query.queryItemValue(QStringLiteral("newtime"));
    if (!ValidDate(date, time))
      return Response(400, "bad date");
    // This command sets no filter mode, so -1 stands in its place. Date and time travel as one
    // text, such as "2024/05/06 07:08:09".
    device.HttpCommand(target, -1, date + QLatin1Char(' ') + time);
    return Response(200, "OK");
  }
  if (query.hasQueryItem(QStringLiteral("areazoomcontrol"))) {
    // Only the number of comma-separated parts is checked, not what they contain.
    if (query.queryItemValue(QStringLiteral("areazoomcontrol")).split(QLatin1Char(',')).size() != 5)
      return Response(400, "bad area");
    device.HttpCommand(target);
    return Response(200, "OK");
  }
  return Response(400, "unknown command");
}

} // namespace

bool HttpRequestComplete(const QByteArray& request) { return request.contains("\r\n\r\n"); }

QByteArray CameraHttpRespond(const QByteArray& request, SimDevice& device) {
  const qsizetype end = request.indexOf("\r\n\r\n");
  // The limit applies to the head before the empty line; whatever follows that line is not read.
  if (end < 0 || end > kMaxHttpRequest)
    return Response(400, "bad request");
  // Splitting at the line feed leaves a carriage return on the lines, which is why they are
  // trimmed before use.
  const QList<QByteArray> lines = request.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
    return Response(400, "bad request");
  if (first[0] != "GET")
    return Response(405, "GET only");
  QString user, password;
  // The login comes before the path, so an unknown page without a valid login gets 401, not 404.
  // The header tells the client to try again with Basic credentials.
  if (!BasicCredentials(lines.mid(1), &user, &password) || !device.CheckHttpLogin(user, password))
    return Response(401, "unauthorized", "WWW-Authenticate: Basic realm=\"camera\"\r\n");
  // Asked only after the login has passed, so a refused request does not reach a failure meant for
  // a real command.
  if (device.TakeFailure(SimOp::Http))
    return Response(500, "failed");
  const QUrl url(QString::fromUtf8(first[1]));
  if (!url.isValid() || !first[1].startsWith('/'))
    return Response(400, "bad path");
  return Command(url, device);
}
