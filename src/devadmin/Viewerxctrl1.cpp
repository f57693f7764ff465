/*
 * Keeps two logins, one for a server and one for a device, and has Start connect with one of them.
 * SetServer and SetDevice open no connection themselves, so they have to run before Start.
 */
#include "devadmin/Viewerxctrl1.h"

BOOL CViewerxctrl1::SetServer(const QString& host, long port, long webPort, const QString& user,
                              const QString& password) {
  // The password is left out of the recorded line.
  Record(QStringLiteral("55 %1 %2 %3 %4").arg(host).arg(port).arg(webPort).arg(user));
  m_server = {host, port, user, password};
  return TRUE;
}

BOOL CViewerxctrl1::SetDevice(const QString& host, long port, long webPort, const QString& user,
                              const QString& password, long channel) {
  Record(
      QStringLiteral("57 %1 %2 %3 %4 %5").arg(host).arg(port).arg(webPort).arg(user).arg(channel));
  m_device = {host, port, user, password};
  return TRUE;
}

BOOL CViewerxctrl1::Start(short mode) {
  Record(QStringLiteral("54 %1").arg(mode));
  // The devices are reached directly here: the transfer servers do not relay configuration.
  const Login& to = m_device.host.isEmpty() ? m_server : m_device;
  // With both hosts empty, the && stops before Connect and the answer is FALSE.
  return !to.host.isEmpty() && Connect(to.host, int(to.port), to.user, to.password, 0) ? TRUE
                                                                                       : FALSE;
}
