/*
 * Shows one device's settings over the login handle it is given when Attach accepts it, and
 * otherwise connects anew with the address, user and password.
 */
#include "devadmin/Xmdevicecfgocxctrl1.h"

#include "device/DeviceTypes.h"

void CXmdevicecfgocxctrl1::SetLanguageFile(const QByteArray& file) {
  Record(QStringLiteral("1 ") + QString::fromUtf8(file));
}

void CXmdevicecfgocxctrl1::SetDevice(long loginHandle, const QByteArray& host, int port,
                                     const QByteArray& user, const QByteArray& password) {
  const QString h = QString::fromUtf8(host);
  const QString u = QString::fromUtf8(user);
  // The recorded line carries the user but not the password.
  Record(QStringLiteral("2 %1 %2 %3 %4").arg(loginHandle).arg(h).arg(port).arg(u));
  if (Attach(loginHandle, h))
    Refresh();
  else
    Connect(h, port, u, QString::fromUtf8(password), DEVTYPE_XM);
}
