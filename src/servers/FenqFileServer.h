#pragma once
// The file service the main frame starts when it is enabled. It holds its port open and offers
// no file yet: a connection is closed at once. What matters to the settings is that starting it
// on a port that another program holds fails, and that stopping it frees the port.

#include <QString>

#include <memory>

class QTcpServer;

class CFenqFileServer {
public:
  CFenqFileServer();
  ~CFenqFileServer();
  CFenqFileServer(const CFenqFileServer&) = delete;
  CFenqFileServer& operator=(const CFenqFileServer&) = delete;

  // Nonzero when the service runs on the port; a running service is restarted there. The folder
  // is not used (the program passes none).
  int StartService(unsigned short port, const char* folder);
  int StopService();
  bool IsRunning() const;
  int Port() const;
  // Why the last start failed.
  QString LastError() const { return m_error; }

private:
  std::unique_ptr<QTcpServer> m_server;
  QString m_error;
};
