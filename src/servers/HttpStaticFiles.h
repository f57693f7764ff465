#pragma once
// Which file of the home folder a request may have, and which part of it. Only regular files whose
// real path lies inside the home folder are served. Hidden names and names of settings, accounts,
// keys or traces are judged on the path below the home folder (the requested one and the real one,
// so a link cannot rename a secret), never on the folders above it, which may well be hidden
// themselves.

#include <QByteArray>
#include <QString>

// True when a path below the home folder ("sub/page.html") must not be served.
bool IsHiddenHttpPath(const QString& relative);
// The real path of the file that a decoded request path names below the home folder (canonical,
// without a trailing '/'), the index page for a folder; "" when it names nothing to serve.
QString HttpServableFile(const QString& home, const QByteArray& requestPath,
                         const QString& indexName = QStringLiteral("index.html"));
// The Content-Type of a served file by its extension; unknown ones are plain bytes.
const char* HttpMimeType(const QString& file);

// The part of a file of `size` bytes that a Range header asks for. Only one range of bytes is
// served; anything else (several ranges, another unit, a malformed value) gets the whole file, as
// a server may answer.
struct HttpByteRange {
  enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
  qint64 offset = 0;
  qint64 length = 0; // of the part; the whole size for Whole
};
HttpByteRange ParseHttpRange(const QByteArray& header, qint64 size);
