#include "servers/HttpStaticFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>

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
  QFileInfo info(home + '/' + relative.split('/', Qt::SkipEmptyParts).join('/'));
  if (info.isDir())
    info.setFile(info.filePath() + '/' + indexName);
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
  const QString suffix = QFileInfo(file).suffix().toLower();
  for (const auto& [extension, type] : types)
    if (suffix == QLatin1String(extension))
      return type;
  return "application/octet-stream";
}

namespace {

// A run of decimal digits as a number; -1 when it is empty, holds anything else or overflows.
qint64 ByteNumber(const QByteArray& text) {
  if (text.isEmpty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return text.toLongLong();
}

} // namespace

HttpByteRange ParseHttpRange(const QByteArray& header, qint64 size) {
  const HttpByteRange whole{HttpByteRange::Whole, 0, size};
  const QByteArray value = header.trimmed();
  if (!value.startsWith("bytes="))
    return whole;
  const QByteArray spec = value.mid(6).trimmed();
  const qsizetype dash = spec.indexOf('-');
  if (dash < 0 || spec.contains(','))
    return whole;
  const qint64 first = dash == 0 ? -1 : ByteNumber(spec.left(dash).trimmed());
  const QByteArray lastText = spec.mid(dash + 1).trimmed();
  const qint64 last = lastText.isEmpty() ? -1 : ByteNumber(lastText);
  if (dash == 0) { // the last bytes
    if (last < 0)
      return whole;
    if (last == 0 || size == 0)
      return {HttpByteRange::Unsatisfiable, 0, 0};
    const qint64 length = std::min(last, size);
    return {HttpByteRange::Part, size - length, length};
  }
  if (first < 0 || (!lastText.isEmpty() && (last < 0 || last < first)))
    return whole;
  if (first >= size)
    return {HttpByteRange::Unsatisfiable, 0, 0};
  const qint64 end = lastText.isEmpty() ? size - 1 : std::min(last, size - 1);
  return {HttpByteRange::Part, first, end - first + 1};
}
