/*
 * Holds one TCP port by keeping a listening server, and closes each connection it accepts. The
 * server object is the running state: a start replaces it and a stop destroys it.
 */
#include "servers/FenqFileServer.h"

#include "foundation/DebugTrace.h"

#include <QTcpServer>
#include <QTcpSocket>

CFenqFileServer::CFenqFileServer() = default;
CFenqFileServer::~CFenqFileServer() = default;

// Stops first, so the same port can be bound again; after a failed start nothing is running.
int CFenqFileServer::StartService(unsigned short port, const char*) {
  StopService();
  auto server = std::make_unique<QTcpServer>();
  // Qt would take port 0 as a request for any free port, so it is refused here.
  if (port == 0 || !server->listen(QHostAddress::Any, port)) {
    m_error = port == 0 ? QStringLiteral("port 0 is not a port") : server->errorString();
    DebugTrace(u"File service on port %d not started: %s\n", int(port), m_error);
    return 0;
  }
  QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [s = server.get()] {
    while (QTcpSocket* socket = s->nextPendingConnection()) {
      socket->close();
      socket->deleteLater();
    }
  });
  // Only a server that listens reaches m_server.
  m_error.clear();
  m_server = std::move(server);
  DebugTrace(u"File service listening on port %d\n", int(port));
  return 1;
}

int CFenqFileServer::StopService() {
  m_server.reset();
  return 1;
}

bool CFenqFileServer::IsRunning() const { return m_server && m_server->isListening(); }

int CFenqFileServer::Port() const { return IsRunning() ? int(m_server->serverPort()) : 0; }
