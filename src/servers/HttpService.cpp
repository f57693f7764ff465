#include "servers/HttpService.h"

#include "foundation/DebugTrace.h"
#include "platform/Folders.h"
#include "servers/HttpStaticFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <civetweb.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

// Bounds what one request may hold in memory.
constexpr char kMaxRequestSize[] = "16384";
// An empty pattern matches no file: nothing in the home folder is run or interpreted.
constexpr char kNoFiles[] = "";

// The socket of the connection from that peer to the port, or -1.
int PeerSocket(const QHostAddress& peer, int peerPort, int localPort) {
  for (const ServiceSocket& s : ServiceSocketsOnPort(localPort))
    if (s.peerPort == peerPort &&
        QHostAddress(s.address).isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
      return s.fd;
  return -1;
}

// Nothing the service answers needs a request body, yet the library reads one to its end before
// it closes: a client trickling a huge one would hold the worker for as long as it likes. Once the
// reply is out, the reading side ends, so that read meets the end at once.
void StopReadingAnyBody(mg_connection* connection) {
  const mg_request_info* info = mg_get_request_info(connection);
  if (info->content_length <= 0 && !mg_get_header(connection, "Transfer-Encoding"))
    return;
  const int fd = PeerSocket(QHostAddress(QString::fromLatin1(info->remote_addr)), info->remote_port,
                            info->server_port);
  if (fd >= 0)
    ::shutdown(fd, SHUT_RD);
}

HttpService* ServiceOf(const mg_connection* connection) {
  return static_cast<HttpService*>(mg_get_user_data(mg_get_context(connection)));
}

// A worker serves one connection from start to close, so whether it has been answered is the
// worker's own.
thread_local bool answered = false;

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

QHostAddress HttpListenAddress(const QString& address) {
  const QString text = address.trimmed();
  if (text.startsWith(u'[') && text.endsWith(u']'))
    return QHostAddress(text.mid(1, text.size() - 2));
  return QHostAddress(text);
}

QByteArray HttpListeningPorts(const QString& address, int port) {
  const QHostAddress wanted = HttpListenAddress(address);
  if (wanted.isNull() || !QNetworkInterface::allAddresses().contains(wanted))
    return QByteArray::number(port);
  if (wanted.protocol() == QAbstractSocket::IPv6Protocol)
    return '[' + wanted.toString().toLatin1() + "]:" + QByteArray::number(port);
  return wanted.toString().toLatin1() + ':' + QByteArray::number(port);
}

bool HttpCanListenOnIPv6() {
  constexpr unsigned kIPv6Feature = 8;
  return mg_check_feature(kIPv6Feature) != 0;
}

HttpService::HttpService(const HttpRequestHandler::Options& options, const HttpLimits& limits)
    : handler_(options), limits_(limits) {}

HttpService::~HttpService() { Stop(); }

bool HttpService::Start(const HttpServerConfig& config, const QString& programDir) {
  if (context_)
    return true;
  error_.clear();
  if (QDir::cleanPath(config.HttpHomePath) == QDir::cleanPath(Folders::Join(programDir, "www")))
    QDir().mkpath(config.HttpHomePath); // the default home folder comes into being on first use
  error_ = HttpHomeFolderProblem(config.HttpHomePath, programDir);
  if (config.ListenPort < 0 || config.ListenPort > 65535)
    error_ = QStringLiteral("the port %1 is not a port").arg(config.ListenPort);
  if (HttpListenAddress(config.HttpSvrIP).protocol() == QAbstractSocket::IPv6Protocol &&
      !HttpCanListenOnIPv6()) // rather than on every IPv4 address in its place
    error_ = QStringLiteral("the address %1 is an IPv6 address, which this HTTP library cannot "
                            "listen on")
                 .arg(config.HttpSvrIP);
  if (!error_.isEmpty()) {
    DebugTrace(u"HTTP service not started: %s\n", error_);
    return false;
  }
  handler_.HashClearPasswords();
  root_ = Canonical(config.HttpHomePath);
  const QByteArray root = QFile::encodeName(root_);
  const QByteArray ports = HttpListeningPorts(config.HttpSvrIP, config.ListenPort);
  const QByteArray threads = QByteArray::number(kHttpWorkerThreads);
  const QByteArray requestMs = QByteArray::number(limits_.requestMs);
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
                           "cgi_pattern",
                           kNoFiles,
                           "cgi2_pattern",
                           kNoFiles,
                           "ssi_pattern",
                           kNoFiles,
                           "request_timeout_ms",
                           requestMs.constData(),
                           "enable_keep_alive",
                           "no",
                           "max_request_size",
                           kMaxRequestSize,
                           nullptr};
  mg_callbacks callbacks{};
  callbacks.begin_request = &HttpService::OnBeginRequest;
  callbacks.http_error = &HttpService::OnHttpError;
  callbacks.init_connection = &HttpService::OnConnection;
  callbacks.connection_close = &HttpService::OnConnectionClose;
  mg_init_data init{&callbacks, this, options};
  char text[256] = {};
  unsigned code = 0;
  mg_error_data error{&code, text, sizeof text};
  InitLibraryOnce();
  guard_ = std::make_unique<HttpConnectionGuard>(limits_);
  context_ = mg_start2(&init, &error);
  if (!context_) {
    guard_.reset();
    error_ = QStringLiteral("listening on %1 failed: %2")
                 .arg(QString::fromLatin1(ports), QString::fromLocal8Bit(text));
    if (config.ListenPort > 0 && config.ListenPort < 1024)
      error_ += QStringLiteral(" (ports below 1024 need privileges)");
    DebugTrace(u"HTTP service not started: %s\n", error_);
    return false;
  }
  guard_->SetPort(Port());
  DebugTrace(u"HTTP service listening on %s\n", QString::fromLatin1(ports));
  return true;
}

void HttpService::Stop() {
  if (!context_)
    return;
  mg_stop(context_);
  context_ = nullptr;
  guard_.reset();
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
  answered = true;
  const HttpReply reply = self->handler_.Handle(request);
  const bool head = qstrcmp(info->request_method, "HEAD") == 0;
  if (reply.answered) {
    const qsizetype end = reply.bytes.indexOf("\r\n\r\n");
    const qsizetype size = head && end >= 0 ? end + 4 : reply.bytes.size();
    mg_write(connection, reply.bytes.constData(), size_t(size));
  } else if (head || qstrcmp(info->request_method, "GET") == 0)
    self->ServeFile(connection, info->local_uri, head);
  else // no upload, deletion, WebDAV or script of any kind
    mg_send_http_error(connection, 405, "Method Not Allowed");
  StopReadingAnyBody(connection);
  return 1;
}

int HttpService::OnConnection(const mg_connection* connection, void**) {
  answered = false;
  ServiceOf(connection)->guard_->ConnectionBegan();
  return 0;
}

// The library closes some requests it cannot take (an absolute target, "OPTIONS *") without a
// word; they get a refusal instead.
void HttpService::OnConnectionClose(const mg_connection* connection) {
  if (!answered) {
    answered = true;
    const QByteArray reply = HttpErrorReply(400, "Bad Request");
    mg_write(const_cast<mg_connection*>(connection), reply.constData(), size_t(reply.size()));
  }
  ServiceOf(connection)->guard_->ConnectionEnded();
}

// Every error reply, the library's own included, is written here: the library would put the
// request's version token, whatever the client sent, into its status line.
int HttpService::OnHttpError(mg_connection* connection, int status, const char*) {
  answered = true;
  const QByteArray reply = HttpErrorReply(status, mg_get_response_code_text(connection, status));
  mg_write(connection, reply.constData(), size_t(reply.size()));
  return 0;
}

QByteArray HttpErrorReply(int status, const char* reason) {
  const QByteArray text = QByteArray::number(status) + ' ' + reason;
  return "HTTP/1.1 " + text +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(text.size() + 1) +
         "\r\nConnection: close\r\n\r\n" + text + '\n';
}

// Every file goes out here, never through civetweb's own file handling, whole (a range asked for
// is ignored, as a server may). The checked file is opened once and sent from that descriptor, so
// a link swapped in meanwhile is not followed.
void HttpService::ServeFile(mg_connection* connection, const char* requestPath, bool head) const {
  const QString file =
      HttpServableFile(root_, requestPath ? QByteArray(requestPath) : QByteArray());
  const QByteArray native = QFile::encodeName(file);
  const int fd = file.isEmpty()
                     ? -1
                     : ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const QByteArray opened = "/proc/self/fd/" + QByteArray::number(fd);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      QFile::symLinkTarget(QString::fromLatin1(opened)) != file) {
    if (fd >= 0)
      ::close(fd);
    mg_send_http_error(connection, 404, "Not Found");
    return;
  }
  const QByteArray reply =
      HttpFileHead(status.st_size, mg_get_builtin_mime_type(native.constData()),
                   QDateTime::currentDateTimeUtc());
  mg_write(connection, reply.constData(), size_t(reply.size()));
  QByteArray buffer(65536, Qt::Uninitialized); // the library's worker stacks are small
  // No more than the length announced, should the file grow meanwhile.
  for (qint64 left = head ? 0 : qint64(status.st_size); left > 0;) {
    const ssize_t n = ::read(fd, buffer.data(), size_t(std::min<qint64>(left, buffer.size())));
    if (n <= 0 || mg_write(connection, buffer.constData(), size_t(n)) <= 0)
      break;
    left -= n;
  }
  ::close(fd);
}

QByteArray HttpFileHead(qint64 size, const char* mimeType, const QDateTime& now) {
  return "HTTP/1.1 200 OK\r\nDate: " + FormatHttpDate(now) +
         "\r\nContent-Type: " + QByteArray(mimeType) +
         "\r\nContent-Length: " + QByteArray::number(size) +
         "\r\nAccept-Ranges: none\r\nConnection: close\r\n\r\n";
}
