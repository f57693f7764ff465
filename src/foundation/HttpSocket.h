#pragma once
// The blocking HTTP/1.1 GET client of the IP cameras' CGI commands, with Basic authorization,
// and the calling sequence that every camera command shares (SendCameraCommand).
//
// Every wait has a deadline: the name look-up and the connect its time-out, sending and receiving
// the time-outs of SetTimeout (kDefaultIoMs until it is called), the whole reply header the receive
// time-out. The reply header is kept up to kHeaderMax bytes; a longer one is cut there. Texts that
// would break the request's lines (control characters in the host, path or authorization) refuse
// it. Basic authorization travels in the clear, as the cameras expect.

#include "platform/Sockets.h"
#include "platform/WinTypes.h"

#include <QByteArray>

#include <string>

class CHttpSocket {
public:
  static constexpr int kHeaderMax = 1024;
  static constexpr int kRequestMax = 8192;
  static constexpr int kDefaultConnectMs = 2000;
  static constexpr int kDefaultIoMs = 10000;
  static constexpr int kReceiveLineMax = 1048576;

  CHttpSocket() = default;
  virtual ~CHttpSocket() { CloseSocket(); }
  CHttpSocket(const CHttpSocket&) = delete;
  CHttpSocket& operator=(const CHttpSocket&) = delete;

  // FALSE when connected; otherwise makes a new TCP socket.
  BOOL Socket();
  // Resolves host and connects within timeoutMs. A connected socket is closed first, and then
  // needs a new Socket().
  BOOL Connect(const char* host, int port, int timeoutMs = kDefaultConnectMs);
  // kind 0: the receive time-out; any other: the send time-out.
  BOOL SetTimeout(int ms, int kind);
  // Builds the request; auth is the Base64 text of "user:password", or null. Null (and length 0)
  // when the request would be refused.
  const char* FormatRequestHeader(const char* auth, const char* host, const char* path,
                                  long* length);
  // Sends the request and reads the reply header. FALSE when not connected, without a request, or
  // when the send fails.
  BOOL SendRequest();
  // Reads the reply header once and returns it (NUL-terminated), its length in *length.
  const char* GetResponseHeader(int* length);
  // -1 before a header was read; otherwise the status number of its first line (0 for none).
  int GetStatusCode() const;
  // Copies the value of the "Content-Length:" line into out (at most size bytes, not terminated)
  // and returns its length; -1 without a header, without the line or without its line end.
  int GetContentLengthText(char* out, int size) const;
  // recv into buf; 0 when not connected. A result of 0 or below closes the socket.
  int Receive(char* buf, int size);
  BOOL CloseSocket();

  // Copies at most max bytes of the request text; returns their count.
  int GetRequestHeader(char* out, int max) const;
  // After a header was read, reads the next line up to and including its CR LF; *length gives
  // the room of out on entry (at most kReceiveLineMax is used) and the bytes read on return.
  // Null when not connected or no header was read.
  char* ReceiveLine(char* out, int* length);
  // Copies the next line of the stored header, up to and including its LF or max bytes, and
  // returns its length; -1, with the position back at the start, at the header's end.
  int GetResponseLine(char* out, int max);

  const char* PeerAddress() const { return peer_.c_str(); }
  int Port() const { return port_; }

private:
  QByteArray request_;
  QByteArray header_;
  int port_ = 80;
  std::string peer_;
  bool connected_ = false;
  int socket_ = -1;
  bool headerRead_ = false;
  int linePosition_ = 0;
  int headerLength_ = -1;
  int receiveMs_ = kDefaultIoMs;
  int sendMs_ = kDefaultIoMs;
};

// The reply parsing, on bytes as they come and as they are stored.
// Reads one byte at a time into out, at most max bytes, and stops after CR LF CR LF, at the end or
// at a failure; returns the bytes stored.
int ReadResponseHeader(const ByteSource& read, char* out, int max);
// The number in the three places after the first blank of the status line; 0 when none.
int StatusCodeOf(const char* header, int length);
int ContentLengthTextOf(const char* header, int length, char* out, int size);
// The line from *position up to and including its LF, at most max bytes; -1 at the end.
int NextHeaderLine(const char* header, int length, int* position, char* out, int max);

// The steps that every camera command takes, with their results: 0 when the camera answered 200;
// -1 no socket, -2 no connection, -3 or -4 the receive or send time-out refused, -5 the request
// not sent, -6 any other status. body, when given, receives the reply body (as much as the
// "Content-Length:" line announces, up to kCameraBodyMax bytes, or what comes until the camera
// closes). announced, when given, receives the "Content-Length:" value, -1 without the line; a
// body shorter than it was cut by the camera, the time-out or kCameraBodyMax.
inline constexpr int kCameraBodyMax = 1024 * 1024;
int SendCameraCommand(const char* host, int port, const QByteArray& user,
                      const QByteArray& password, const char* path, int timeoutMs,
                      QByteArray* body = nullptr, qint64* announced = nullptr);
