#pragma once
// The embedded HTTP service (HttpLibrary): the request handler's answers under "/vb.htm" and the
// regular files of the home folder (GET and HEAD, a byte range of one when asked), nothing else.
// Nothing is run or interpreted (CGI, SSI, scripts), nothing is uploaded or deleted, no folder is
// listed, and configuration, database, log and report files are never served even when they lie
// in the home folder. A home folder that is the root, the program folder or a folder above it is
// refused. The service binds to the configured address when it is one of this machine's, else to
// the port on every IPv4 address. Waiting connections cost no thread; what clients may hold is
// bounded by HttpLimits.

#include "servers/HttpRequestHandler.h"
#include "servers/HttpServerConfig.h"

#include <QHostAddress>
#include <QString>

struct mg_context;

// The threads that wait for the connections and move their bytes, and those that run the
// request handler for the requests that are whole.
inline constexpr int kHttpWorkerThreads = 5;
inline constexpr int kHttpHandlerThreads = 5;

// What clients may hold of the service.
struct HttpLimits {
  int connectionsPerAddress = 10; // beyond the parallel connections of a browser or a client
  int connections = 20000;        // in all; fewer when the process has fewer descriptors
  int idleSeconds = 60;           // with nothing moving at all, never a reply that moves
  int headSeconds = 30;           // from the connection to its whole request head
  int handlerQueue = 4096;        // whole requests waiting for a handler; more are told 503
};

// Why the folder may not be the home folder ("" when it may): it is missing, or it is the root,
// the program folder or a folder that holds the program folder.
QString HttpHomeFolderProblem(const QString& home, const QString& programDir);
// True when the folder is the root, the program folder or a folder that holds it; a folder that
// does not exist yet is judged by its path.
bool HttpHomeHoldsProgramFolder(const QString& home, const QString& programDir);
// Whether the server library was built to listen on IPv6 addresses.
bool HttpCanListenOnIPv6();
// The address of the settings, written plain or in brackets ("[::1]"); null when it is none.
QHostAddress HttpListenAddress(const QString& address);
// "address:port" ("[address]:port" for IPv6) when the address is one of this machine's, else the
// port alone.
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
  // The connections open at the moment.
  int Connections() const;
  QString LastError() const { return error_; }

private:
  static int OnRequest(struct mg_connection* connection);

  HttpRequestHandler handler_;
  const HttpLimits limits_;
  mg_context* context_ = nullptr;
  QString error_;
};
