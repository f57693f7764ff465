/*
 * Runs a GET exchange on one socket and keeps the request and reply header for later questions.
 * The order is Socket, Connect, FormatRequestHeader, SendRequest, which also reads the reply
 * header, and then Receive or ReceiveLine for the body. connected_ gates the socket calls and
 * headerRead_ the questions about the header. The free functions parse plain bytes, and
 * SendCameraCommand strings all the steps together.
 */
#include "foundation/HttpSocket.h"

#include "foundation/Base64.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Control characters would end a request line early or add lines of their own.
bool fitsInALine(const char* text) {
  // The cast matters: as signed chars, UTF-8 bytes above 0x7F would be negative and be refused as
  // control characters.
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) < 0x20 || *text == 0x7F)
      return false;
  return true;
}

} // namespace

// Reading single bytes leaves the first body byte in the socket for Receive or ReceiveLine; a
// larger read could swallow part of the body.
int ReadResponseHeader(const ByteSource& read, char* out, int max) {
  int stored = 0;
  while (stored < max) {
    if (read(out + stored, 1) <= 0)
      break;
    ++stored;
    // The test for 4 stored bytes keeps the comparison from reaching in front of out.
    if (stored >= 4 && std::memcmp(out + stored - 4, "\r\n\r\n", 4) == 0)
      break;
  }
  return stored;
}

// "HTTP/1.1 200 OK" gives 2, 20, 200. The search stays within the first line, so a line without a
// blank yields 0 instead of a number from a later line.
int StatusCodeOf(const char* header, int length) {
  const char* end = header + length;
  const char* lineEnd = std::find(header, end, '\n');
  const char* at = std::find(header, lineEnd, ' ');
  while (at < lineEnd && *at == ' ')
    ++at;
  int code = 0;
  for (int i = 0; i < 3 && at < lineEnd && *at >= '0' && *at <= '9'; ++i, ++at)
    code = code * 10 + (*at - '0');
  return code;
}

int ContentLengthTextOf(const char* header, int length, char* out, int size) {
  static constexpr char kLabel[] = "Content-Length:";
  const QByteArrayView text(header, length);
  const qsizetype label = text.indexOf(QByteArrayView(kLabel));
  if (label < 0)
    return -1;
  // For "Content-Length: 512" at the start of the text, the label's 15 characters and the blank
  // put start at 16 and the line end at 19, so 3 bytes are copied.
  const qsizetype start = label + qsizetype(sizeof kLabel - 1) + 1; // the label and one blank
  const qsizetype end = start <= length ? text.indexOf(QByteArrayView("\r\n"), start) : -1;
  // A value longer than size is refused with -1, not cut, since a shortened number would be a
  // wrong one.
  if (end < 0 || end - start > size)
    return -1;
  std::memcpy(out, header + start, size_t(end - start));
  return int(end - start);
}

int NextHeaderLine(const char* header, int length, int* position, char* out, int max) {
  if (*position >= length || max <= 0) {
    *position = 0;
    return -1;
  }
  int n = 0;
  // The n == 0 case skips the look at the preceding byte, which is the LF of the previous line and
  // would end every later line at once. A line longer than max comes back in pieces over several
  // calls.
  while (n < max && *position + n < length && (n == 0 || header[*position + n - 1] != '\n'))
    ++n;
  std::memcpy(out, header + *position, size_t(n));
  *position += n;
  return n;
}

BOOL CHttpSocket::Socket() {
  if (connected_)
    return FALSE;
  // Releases a descriptor left from an earlier Socket() that never got connected.
  CloseSocket();
  socket_ = OpenTcpSocket();
  if (socket_ < 0)
    return FALSE;
  // The fields outlive a socket, so time-outs set earlier apply to the new one as well.
  SetSocketTimeout(socket_, receiveMs_, true);
  SetSocketTimeout(socket_, sendMs_, false);
  return TRUE;
}

BOOL CHttpSocket::Connect(const char* host, int port, int timeoutMs) {
  if (!host)
    return FALSE;
  if (connected_)
    CloseSocket();
  port_ = port;
  const Deadline deadline(timeoutMs); // the name look-up counts against the connect's time
  const std::uint32_t address = ResolveHostAddress(host, deadline.RemainingMs());
  if (!address)
    return FALSE;
  // Stored before the connect, so PeerAddress() names the address tried even when the connect
  // fails.
  peer_ = DottedAddress(address);
  if (!ConnectWithin(socket_, address, port, deadline.RemainingMs()))
    return FALSE;
  connected_ = true;
  return TRUE;
}

BOOL CHttpSocket::SetTimeout(int ms, int kind) {
  // The field changes only after the socket has accepted the value. Zero or less is stored as -1.
  if (socket_ < 0 || !SetSocketTimeout(socket_, ms, kind == 0))
    return FALSE;
  (kind == 0 ? receiveMs_ : sendMs_) = ms > 0 ? ms : -1;
  return TRUE;
}

const char* CHttpSocket::FormatRequestHeader(const char* auth, const char* host, const char* path,
                                             long* length) {
  // Cleared first, so that after a refusal SendRequest finds no request and cannot send the
  // previous one.
  request_.clear();
  if (length)
    *length = 0;
  if (!host || !path || !fitsInALine(host) || !fitsInALine(path) || (auth && !fitsInALine(auth)))
    return nullptr;
  QByteArray text;
  text += "GET ";
  text += path;
  text += " HTTP/1.1\r\nHost:";
  text += host;
  text += "\r\nAccept:*/*\r\nUser-Agent:http client\r\nConnection:Keep-Alive\r\n";
  if (auth) {
    text += "Authorization: Basic ";
    text += auth;
    text += "\r\n";
  }
  text += "\r\n";
  if (text.size() > kRequestMax)
    return nullptr;
  request_ = text;
  if (length)
    *length = long(request_.size());
  // Points into request_, so it holds only until the next call of this method or the end of the
  // object.
  return request_.constData();
}

BOOL CHttpSocket::SendRequest() {
  if (!connected_ || request_.isEmpty() ||
      !SendAll(socket_, request_.constData(), size_t(request_.size()), Deadline(sendMs_)))
    return FALSE;
  // Forgets the previous reply so that GetResponseHeader reads anew. Its outcome is not checked:
  // when no byte arrives the result is still TRUE, and GetStatusCode gives 0.
  header_.clear();
  headerRead_ = false;
  GetResponseHeader(nullptr);
  return TRUE;
}

const char* CHttpSocket::GetResponseHeader(int* length) {
  if (!headerRead_ && connected_) {
    char buffer[kHeaderMax];
    const int n =
        ReadResponseHeader(SocketReader(socket_, Deadline(receiveMs_)), buffer, kHeaderMax);
    header_ = QByteArray(buffer, n);
    headerLength_ = n;
    // Set even for an empty or cut header, so later calls return the stored bytes and never take
    // body bytes for a header.
    headerRead_ = true;
    linePosition_ = 0;
  }
  if (length)
    *length = int(header_.size());
  return header_.constData();
}

int CHttpSocket::GetStatusCode() const {
  return headerRead_ ? StatusCodeOf(header_.constData(), int(header_.size())) : -1;
}

int CHttpSocket::GetContentLengthText(char* out, int size) const {
  if (!headerRead_ || !out)
    return -1;
  return ContentLengthTextOf(header_.constData(), int(header_.size()), out, size);
}

int CHttpSocket::Receive(char* buf, int size) {
  if (!connected_)
    return 0;
  // The end of the stream closes the socket too, after which further calls return 0.
  const int n = ReceiveWithin(socket_, buf, size, Deadline(receiveMs_));
  if (n <= 0)
    CloseSocket();
  return n;
}

// The stored request and header stay, so the status and header lines can still be asked for after
// the close.
BOOL CHttpSocket::CloseSocket() {
  ::CloseSocket(socket_);
  socket_ = -1;
  connected_ = false;
  return TRUE;
}

int CHttpSocket::GetRequestHeader(char* out, int max) const {
  // A negative max counts as 0. The copy gets no terminator.
  const int n = std::clamp(int(request_.size()), 0, std::max(max, 0));
  std::memcpy(out, request_.constData(), size_t(n));
  return n;
}

char* CHttpSocket::ReceiveLine(char* out, int* length) {
  if (!connected_ || !headerRead_ || !out || !length)
    return nullptr;
  const int room = std::clamp(*length, 0, kReceiveLineMax);
  // One deadline covers the whole line, not each byte. When it runs out, the stream ends or the
  // room is full, out is still returned, so the caller tells a complete line by its final CR LF.
  const Deadline deadline(receiveMs_);
  int n = 0;
  while (n < room && !(n >= 2 && out[n - 2] == '\r' && out[n - 1] == '\n') &&
         ReceiveWithin(socket_, out + n, 1, deadline) == 1)
    ++n;
  *length = n;
  return out;
}

int CHttpSocket::GetResponseLine(char* out, int max) {
  return NextHeaderLine(header_.constData(), int(header_.size()), &linePosition_, out, max);
}

int SendCameraCommand(const char* host, int port, const QByteArray& user,
                      const QByteArray& password, const char* path, int timeoutMs, QByteArray* body,
                      qint64* announced) {
  // A local object: its destructor closes the socket on each of the returns below.
  CHttpSocket http;
  if (!http.Socket())
    return -1;
  // Uses the default connect time; timeoutMs governs only sending and receiving.
  if (!http.Connect(host, port))
    return -2;
  if (!http.SetTimeout(timeoutMs, 0))
    return -3;
  if (!http.SetTimeout(timeoutMs, 1))
    return -4;
  const QByteArray auth = Base64Encode(user + ':' + password);
  long length = 0;
  if (!http.FormatRequestHeader(auth.constData(), host, path, &length) || !http.SendRequest())
    return -5;
  if (http.GetStatusCode() != 200)
    return -6;
  // Zeroed and filled with at most 31 bytes, so atoll finds a terminator.
  char text[32] = {};
  const qint64 contentLength =
      http.GetContentLengthText(text, sizeof text - 1) > 0 ? std::atoll(text) : -1;
  if (announced)
    *announced = contentLength;
  if (body) {
    // Without a length the limit is kCameraBodyMax; an announced 5000 gives 5000, read as up to
    // 4096 bytes and then the rest, and 0 reads nothing.
    const int wanted = int(
        std::clamp<qint64>(contentLength < 0 ? kCameraBodyMax : contentLength, 0, kCameraBodyMax));
    body->clear();
    const Deadline deadline(timeoutMs);
    char block[4096];
    // The deadline is looked at between blocks, while each Receive has its own time-out, so the
    // last one may end after it.
    while (body->size() < wanted && deadline.RemainingMs() != 0) {
      const int n =
          http.Receive(block, int(std::min<qsizetype>(sizeof block, wanted - body->size())));
      if (n <= 0)
        break;
      body->append(block, n);
    }
  }
  return 0;
}
