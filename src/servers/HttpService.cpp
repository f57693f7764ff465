#include "servers/HttpService.h"

#include "foundation/DebugTrace.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <civetweb.h>

#include <mutex>

namespace {

// Files that hold settings, accounts, keys or traces; civetweb answers them as missing.
constexpr char kHiddenFiles[] =
    "**/.*|**.ini$|**.ini.*|**.db$|**.xml$|**.conf$|**.rpt$|**.log$|**/key$";
// Bounds what one request may hold in memory.
constexpr char kMaxRequestSize[] = "16384";

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mg_init_library(0); });
}

QString Canonical(const QString& path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? c : QDir::cleanPath(c);
}

} // namespace

QString HttpHomeFolderProblem(const QString& home, const QString& programDir) {
  const QString folder = Canonical(home);
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return QStringLiteral("the home folder %1 does not exist").arg(home);
  if (HttpHomeHoldsProgramFolder(home, programDir))
    return QStringLiteral("the home folder %1 holds the program folder").arg(home);
  return {};
}

bool HttpHomeHoldsProgramFolder(const QString& home, const QString& programDir) {
  QString folder = Canonical(home);
  if (folder.isEmpty())
    folder = QDir::cleanPath(QDir(home).absolutePath());
  QString program = Canonical(programDir);
  if (program.isEmpty())
    program = QDir::cleanPath(QDir(programDir).absolutePath());
  return folder == "/" || program == folder || program.startsWith(folder + '/');
}

QByteArray HttpListeningPorts(const QString& address, int port) {
  const QHostAddress wanted(address);
  if (!wanted.isNull() && QNetworkInterface::allAddresses().contains(wanted))
    return address.toLatin1() + ':' + QByteArray::number(port);
  return QByteArray::number(port);
}

HttpService::HttpService(const HttpRequestHandler::Options& options) : handler_(options) {}

HttpService::~HttpService() { Stop(); }

bool HttpService::Start(const HttpServerConfig& config, const QString& programDir) {
  if (context_)
    return true;
  error_.clear();
  if (QDir::cleanPath(config.HttpHomePath) == QDir::cleanPath(programDir + "www"))
    QDir().mkpath(config.HttpHomePath); // the default home folder comes into being on first use
  error_ = HttpHomeFolderProblem(config.HttpHomePath, programDir);
  if (config.ListenPort < 0 || config.ListenPort > 65535)
    error_ = QStringLiteral("the port %1 is not a port").arg(config.ListenPort);
  if (!error_.isEmpty()) {
    DebugTrace(u"HTTP service not started: %s\n", error_);
    return false;
  }
  const QByteArray root = Canonical(config.HttpHomePath).toUtf8();
  const QByteArray ports = HttpListeningPorts(config.HttpSvrIP, config.ListenPort);
  const QByteArray threads = QByteArray::number(kHttpWorkerThreads);
  const char* options[] = {"document_root",
                           root.constData(),
                           "index_files",
                           "index.html",
                           "listening_ports",
                           ports.constData(),
                           "num_threads",
                           threads.constData(),
                           "enable_directory_listing",
                           "no",
                           "enable_keep_alive",
                           "no",
                           "hide_files_patterns",
                           kHiddenFiles,
                           "max_request_size",
                           kMaxRequestSize,
                           nullptr};
  mg_callbacks callbacks{};
  callbacks.begin_request = &HttpService::OnBeginRequest;
  mg_init_data init{&callbacks, this, options};
  char text[256] = {};
  unsigned code = 0;
  mg_error_data error{&code, text, sizeof text};
  InitLibraryOnce();
  context_ = mg_start2(&init, &error);
  if (!context_) {
    error_ = QStringLiteral("listening on %1 failed: %2")
                 .arg(QString::fromLatin1(ports), QString::fromLocal8Bit(text));
    if (config.ListenPort > 0 && config.ListenPort < 1024)
      error_ += QStringLiteral(" (ports below 1024 need privileges)");
    DebugTrace(u"HTTP service not started: %s\n", error_);
    return false;
  }
  DebugTrace(u"HTTP service listening on %s\n", QString::fromLatin1(ports));
  return true;
}

void HttpService::Stop() {
  if (!context_)
    return;
  mg_stop(context_);
  context_ = nullptr;
}

int HttpService::Port() const {
  if (!context_)
    return 0;
  mg_server_port ports[4] = {};
  return mg_get_server_ports(context_, 4, ports) > 0 ? ports[0].port : 0;
}

int HttpService::OnBeginRequest(mg_connection* connection) {
  const mg_request_info* info = mg_get_request_info(connection);
  auto* self = static_cast<HttpService*>(info->user_data);
  HttpRequest request;
  request.path = info->local_uri_raw ? QByteArray(info->local_uri_raw) : QByteArray();
  if (info->query_string)
    request.query = QByteArray(info->query_string);
  for (int i = 0; i < info->num_headers; ++i)
    request.headers.emplace_back(info->http_headers[i].name, info->http_headers[i].value);
  request.remoteAddress = info->remote_addr;
  const HttpReply reply = self->handler_.Handle(request);
  if (!reply.answered)
    return 0;
  mg_write(connection, reply.bytes.constData(), size_t(reply.bytes.size()));
  return 1;
}
