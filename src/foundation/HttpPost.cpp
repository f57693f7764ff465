/*
 * Turns a url and a form text into one blocking POST on a socket of its own and hands the reply
 * back as bytes. IsOwnPlatformDomain builds the form, HttpPost adapts it to fixed caller buffers,
 * and SendRequest runs the exchange: split the url, look up the host, connect, send, read the
 * header, read the body. Header and body come from the same ByteSource, so the header reader has
 * to stop exactly at the blank line for the body to start in the right place. No state survives
 * between calls.
 */
#include "foundation/HttpPost.h"

#include "foundation/XmlDocument.h"
#include "platform/SettingsStore.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBodyBlock = 511;

// Copies at most size - 1 bytes of text into out and terminates it.
void copyCut(char* out, int size, const char* text, size_t length) {
  // size must be at least 1: with 0, size - 1 would become a huge size_t and the cut would no
  // longer limit anything.
  const size_t n = std::min(length, size_t(size - 1));
  std::memcpy(out, text, n);
  out[n] = 0;
}

// HTTP/1.0 suits a body that ends when the server closes: ReadPostReplyBody neither decodes chunks
// nor looks at a length line. The body is appended by length, not as a C string, and an empty one
// is sent without Content-Length.
QByteArray requestText(const char* path, const char* host, const char* body, int length) {
  QByteArray text;
  text += "POST ";
  text += path;
  text += " HTTP/1.0\r\n";
  text += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
          "application/vnd.ms-excel, application/msword, application/vnd.ms-powerpoint, */*\r\n";
  text += "Accept-Language: en-us\r\n";
  text += "Accept-Encoding: gzip, deflate\r\n";
  text += "User-Agent: Mozilla/4.0\r\n";
  if (length > 0)
    text += "Content-Length: " + QByteArray::number(length) + "\r\n";
  text += "Host: ";
  text += host;
  text += "\r\n";
  text += "Content-Type: application/x-www-form-urlencoded\r\n";
  text += "\r\n";
  if (length > 0)
    text.append(body, length);
  return text;
}

// Looks at errno, so it has to run straight after the failed read, before another call can change
// it.
bool timedOut(int result) { return result < 0 && errno == ETIMEDOUT; }

} // namespace

void ByteBuffer::Append(const char* data, int size) {
  if (size <= 0)
    return;
  if (bytes_.size() + size_t(size) > bytes_.capacity()) {
    // The lower bound of 10 keeps the doubling from starting at 0, where it would never end. With
    // 8 bytes held and room for 10, appending 5 needs 13, so the room becomes 20.
    size_t room = std::max<size_t>(bytes_.capacity(), 10);
    while (room < bytes_.size() + size_t(size))
      room *= 2;
    bytes_.reserve(room);
  }
  bytes_.insert(bytes_.end(), data, data + size);
}

BOOL IsHostChar(char c) {
  // isalnum is undefined for negative values, which a plain char above 0x7F can be; hence the
  // cast.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
}

void ParseUrl(char scheme[20], const char* url, char host[256], char path[1024], int* port) {
  scheme[0] = host[0] = path[0] = 0;
  *port = 80;
  const QByteArray original(url ? url : "");
  // Upper-casing keeps the length, so one index fits both texts: scheme and host are cut from
  // upper, the path from original.
  const QByteArray upper = original.toUpper();
  qsizetype at = 0;
  if (const qsizetype colon = upper.indexOf(':'); colon >= 0) {
    copyCut(scheme, 20, upper.constData(), size_t(colon));
    at = colon + 1;
  } else {
    std::strcpy(scheme, "HTTP");
  }
  if (upper.mid(at, 2) == "//")
    at += 2;
  const qsizetype hostStart = at;
  // ':' counts as a host character, so the port is first copied along with the host and split off
  // below.
  while (at < upper.size() && IsHostChar(upper[at]))
    ++at;
  copyCut(host, 256, upper.constData() + hostStart, size_t(at - hostStart));
  copyCut(path, 1024, original.constData() + at, size_t(original.size() - at));
  if (char* colon = std::strchr(host, ':')) {
    *colon = 0;
    *port = std::atoi(colon + 1);
  }
}

BOOL SendText(const char* text, int socket, const Deadline& deadline) {
  return text && SendAll(socket, text, std::strlen(text), deadline);
}

bool ReadPostReplyHeader(const ByteSource& read, ByteBuffer* header) {
  int lineLength = 0; // characters other than CR since the last LF
  char c = 0;
  for (;;) {
    // A time-out fails the header. A close or another read error ends it with TRUE, even before
    // the blank line, and keeps what has arrived.
    const int n = read(&c, 1);
    if (n <= 0)
      return !timedOut(n);
    // Checked before the append, so a header of exactly kMaxReplyHeader bytes still passes and the
    // next byte fails it.
    if (header->Size() >= kMaxReplyHeader)
      return false;
    header->Append(&c, 1);
    // CR is not counted, so both CR LF CR LF and LF LF end the header.
    if (c == '\n') {
      if (lineLength == 0)
        return true;
      lineLength = 0;
    } else if (c != '\r') {
      ++lineLength;
    }
  }
}

bool ReadPostReplyBody(const ByteSource& read, ByteBuffer* body) {
  char block[kBodyBlock];
  while (body->Size() < kMaxReplyBody) {
    // The request shrinks near the limit so that the body cannot pass kMaxReplyBody: after 2052
    // full blocks, 1048572 bytes, it asks for the last 4.
    const int n = read(block, std::min(kBodyBlock, kMaxReplyBody - body->Size()));
    if (n <= 0)
      return !timedOut(n);
    body->Append(block, n);
  }
  return true;
}

int Request::SendRequest(const char* body, HTTP_REPLY* reply, const char* url, const char* path,
                         int length, const HttpDeadlines& deadlines) {
  char scheme[20], host[256], urlPath[1024];
  int port = 80;
  ParseUrl(scheme, url, host, urlPath, &port);
  // ParseUrl has upper-cased the scheme, so this comparison accepts "http" in any case and refuses
  // "HTTPS".
  if (!reply || std::strcmp(scheme, "HTTP") != 0 || (length > 0 && !body))
    return 1;
  if (!urlPath[0] && path)
    copyCut(urlPath, sizeof urlPath, path, std::strlen(path));
  const Deadline connectDeadline(deadlines.connectMs); // the name look-up is part of the connect
  // Look-up and connect share one allowance: of 5000 ms, a look-up that takes 2000 leaves 3000 for
  // ConnectWithin.
  const std::uint32_t address = ResolveHostAddress(host, connectDeadline.RemainingMs());
  if (!address)
    return 1;
  const int fd = OpenTcpSocket();
  if (fd < 0)
    return 1;
  const QByteArray request = requestText(urlPath, host, body, std::max(length, 0));
  const Deadline deadline(deadlines.exchangeMs);
  ByteBuffer header, replyBody;
  const ByteSource read = SocketReader(fd, deadline);
  // The && chain stops at the first step that fails, and the socket is closed after it on either
  // outcome.
  const bool ok = ConnectWithin(fd, address, port, connectDeadline.RemainingMs()) &&
                  SendAll(fd, request.constData(), size_t(request.size()), deadline) &&
                  ReadPostReplyHeader(read, &header) && ReadPostReplyBody(read, &replyBody);
  CloseSocket(fd);
  if (!ok)
    return 1;
  // Filled only after a complete exchange, so a failure leaves the caller's reply unchanged.
  reply->request = request;
  reply->header = header.Bytes();
  reply->body = replyBody.Bytes();
  reply->bodyLength = replyBody.Size();
  return 0;
}

BOOL HttpPost(char* body, const char* url, const char* path, char* replyHeader, char* replyBody,
              const HttpDeadlines& deadlines) {
  // All three buffers must hold kHttpPostBufferSize bytes, body too, however short its form: it is
  // overwritten with the request text, which is longer.
  if (!body || !replyHeader || !replyBody)
    return FALSE;
  const QByteArray form(body);
  HTTP_REPLY reply;
  if (Request().SendRequest(form.constData(), &reply, url, path, int(form.size()), deadlines) != 0)
    return FALSE;
  copyCut(body, kHttpPostBufferSize, reply.request.constData(), size_t(reply.request.size()));
  copyCut(replyHeader, kHttpPostBufferSize, reply.header.constData(), size_t(reply.header.size()));
  copyCut(replyBody, kHttpPostBufferSize, reply.body.constData(), size_t(reply.body.size()));
  return TRUE;
}

QByteArray FormUrlEncode(QByteArrayView value) {
  QByteArray out;
  for (const char c : value) {
    // strchr also finds the terminator, so without the test of c a NUL would pass as unreserved
    // instead of becoming %00.
    if (std::isalnum(static_cast<unsigned char>(c)) || (c && std::strchr("-._~", c))) {
      out += c;
    } else {
      char escaped[4];
      // Works byte by byte: a blank becomes %20 and a UTF-8 letter one escape for each of its
      // bytes. Without the unsigned char cast a byte such as 0xE4 could print as FFFFFFE4.
      std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(static_cast<unsigned char>(c)));
      out += escaped;
    }
  }
  return out;
}

QByteArray PlatformInfoHost(int languageIndex) {
  return SettingsStore::value(kPlatformInfoHostKeys[languageIndex == 0 ? 0 : 1])
      .toString()
      .trimmed()
      .toUtf8();
}

BOOL IsOwnPlatformDomain(const char* domain, int languageIndex, const HttpDeadlines& deadlines) {
  const char* dot = domain ? std::strchr(domain, '.') : nullptr;
  const QByteArray host = PlatformInfoHost(languageIndex);
  if (!dot || host.isEmpty())
    return FALSE;
  char body[kHttpPostBufferSize] = {};
  char header[kHttpPostBufferSize] = {};
  char replyBody[kHttpPostBufferSize] = {};
  // Asks about what follows the first dot: "a.b.c" sends "b.c".
  const QByteArray form = "domainname=" + FormUrlEncode(dot + 1);
  // Leaves room for the terminator, which the zeroed body supplies. "domainname=" takes 11 bytes,
  // so the escaped value may have up to 1012.
  if (form.size() >= kHttpPostBufferSize)
    return FALSE;
  std::memcpy(body, form.constData(), size_t(form.size()));
  // A bare host name serves as the url: without a colon ParseUrl assumes HTTP and port 80, and
  // without a path SendRequest uses the one given here.
  if (!HttpPost(body, host.constData(), "/isownplatform.aspx", header, replyBody, deadlines))
    return FALSE;
  return IsOwnPlatformReply(header, replyBody);
}

BOOL IsOwnPlatformReply(const QByteArray& header, const QByteArray& body) {
  // Both texts are matched byte for byte, so a declaration with double quotes or another encoding
  // name gives FALSE.
  if (!header.contains("HTTP/1.1 200 OK") ||
      !body.contains("<?xml version='1.0' encoding='gb2312'?>"))
    return FALSE;
  QString status;
  return PlatformStatusText(body, &status) && status == "1";
}

bool PlatformStatusText(const QByteArray& body, QString* status) {
  CXmlDocument xml;
  // Each step moves the position that the next one searches from, so the order matters; status is
  // written only when all of them succeed.
  if (!xml.ParseText(QString::fromUtf8(body)) || !xml.FindElement("PlatformInfo") ||
      !xml.EnterElement() || !xml.FindElement("status"))
    return false;
  *status = xml.GetElementText();
  xml.LeaveElement();
  return true;
}
