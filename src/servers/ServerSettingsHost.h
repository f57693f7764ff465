#pragma once
// What the file-server and HTTP-server pages use of the main frame, which lies above them: the
// settings it holds for both services, starting and stopping them, and the machine's local
// addresses. The main frame provides it; tests provide their own around the real services.

#include "servers/HttpServerConfig.h"

#include <QString>
#include <QStringList>

class IServerSettingsHost {
public:
  virtual ~IServerSettingsHost() = default;

  virtual int& FileServerEnabled() = 0;
  virtual int& FileServerPort() = 0;
  // Nonzero when the file service runs on the port held above.
  virtual int StartFileServer() = 0;
  virtual int StopFileServer() = 0;
  // Why the last start of the file service failed.
  virtual QString FileServerError() const = 0;

  virtual HttpServerConfig& HttpConfig() = 0;
  // TRUE when the HTTP service runs with the configuration held above.
  virtual int StartHttpServer() = 0;
  virtual void StopHttpServer() = 0;
  virtual QString HttpServerError() const = 0;

  // The machine's local IPv4 addresses in the application's order.
  virtual QStringList LocalAddresses() const = 0;
  // The program folder, which the HTTP service never serves.
  virtual QString ProgramDir() const = 0;
};
