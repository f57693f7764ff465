#pragma once
// The HTTP/1.0 POST client of the device maker's information platform, and the platform's
// question "is this domain one of ours" (IsOwnPlatformDomain).
//
// One blocking exchange: connect, send one form-encoded POST, read the reply header up to its
// blank line and the body until the server closes. Every wait has a deadline (HttpDeadlines); a
// reply header longer than kMaxReplyHeader fails the exchange, a body is kept up to
// kMaxReplyBody bytes, and HttpPost cuts what it copies to its callers' buffers.

#include "platform/Sockets.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct HttpDeadlines {
  int connectMs = 5000;   // the name look-up and the connect
  int exchangeMs = 15000; // sending the request and reading the whole reply
};

inline constexpr int kMaxReplyHeader = 16 * 1024;
inline constexpr int kMaxReplyBody = 1024 * 1024;
// The size of each buffer that HttpPost fills, terminator included.
inline constexpr int kHttpPostBufferSize = 1024;

// A growable byte buffer: it starts with room for 10 bytes and doubles its room when full.
class ByteBuffer {
public:
  ByteBuffer() { bytes_.reserve(10); }
  void Append(const char* data, int size);
  int Size() const { return int(bytes_.size()); }
  QByteArray Bytes() const { return QByteArray(bytes_.data(), qsizetype(bytes_.size())); }

private:
  std::vector<char> bytes_;
};

struct HTTP_REPLY {
  QByteArray request; // the whole text sent
  QByteArray header;  // status line and header lines, up to and including the blank line
  QByteArray body;
  int bodyLength = 0;
};

class Request {
public:
  virtual ~Request() = default;
  // Posts length bytes of body to url (path is used when the url has none). 0 on success, 1 on
  // failure: a scheme other than HTTP, a host that does not resolve, no connection, a deadline
  // that ran out, or a reply header that is too long.
  int SendRequest(const char* body, HTTP_REPLY* reply, const char* url, const char* path,
                  int length, const HttpDeadlines& deadlines = {});
};

// Posts the NUL-terminated form text in body. On success (TRUE) body receives the request text,
// replyHeader the reply header and replyBody the reply body, each cut to kHttpPostBufferSize - 1
// bytes and terminated; on failure the three buffers are left as they were.
BOOL HttpPost(char* body, const char* url, const char* path, char* replyHeader, char* replyBody,
              const HttpDeadlines& deadlines = {});

// Splits a url: scheme (default "HTTP") and host upper-cased, path in its own case, port from
// "host:port" (default 80). Parts longer than their buffers are cut.
void ParseUrl(char scheme[20], const char* url, char host[256], char path[1024], int* port);
// Letters, digits, '-', '.' and ':'.
BOOL IsHostChar(char c);
// Sends the text without its terminator.
BOOL SendText(const char* text, int socket, const Deadline& deadline);

// The reply as it arrives: the header read byte by byte up to the blank line (false when it grows
// past kMaxReplyHeader or the read fails by running out of time), then the body in blocks up to
// the end (false when the read runs out of time).
bool ReadPostReplyHeader(const ByteSource& read, ByteBuffer* header);
bool ReadPostReplyBody(const ByteSource& read, ByteBuffer* body);

// application/x-www-form-urlencoded escaping of a value: all but letters, digits and "-._~".
QByteArray FormUrlEncode(QByteArrayView value);

// The settings that name the platform's information hosts, by interface language: the first for
// Simplified Chinese (language index 0), the second for every other. Both are empty until the
// deployment configures them, and a look-up without a host sends nothing.
inline constexpr const char* kPlatformInfoHostKeys[2] = {"Platform/InfoHostChinese",
                                                         "Platform/InfoHost"};
QByteArray PlatformInfoHost(int languageIndex);

// TRUE when the platform answers that the domain without its first label is one of its own.
// FALSE for a domain without '.', no configured host, a failed exchange or any other answer.
BOOL IsOwnPlatformDomain(const char* domain, int languageIndex,
                         const HttpDeadlines& deadlines = {});
// The answer of the platform's reply: "HTTP/1.1 200 OK", the XML declaration the platform writes,
// and PlatformInfo/status "1".
BOOL IsOwnPlatformReply(const QByteArray& header, const QByteArray& body);
// The text of the element status inside PlatformInfo of the platform's XML reply; false when the
// body does not parse or an element is missing.
bool PlatformStatusText(const QByteArray& body, QString* status);
