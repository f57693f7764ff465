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

// The request target in origin form ("/path?query"): an absolute-form target
// ("http://host:port/path?query", as a proxy is sent) loses its scheme and authority.
QByteArray HttpOriginForm(const QByteArray& target);

// What tells one version of a file from another: a strong entity tag of its inode, size and
// modification time to the nanosecond, and its Last-Modified date, which is a strong validator
// only once the file is at least a second older than the reply.
struct HttpValidators {
  QByteArray etag;
  QByteArray lastModified;
  bool dateIsStrong = false;
};
HttpValidators FileValidators(quint64 inode, qint64 size, qint64 modifiedNs, qint64 nowNs);
// Whether a Range may be honoured beside the request's If-Range value (null: none was sent): only
// when it names this very version of the file, so a download resumed across a replaced file gets
// the whole new file instead of a mix of two.
bool IfRangeHolds(const char* ifRange, const HttpValidators& current);
