#pragma once
// The settings of the embedded HTTP service, as the HTTPSERVER row holds them.

#include <QString>

struct HttpServerConfig {
  int Enable = 0;
  QString Address;
  int Port = 80;
  QString HomePath;
};
