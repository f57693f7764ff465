#pragma once
// The embedded HTTP service on civetweb: the request handler's answers under "/vb.htm" and the
// regular files of the home folder (GET and HEAD), nothing else. Nothing is run or interpreted
// (CGI, SSI, scripts), nothing is uploaded or deleted, no folder is listed, and configuration,
// database, log and report files are never served even when they lie in the home folder. A home
// folder that is the root, the program folder or a folder above it is refused. The service binds
// to the configured address when it is one of this machine's, else to the port on every address.
// An address holds a few connections at once, and each connection ends by a deadline however
// slowly its client sends or reads (HttpConnectionGuard).

#include "servers/HttpConnectionGuard.h"
#include "servers/HttpRequestHandler.h"
#include "servers/HttpServerConfig.h"

#include <QHostAddress>
#include <QString>

#include <memory>

struct mg_context;

// Each connection holds a worker until its reply is out: enough that the connections that slow
// clients may hold (a few an address, each cut at its deadline) leave workers for the others.
inline constexpr int kHttpWorkerThreads = 160;

// Why the folder may not be the home folder ("" when it may): it is missing, or it is the root,
// the program folder or a folder that holds the program folder.
QString HttpHomeFolderProblem(const QString& home, const QString& programDir);
// True when the folder is the root, the program folder or a folder that holds it; a folder that
// does not exist yet is judged by its path.
bool HttpHomeHoldsProgramFolder(const QString& home, const QString& programDir);
// A whole error reply of HTTP/1.1 with its status, whatever version the request named.
QByteArray HttpErrorReply(int status, const char* reason);
// The head of a whole file's reply; ranges are not offered.
QByteArray HttpFileHead(qint64 size, const char* mimeType, const QDateTime& now);
// Whether the server library was built to listen on IPv6 addresses.
bool HttpCanListenOnIPv6();
// The address of the settings, written plain or in brackets ("[::1]"); null when it is none.
QHostAddress HttpListenAddress(const QString& address);
// "address:port" ("[address]:port" for IPv6) when the address is one of this machine's, else the port alone.
QByteArray HttpListeningPorts(const QString& address, int port);

class HttpService {
public:
  explicit HttpService(const HttpRequestHandler::Options& options, const HttpLimits& limits = {});
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // True when the service runs (also when it ran already: it keeps its settings). On failure
  // LastError says why, for example that the port is taken or needs privileges.
  bool Start(const HttpServerConfig& config, const QString& programDir);
  void Stop();
  bool IsRunning() const { return context_ != nullptr; }
  // The port the service listens on; 0 when it does not run.
  int Port() const;
  QString LastError() const { return error_; }

private:
  static int OnBeginRequest(struct mg_connection* connection);
  static int OnConnection(const struct mg_connection* connection, void** data);
  static void OnConnectionClose(const struct mg_connection* connection);
  static int OnHttpError(struct mg_connection* connection, int status, const char* message);
  void ServeFile(struct mg_connection* connection, const char* requestPath, bool head) const;

  HttpRequestHandler handler_;
  const HttpLimits limits_;
  std::unique_ptr<HttpConnectionGuard> guard_; // while the service runs
  mg_context* context_ = nullptr;
  QString root_; // the canonical home folder while the service runs
  QString error_;
};
