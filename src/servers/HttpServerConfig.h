#pragma once
// The settings of the embedded HTTP service, as the one HTTPSERVER row holds them.

#include <QString>

// A port that a normal user may open; new databases get it too.
inline constexpr int kDefaultHttpPort = 8080;

struct HttpServerConfig {
  int EnableServer = 0;
  QString HttpSvrIP; // the address the service binds to when it is one of this machine's
  int ListenPort = kDefaultHttpPort;
  QString HttpHomePath; // the only folder files are served from
  bool operator==(const HttpServerConfig&) const = default;
};
