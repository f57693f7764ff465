/*
 * Checks an HTTP configuration, turns it into the option list of the server library and answers
 * the requests the library hands back. Start runs the folder, port and address checks, then gives
 * mg_start the options together with this object as user data. OnRequest gets the object back from
 * that user data, builds an HttpRequest, passes it to handler_ and writes the reply. context_ is
 * the mark of a running service: Start sets it, Stop clears it, and Start does nothing while it is
 * set.
 */
#include "servers/HttpService.h"

#include "foundation/DebugTrace.h"
#include "platform/Folders.h"
#include "servers/HttpLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <sys/resource.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Descriptors kept for the rest of the program: devices, recordings, the database.
constexpr rlim_t kOtherDescriptors = 1024;

// How many connections the service may take in all: as many as asked, when the process's
// descriptors allow it (its limit is raised to the most it may have first).
int ConnectionRoom(int wanted) {
  // The soft limit is raised to the hard one and then read back, so the sum rests on what the
  // system granted even if setrlimit failed. With 4096 descriptors 3072 are left for connections.
  // With 1024, which is not above twice the reserve, half of them are: 512. The answer is at least
  // 1, even for a wanted count of 0 or less.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
    return wanted;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
  }
  const rlim_t room = files.rlim_cur > 2 * kOtherDescriptors ? files.rlim_cur - kOtherDescriptors
                                                             : files.rlim_cur / 2;
  return int(std::min<rlim_t>(rlim_t(std::max(wanted, 1)), std::max<rlim_t>(room, 1)));
}

// Links are resolved here, so two spellings of one folder compare equal. The result is empty when
// the path does not exist, which callers must test.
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

// A path that cannot be resolved falls back to its cleaned absolute form, so a folder still to be
// created is compared as well.
bool HttpHomeHoldsProgramFolder(const QString& home, const QString& programDir) {
  QString folder = Canonical(home);
  if (folder.isEmpty())
    folder = QDir::cleanPath(QDir(home).absolutePath());
  QString program = Canonical(programDir);
  if (program.isEmpty())
    program = QDir::cleanPath(QDir(programDir).absolutePath());
  // The added '/' keeps the comparison to whole folder names: "/opt/app" holds "/opt/app/bin" but
  // not "/opt/apple". The root needs its own test, because "/" with another '/' would match no
  // path.
  return folder == "/" || program == folder || program.startsWith(folder + '/');
}

// Brackets are taken off only as a pair. Text that does not parse gives a null address, which
// HttpListeningPorts answers with the port alone.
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

bool HttpCanListenOnIPv6() { return mg_can_listen_on_ipv6(); }

HttpService::HttpService(const HttpRequestHandler::Options& options, const HttpLimits& limits)
    : handler_(options), limits_(limits) {}

HttpService::~HttpService() { Stop(); }

// Each check writes error_ without looking at the earlier ones, so when several fail the last
// message is the one reported. A changed configuration needs Stop before Start, since a running
// service returns at once.
bool HttpService::Start(const HttpServerConfig& config, const QString& programDir) {
  if (context_)
    return true;
  error_.clear();
  // This has to come before HttpHomeFolderProblem, which refuses a folder that does not exist. A
  // folder other than the default is not created.
  if (QDir::cleanPath(config.HttpHomePath) == QDir::cleanPath(Folders::Join(programDir, "www")))
    QDir().mkpath(config.HttpHomePath); // the default home folder comes into being on first use
  error_ = HttpHomeFolderProblem(config.HttpHomePath, programDir);
  // Port 0 passes here, while HttpServerRefusal accepts only 1 to 65535 from the settings page.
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
  // Done before mg_start, thus before a request can reach handler_.
  handler_.HashClearPasswords();
  const QByteArray root = QFile::encodeName(Canonical(config.HttpHomePath));
  const QByteArray ports = HttpListeningPorts(config.HttpSvrIP, config.ListenPort);
  // This array owns the value bytes. The options vector below holds bare pointers into it, so the
  // array must stay alive and unchanged until mg_start returns.
  const std::pair<const char*, QByteArray> settings[] = {
      {"document_root", root},
      {"index_files", "index.html"},
      {"listening_ports", ports},
      {"num_threads", QByteArray::number(kHttpWorkerThreads)},
      {"connections_per_address", QByteArray::number(limits_.connectionsPerAddress)},
      {"connection_limit", QByteArray::number(ConnectionRoom(limits_.connections))},
      {"idle_timeout_s", QByteArray::number(limits_.idleSeconds)},
      {"head_timeout_s", QByteArray::number(limits_.headSeconds)},
      {"handler_threads", QByteArray::number(kHttpHandlerThreads)},
      {"handler_queue", QByteArray::number(limits_.handlerQueue)},
      {"handler_path", kVbPath},
  };
  // The list alternates name and value and ends with a null pointer, which marks its end as no
  // count is passed.
  std::vector<const char*> options;
  for (const auto& [name, value] : settings) {
    options.push_back(name);
    options.push_back(value.constData());
  }
  options.push_back(nullptr);
  context_ = mg_start(&HttpService::OnRequest, this, options.data(), &error_);
  if (!context_) {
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
  // The destructor comes through here too, so the library is stopped while handler_ and limits_
  // still exist. Clearing context_ makes a second Stop harmless and lets Start run again.
  mg_stop(context_);
  context_ = nullptr;
}

int HttpService::Port() const { return mg_get_server_port(context_); }

int HttpService::Connections() const { return mg_get_connection_count(context_); }

// A static function, as the library takes a plain callback. It returns 1 after writing a reply,
// and 0 with nothing written when the handler did not answer.
int HttpService::OnRequest(mg_connection* connection) {
  const mg_request_info* info = mg_get_request_info(connection);
  auto* self = static_cast<HttpService*>(info->user_data);
  HttpRequest request;
  request.path = QByteArray(info->local_uri_raw);
  if (info->query_string)
    request.query = QByteArray(info->query_string);
  for (int i = 0; i < info->num_headers; ++i)
    request.headers.emplace_back(info->http_headers[i].name, info->http_headers[i].value);
  request.remoteAddress = info->remote_addr;
  const HttpReply reply = self->handler_.Handle(request);
  if (!reply.answered)
    return 0;
  // A HEAD reply ends after the blank line that closes the head. With the separator found at 116,
  // 120 bytes are sent, its own four included. A reply without a separator is sent whole.
  const qsizetype end = reply.bytes.indexOf("\r\n\r\n");
  const bool head = qstrcmp(info->request_method, "HEAD") == 0;
  const qsizetype size = head && end >= 0 ? end + 4 : reply.bytes.size();
  mg_write(connection, reply.bytes.constData(), std::size_t(size));
  return 1;
}
