#pragma once
// The embedded HTTP server library as the request handler knows it (`mg_start`, `mg_stop`,
// `mg_write`, ...), over libmicrohttpd in its epoll mode with a thread pool. Every connection
// waits in the event loop of one pool thread and costs no thread while it waits. A request whose
// head is whole goes to the handler on a thread of the handler's own while its connection waits
// suspended, so the threads that accept and move bytes never wait on handler work; it gets the
// handler's answer, or 503 when no handler has room for it. The library's own limits bound what
// clients hold: connections an address and in total, a deadline for the whole request head, and
// an idle time-out with nothing moving at all, never a cut of a reply that moves
// (HttpConnectionGuard).
//
// What the handler writes is its whole reply and goes out byte for byte, then the connection
// closes; a reply longer than the socket takes goes out from a writer thread while the request
// waits, also without a thread of its own. A request the handler leaves gets the library's own
// handling: GET and HEAD of a regular file of the document root (HttpServableFile decides which),
// with its entity tag and date, one byte range of it when asked and still the same version, and a
// short error reply for anything else. Nothing is run, listed, uploaded or deleted; replies close
// the connection. Request targets may come in origin or absolute form.

#include <QString>

#include <cstddef>

struct mg_context;
struct mg_connection;

struct mg_header {
  const char* name;
  const char* value;
};

// What the handler reads of a request; valid while the handler runs.
struct mg_request_info {
  const char* request_method = "";
  const char* http_version = "";
  const char* local_uri_raw = "";     // the path as sent, without the query
  const char* query_string = nullptr; // as sent; null when the request has none
  const char* remote_addr = "";       // an IPv4 address mapped into IPv6 written as IPv4
  int num_headers = 0;
  const mg_header* http_headers = nullptr; // in the order they came
  void* user_data = nullptr;               // mg_start's
};

// 1 when the handler answered (with mg_write), 0 to leave the request to the library.
using mg_request_handler = int (*)(mg_connection* connection);

// Options, pairs of name and value ending with a null: "document_root" (a canonical folder),
// "index_files", "listening_ports" ("port", "address:port" or "[IPv6 address]:port"),
// "num_threads", "connections_per_address", "connection_limit", "idle_timeout_s" and
// "head_timeout_s" (0: none), "handler_threads", "handler_queue" (whole requests that may wait for
// a handler) and "handler_path" (the one path the handler answers; others go straight to the
// library's handling; unset: every path goes to the handler).
// Null when the service cannot start; *error says why.
mg_context* mg_start(mg_request_handler handler, void* user_data, const char** options,
                     QString* error);
// Closes every connection and returns when no thread of the service runs any more.
void mg_stop(mg_context* context);
// The port listened on.
int mg_get_server_port(const mg_context* context);
// The connections open at the moment.
int mg_get_connection_count(const mg_context* context);
const mg_request_info* mg_get_request_info(const mg_connection* connection);
// Adds the bytes to the handler's reply; the number of bytes taken.
int mg_write(mg_connection* connection, const void* data, std::size_t length);
// Whether the library can listen on IPv6 addresses.
bool mg_can_listen_on_ipv6();
