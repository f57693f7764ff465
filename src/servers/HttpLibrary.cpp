#include "servers/HttpLibrary.h"

#include "servers/HttpConnectionGuard.h"
#include "servers/HttpHandlerPool.h"
#include "servers/HttpReplyWriter.h"
#include "servers/HttpStaticFiles.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Bounds what one connection may hold of the request head in memory.
constexpr std::size_t kConnectionMemory = 16384;

enum class Stage {
  Waiting,  // for its head
  Handling, // in the handler's hands, suspended
  Handled,  // the handler is through: its reply, or the library's own handling, follows
  Busy,     // no handler had room for it: the library says so
  Writing,  // the handler's reply, from the writer thread while the connection is suspended
  Written,  // the handler's reply is out (or cannot go): the connection is to close
  Library,  // the library's own reply is queued
};

} // namespace

// One connection of a client, and its current request.
struct mg_connection {
  MHD_Connection* mhd = nullptr;
  mg_context* context = nullptr;
  Stage stage = Stage::Waiting;
  bool answered = false; // by the handler
  std::string uri;       // in origin form
  std::string path;
  std::string query;
  std::string remote;
  std::vector<mg_header> headers;
  mg_request_info info;
  QByteArray reply;
  int fd = -1;
  bool sharing = false; // a shared file reply, until the request completes
  std::tuple<dev_t, ino_t, off_t, std::int64_t> file;
};

struct mg_context {
  mg_request_handler handler = nullptr;
  void* userData = nullptr;
  QString root;
  QString index = QStringLiteral("index.html");
  std::string handlerPath; // empty: every request goes to the handler
  int port = 0;
  std::atomic<int> connections{0};
  std::unique_ptr<HttpConnectionGuard> guard;
  std::unique_ptr<HttpHandlerPool> handlers;
  std::unique_ptr<HttpReplyWriter> writer;
  MHD_Daemon* daemon = nullptr;
  // The whole-file replies under way, one for each file (its device, inode, size and change
  // time) with the requests that send it, so that every download of a file holds one descriptor
  // of it between them.
  struct SharedFile {
    MHD_Response* response = nullptr;
    int users = 0;
  };
  std::mutex filesMutex;
  std::map<std::tuple<dev_t, ino_t, off_t, std::int64_t>, SharedFile> files;
};

namespace {

// The library's own reply: a short text, or nothing for HEAD.
MHD_Result QueueText(mg_connection* c, unsigned status, const char* reason,
                     const char* contentRange = nullptr) {
  const QByteArray text = QByteArray::number(status) + ' ' + reason + '\n';
  MHD_Response* response = MHD_create_response_from_buffer(
      std::size_t(text.size()), const_cast<char*>(text.constData()), MHD_RESPMEM_MUST_COPY);
  if (!response)
    return MHD_NO;
  MHD_add_response_header(response, "Content-Type", "text/plain");
  MHD_add_response_header(response, "Connection", "close");
  if (contentRange)
    MHD_add_response_header(response, "Content-Range", contentRange);
  const MHD_Result queued = MHD_queue_response(c->mhd, status, response);
  MHD_destroy_response(response);
  return queued;
}

const char* HeaderValue(const mg_connection* c, const char* name) {
  for (const mg_header& header : c->headers)
    if (qstricmp(header.name, name) == 0)
      return header.value;
  return nullptr;
}

// The library closes the file with the reply, and sends no more than the length announced
// should the file grow meanwhile.
MHD_Response* FileResponse(int fd, qint64 offset, qint64 length, const QString& file,
                           const HttpValidators& validators) {
  MHD_Response* response =
      MHD_create_response_from_fd_at_offset64(std::uint64_t(length), fd, std::uint64_t(offset));
  if (!response) {
    ::close(fd);
    return nullptr;
  }
  MHD_add_response_header(response, "Content-Type", HttpMimeType(file));
  MHD_add_response_header(response, "Accept-Ranges", "bytes");
  MHD_add_response_header(response, "ETag", validators.etag.constData());
  MHD_add_response_header(response, "Last-Modified", validators.lastModified.constData());
  MHD_add_response_header(response, "Connection", "close");
  return response;
}

MHD_Result QueueSharedFile(mg_connection* c, int fd, const struct stat& status, const QString& file,
                           const HttpValidators& validators) {
  mg_context* context = c->context;
  const auto key =
      std::make_tuple(status.st_dev, status.st_ino, status.st_size,
                      std::int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec);
  std::lock_guard lock(context->filesMutex);
  mg_context::SharedFile& shared = context->files[key];
  if (shared.response)
    ::close(fd);
  else
    shared.response = FileResponse(fd, 0, status.st_size, file, validators);
  const bool made = shared.response != nullptr;
  const MHD_Result queued =
      made ? MHD_queue_response(c->mhd, MHD_HTTP_OK, shared.response) : MHD_NO;
  if (queued == MHD_YES) {
    ++shared.users;
    c->sharing = true;
    c->file = key;
  } else if (shared.users == 0) {
    if (shared.response)
      MHD_destroy_response(shared.response);
    context->files.erase(key);
  }
  return made ? queued : QueueText(c, MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
}

void OnCompleted(void* data, MHD_Connection*, void** request, MHD_RequestTerminationCode) {
  auto* c = static_cast<mg_connection*>(*request);
  if (!c || !c->sharing)
    return;
  auto* context = static_cast<mg_context*>(data);
  c->sharing = false;
  std::lock_guard lock(context->filesMutex);
  const auto it = context->files.find(c->file);
  if (it != context->files.end() && --it->second.users == 0) {
    MHD_destroy_response(it->second.response);
    context->files.erase(it);
  }
}

// A regular file of the document root, or the part of it asked for. The checked file is opened
// once and sent from that descriptor, so a link swapped in meanwhile is not followed.
MHD_Result QueueFile(mg_connection* c) {
  const QString file = HttpServableFile(
      c->context->root, QByteArray::fromPercentEncoding(c->path.c_str()), c->context->index);
  const QByteArray native = QFile::encodeName(file);
  const int fd = file.isEmpty()
                     ? -1
                     : ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) // the file is there, the room is not
    return QueueText(c, MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
  const QByteArray opened = "/proc/self/fd/" + QByteArray::number(fd);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      QFile::symLinkTarget(QString::fromLatin1(opened)) != file) {
    if (fd >= 0)
      ::close(fd);
    return QueueText(c, MHD_HTTP_NOT_FOUND, "Not Found");
  }
  const qint64 size = status.st_size;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const HttpValidators validators =
      FileValidators(status.st_ino, size,
                     std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                     std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
  // A range of an older version of the file would mix two files: the whole file then.
  const char* range =
      IfRangeHolds(HeaderValue(c, "If-Range"), validators) ? HeaderValue(c, "Range") : nullptr;
  const HttpByteRange part = ParseHttpRange(range ? QByteArray(range) : QByteArray(), size);
  if (part.kind == HttpByteRange::Unsatisfiable) {
    ::close(fd);
    const QByteArray all = "bytes */" + QByteArray::number(size);
    return QueueText(c, MHD_HTTP_RANGE_NOT_SATISFIABLE, "Range Not Satisfiable", all.constData());
  }
  // A whole file is sent from one reply that all its downloads share, when the library reads a
  // shared file at each reply's own offset.
  if (part.kind == HttpByteRange::Whole &&
      MHD_is_feature_supported(MHD_FEATURE_RESPONSES_SHARED_FD) == MHD_YES)
    return QueueSharedFile(c, fd, status, file, validators);
  MHD_Response* response = FileResponse(fd, part.offset, part.length, file, validators);
  if (!response)
    return QueueText(c, MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
  unsigned code = MHD_HTTP_OK;
  if (part.kind == HttpByteRange::Part) {
    code = MHD_HTTP_PARTIAL_CONTENT;
    const QByteArray value = "bytes " + QByteArray::number(part.offset) + '-' +
                             QByteArray::number(part.offset + part.length - 1) + '/' +
                             QByteArray::number(size);
    MHD_add_response_header(response, "Content-Range", value.constData());
  }
  const MHD_Result queued = MHD_queue_response(c->mhd, code, response);
  MHD_destroy_response(response);
  return queued;
}

// The handler's reply goes out as it stands. What the socket does not take now is left to the
// writer while the connection waits suspended; the library then closes it.
MHD_Result SendHandlersReply(mg_connection* c) {
  c->context->guard->SetPhase(c, HttpConnectionPhase::Reply);
  qsizetype sent = 0;
  if (!HttpSendSome(c->fd, c->reply, &sent) || sent == c->reply.size()) {
    c->stage = Stage::Written;
    return MHD_NO; // closes the connection without a word of the library's
  }
  c->stage = Stage::Writing;
  MHD_suspend_connection(c->mhd);
  c->context->writer->Add(c->fd, std::exchange(c->reply, {}), sent, [c] {
    c->stage = Stage::Written;
    MHD_resume_connection(c->mhd);
  });
  return MHD_YES;
}

// The library's own handling: a file for GET and HEAD.
MHD_Result LibraryReply(mg_connection* c) {
  c->stage = Stage::Library;
  c->context->guard->SetPhase(c, HttpConnectionPhase::Reply);
  if (qstrcmp(c->info.request_method, "GET") == 0 || qstrcmp(c->info.request_method, "HEAD") == 0)
    return QueueFile(c);
  // no upload, deletion, WebDAV or script of any kind
  return QueueText(c, MHD_HTTP_METHOD_NOT_ALLOWED, "Method Not Allowed");
}

// The handler runs on a thread of the pool while the connection waits suspended; the library
// takes the connection up again with the handler's answer, or with a refusal when the pool had no
// room or stopped first.
MHD_Result PassToHandler(mg_connection* c) {
  mg_context* context = c->context;
  c->stage = Stage::Handling;
  context->guard->SetPhase(c, HttpConnectionPhase::Handling);
  MHD_suspend_connection(c->mhd);
  const auto resume = [c](Stage stage) {
    c->stage = stage;
    MHD_resume_connection(c->mhd);
  };
  const bool queued = context->handlers->Post(
      [c, context, resume] {
        c->answered = context->handler(c) != 0;
        resume(Stage::Handled);
      },
      [resume] { resume(Stage::Busy); });
  if (!queued)
    resume(Stage::Busy);
  return MHD_YES;
}

MHD_Result CollectHeader(void* data, MHD_ValueKind, const char* name, const char* value) {
  static_cast<std::vector<mg_header>*>(data)->push_back({name, value ? value : ""});
  return MHD_YES;
}

std::string AddressText(const sockaddr* address) {
  if (!address)
    return {};
  QHostAddress host(address);
  bool mapped = false;
  const quint32 v4 = host.toIPv4Address(&mapped);
  if (mapped)
    host = QHostAddress(v4);
  return host.toString().toStdString();
}

MHD_Result OnRequest(void* data, MHD_Connection* mhd, const char*, const char* method,
                     const char* version, const char*, std::size_t* uploadSize, void** request) {
  auto* context = static_cast<mg_context*>(data);
  auto* c = static_cast<mg_connection*>(*request);
  if (!c)
    return MHD_NO;
  switch (c->stage) {
  case Stage::Written: return MHD_NO;
  case Stage::Handling:
  case Stage::Writing:
  case Stage::Library: *uploadSize = 0; return MHD_YES; // nothing needs a body
  case Stage::Busy:
    c->stage = Stage::Library;
    c->context->guard->SetPhase(c, HttpConnectionPhase::Reply);
    return QueueText(c, MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
  case Stage::Handled: return c->answered ? SendHandlersReply(c) : LibraryReply(c);
  case Stage::Waiting: break;
  }
  c->mhd = mhd;
  c->context = context;
  const std::size_t mark = c->uri.find('?');
  c->path = c->uri.substr(0, mark);
  c->query = mark == std::string::npos ? std::string() : c->uri.substr(mark + 1);
  c->headers.clear();
  MHD_get_connection_values(mhd, MHD_HEADER_KIND, &CollectHeader, &c->headers);
  const MHD_ConnectionInfo* client =
      MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  c->remote = AddressText(client ? client->client_addr : nullptr);
  c->info.request_method = method;
  c->info.http_version = version;
  c->info.local_uri_raw = c->path.c_str();
  c->info.query_string = mark == std::string::npos ? nullptr : c->query.c_str();
  c->info.remote_addr = c->remote.c_str();
  c->info.num_headers = int(c->headers.size());
  c->info.http_headers = c->headers.data();
  c->info.user_data = context->userData;
  c->reply.clear();
  if (context->handlerPath.empty() || c->path == context->handlerPath)
    return PassToHandler(c);
  return LibraryReply(c);
}

// Each request of a connection starts here, with its target as sent.
void* OnUri(void*, const char* uri, MHD_Connection* mhd) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  auto* c = info ? static_cast<mg_connection*>(info->socket_context) : nullptr;
  if (c) {
    c->stage = Stage::Waiting;
    c->uri = HttpOriginForm(uri ? uri : "").toStdString();
  }
  return c;
}

void OnConnection(void* data, MHD_Connection* mhd, void** socketContext,
                  MHD_ConnectionNotificationCode code) {
  auto* context = static_cast<mg_context*>(data);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* c = new mg_connection;
    c->fd = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
    context->guard->Add(c, c->fd);
    *socketContext = c;
    ++context->connections;
  } else {
    context->guard->Remove(*socketContext);
    delete static_cast<mg_connection*>(*socketContext);
    *socketContext = nullptr;
    --context->connections;
  }
}

// "port", "address:port" or "[address]:port"; false when it is none of these.
bool ParsePorts(const QString& text, QHostAddress* address, int* port) {
  const qsizetype colon = text.lastIndexOf(':');
  QString host = colon < 0 ? QString() : text.left(colon);
  if (host.startsWith('[') && host.endsWith(']'))
    host = host.mid(1, host.size() - 2);
  bool number = false;
  *port = text.mid(colon + 1).toInt(&number);
  *address = host.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(host);
  return number && *port >= 0 && *port <= 65535 && !address->isNull();
}

// A listening socket of our own, so that a failure says why and port 0 finds its port.
int Listen(const QHostAddress& address, int port, QString* error) {
  const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(quint16(port));
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
    in6->sin6_scope_id = address.scopeId().toUInt();
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(quint16(port));
    in4->sin_addr.s_addr = htonl(address.toIPv4Address());
    length = sizeof *in4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

int LocalPort(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
    return 0;
  return storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

} // namespace

mg_context* mg_start(mg_request_handler handler, void* user_data, const char** options,
                     QString* error) {
  auto context = std::make_unique<mg_context>();
  context->handler = handler;
  context->userData = user_data;
  QString ports;
  unsigned threads = 1;
  unsigned perAddress = 0;
  unsigned total = 0;
  unsigned idleSeconds = 0;
  unsigned headSeconds = 0;
  unsigned handlerThreads = 1;
  unsigned handlerQueue = 1024;
  for (const char** option = options; option && option[0] && option[1]; option += 2) {
    const QByteArray name = option[0];
    const QString value = QString::fromUtf8(option[1]);
    if (name == "document_root")
      context->root = QFile::decodeName(option[1]);
    else if (name == "index_files")
      context->index = value;
    else if (name == "listening_ports")
      ports = value;
    else if (name == "num_threads")
      threads = value.toUInt();
    else if (name == "connections_per_address")
      perAddress = value.toUInt();
    else if (name == "connection_limit")
      total = value.toUInt();
    else if (name == "idle_timeout_s")
      idleSeconds = value.toUInt();
    else if (name == "head_timeout_s")
      headSeconds = value.toUInt();
    else if (name == "handler_threads")
      handlerThreads = value.toUInt();
    else if (name == "handler_queue")
      handlerQueue = value.toUInt();
    else if (name == "handler_path")
      context->handlerPath = option[1];
    else {
      *error = QStringLiteral("unknown option %1").arg(QString::fromLatin1(name));
      return nullptr;
    }
  }
  QHostAddress address;
  int port = 0;
  if (!ParsePorts(ports, &address, &port)) {
    *error = QStringLiteral("%1 is no port to listen on").arg(ports);
    return nullptr;
  }
  QString why;
  const int listener = Listen(address, port, &why);
  if (listener < 0) {
    *error = QStringLiteral("listening on %1 failed: %2").arg(ports, why);
    return nullptr;
  }
  context->port = LocalPort(listener);
  context->guard = std::make_unique<HttpConnectionGuard>(
      HttpGuardTimes{std::int64_t(idleSeconds) * 1000, std::int64_t(headSeconds) * 1000});
  context->handlers = std::make_unique<HttpHandlerPool>(int(handlerThreads), handlerQueue);
  context->writer = std::make_unique<HttpReplyWriter>();
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (address.protocol() == QAbstractSocket::IPv6Protocol)
    flags |= MHD_USE_IPv6;
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_LISTEN_SOCKET, listener, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, perAddress, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, 0, nullptr}, // the guard's, which sees a draining reply
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(kConnectionMemory), nullptr},
  };
  if (threads > 1)
    items.push_back({MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr});
  if (total > 0)
    items.push_back({MHD_OPTION_CONNECTION_LIMIT, total, nullptr});
  items.push_back({MHD_OPTION_END, 0, nullptr});
  context->daemon =
      MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, context.get(), MHD_OPTION_ARRAY,
                       items.data(), MHD_OPTION_URI_LOG_CALLBACK, &OnUri, context.get(),
                       MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, context.get(),
                       MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, context.get(), MHD_OPTION_END);
  if (!context->daemon) {
    ::close(listener); // the library takes the socket only when it starts
    context->writer.reset();
    context->handlers.reset();
    *error = QStringLiteral("listening on %1 failed: the HTTP library did not start").arg(ports);
    return nullptr;
  }
  return context.release();
}

void mg_stop(mg_context* context) {
  if (!context)
    return;
  // Every suspended connection is handed back, to be closed: the handlers' first, whose replies
  // would go to the writer.
  context->handlers->Stop();
  context->writer->Stop();
  MHD_stop_daemon(context->daemon);
  for (const auto& [key, shared] : context->files)
    MHD_destroy_response(shared.response);
  delete context;
}

int mg_get_server_port(const mg_context* context) { return context ? context->port : 0; }

int mg_get_connection_count(const mg_context* context) {
  return context ? context->connections.load() : 0;
}

const mg_request_info* mg_get_request_info(const mg_connection* connection) {
  return &connection->info;
}

int mg_write(mg_connection* connection, const void* data, std::size_t length) {
  connection->reply.append(static_cast<const char*>(data), qsizetype(length));
  return int(length);
}

bool mg_can_listen_on_ipv6() { return MHD_is_feature_supported(MHD_FEATURE_IPv6) == MHD_YES; }
