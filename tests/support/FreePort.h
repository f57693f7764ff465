#pragma once
// A TCP port free at the moment on every address, for a service a test has the program open. It is
// drawn below the kernel's ephemeral range, which every outgoing connection and every listener on
// port 0 takes from: a port from there can be taken between this look and the test's use of it.

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

// 0 when none was found.
inline quint16 FreePort() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32768));
    QTcpServer probe;
    if (probe.listen(QHostAddress::Any, port))
      return port;
  }
  return 0;
}
