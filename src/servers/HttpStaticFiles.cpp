/*
 * Decides which file below the home folder a request path may reach, and supplies the rules for
 * its type, byte range and version. The functions keep no state between calls and work on plain
 * values, so the caller brings the file's size, inode and times. HttpServableFile applies
 * IsHiddenHttpPath twice, to the requested path and to the resolved one. IfRangeHolds compares a
 * request's value with what FileValidators made for the file as it is now.
 */
#include "servers/HttpStaticFiles.h"

#include "servers/HttpRequestHandler.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <utility>

// One bad name anywhere in the path hides all below it, so "old.db/page.html" is refused like
// "old.db". The pattern with a dot on both sides catches copies such as "setup.ini.bak", while
// "key" must be the whole name.
bool IsHiddenHttpPath(const QString& relative) {
  static const QRegularExpression secret(
      QStringLiteral(R"(\.ini$|\.ini\.|\.db$|\.xml$|\.conf$|\.rpt$|\.log$|^key$)"),
      QRegularExpression::CaseInsensitiveOption);
  const QStringList names = relative.split('/', Qt::SkipEmptyParts);
  return std::any_of(names.begin(), names.end(), [](const QString& name) {
    return name.startsWith('.') || secret.match(name).hasMatch();
  });
}

QString HttpServableFile(const QString& home, const QByteArray& requestPath,
                         const QString& indexName) {
  const QString relative = QString::fromUtf8(requestPath);
  if (relative.contains(QChar(0)) || IsHiddenHttpPath(relative)) // also every "." and ".."
    return {};
  // Dropping the empty parts turns "//a///b" into "a/b".
  QFileInfo info(home + '/' + relative.split('/', Qt::SkipEmptyParts).join('/'));
  if (info.isDir())
    info.setFile(info.filePath() + '/' + indexName);
  // Resolving follows links and gives an empty string for a missing file, which then fails the
  // prefix test. The '/' after home keeps out a sibling such as "/srv/www2" when home is
  // "/srv/www".
  const QString real = info.canonicalFilePath();
  if (!real.startsWith(home + '/') || !QFileInfo(real).isFile())
    return {};
  return IsHiddenHttpPath(real.mid(home.size() + 1)) ? QString() : real;
}

const char* HttpMimeType(const QString& file) {
  static const std::pair<const char*, const char*> types[] = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"css", "text/css"},          {"js", "application/javascript"},
      {"json", "application/json"}, {"txt", "text/plain"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"bmp", "image/bmp"},         {"ico", "image/x-icon"},
      {"svg", "image/svg+xml"},     {"pdf", "application/pdf"},
      {"zip", "application/zip"},   {"mp4", "video/mp4"},
      {"avi", "video/x-msvideo"},   {"wav", "audio/wav"},
      {"mp3", "audio/mpeg"},
  };
  // Only the part after the last dot counts, in lower case: "A.PNG" is a PNG, and "a.tar.gz" is
  // looked up as "gz" and falls through to plain bytes.
  const QString suffix = QFileInfo(file).suffix().toLower();
  for (const auto& [extension, type] : types)
    if (suffix == QLatin1String(extension))
      return type;
  return "application/octet-stream";
}

namespace {

// A run of decimal digits as a number; -1 when it is empty, holds anything else or overflows.
qint64 ByteNumber(const QByteArray& text) {
  // Eighteen digits always fit in a qint64, so the conversion cannot overflow. Testing each
  // character also refuses signs, which toLongLong would accept.
  if (text.isEmpty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return text.toLongLong();
}

} // namespace

// For a file of 1000 bytes, "bytes=200-299" gives offset 200 and length 100, "bytes=900-" gives
// 900 and 100, and "bytes=-300" gives 700 and 300.
HttpByteRange ParseHttpRange(const QByteArray& header, qint64 size) {
  const HttpByteRange whole{HttpByteRange::Whole, 0, size};
  const QByteArray value = header.trimmed();
  if (!value.startsWith("bytes="))
    return whole;
  const QByteArray spec = value.mid(6).trimmed();
  const qsizetype dash = spec.indexOf('-');
  if (dash < 0 || spec.contains(','))
    return whole;
  // -1 stands for both a missing and a malformed number, so the code below looks at dash and
  // lastText to tell them apart.
  const qint64 first = dash == 0 ? -1 : ByteNumber(spec.left(dash).trimmed());
  const QByteArray lastText = spec.mid(dash + 1).trimmed();
  const qint64 last = lastText.isEmpty() ? -1 : ByteNumber(lastText);
  if (dash == 0) { // the last bytes
    if (last < 0)
      return whole;
    if (last == 0 || size == 0)
      return {HttpByteRange::Unsatisfiable, 0, 0};
    // Asking for more than there is gives all of it: the last 5000 bytes of 1000 become offset 0,
    // length 1000.
    const qint64 length = std::min(last, size);
    return {HttpByteRange::Part, size - length, length};
  }
  if (first < 0 || (!lastText.isEmpty() && (last < 0 || last < first)))
    return whole;
  // An empty file ends here for any valid first byte, so size - 1 below is never negative.
  if (first >= size)
    return {HttpByteRange::Unsatisfiable, 0, 0};
  const qint64 end = lastText.isEmpty() ? size - 1 : std::min(last, size - 1);
  return {HttpByteRange::Part, first, end - first + 1};
}

QByteArray HttpOriginForm(const QByteArray& target) {
  const qsizetype scheme = target.indexOf("://");
  if (scheme <= 0 || target.startsWith('/') ||
      !std::all_of(target.begin(), target.begin() + scheme,
                   [](char c) { return std::isalpha(uchar(c)); }))
    return target;
  const qsizetype path = target.indexOf('/', scheme + 3);
  const qsizetype query = target.indexOf('?', scheme + 3);
  if (path >= 0 && (query < 0 || path < query))
    return target.mid(path);
  return '/' + (query >= 0 ? target.mid(query) : QByteArray());
}

HttpValidators FileValidators(quint64 inode, qint64 size, qint64 modifiedNs, qint64 nowNs) {
  constexpr qint64 kSecondNs = 1000000000;
  HttpValidators v;
  v.etag = '"' + QByteArray::number(inode, 16) + '-' + QByteArray::number(size, 16) + '-' +
           QByteArray::number(modifiedNs, 16) + '"';
  v.lastModified = FormatHttpDate(QDateTime::fromSecsSinceEpoch(modifiedNs / kSecondNs, Qt::UTC));
  // The date holds whole seconds, so a file could change again within the same second and keep its
  // date. Modified at 5.2 s, it is weak at 5.9 s and strong from 6.2 s.
  v.dateIsStrong = nowNs - modifiedNs >= kSecondNs;
  return v;
}

bool IfRangeHolds(const char* ifRange, const HttpValidators& current) {
  if (!ifRange)
    return true;
  const QByteArray value = QByteArray(ifRange).trimmed();
  // A weak tag starts with W, not a quote, so it goes on to the date comparison and fails there.
  // Dates must match as text; a later one does not count.
  if (value.startsWith('"')) // an entity tag, compared strongly
    return value == current.etag;
  return current.dateIsStrong && value == current.lastModified;
}
