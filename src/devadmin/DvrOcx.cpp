/*
 * Drives the recorder form: each call is recorded by its member number, and Login connects to the
 * address SetServer stored before it.
 */
#include "devadmin/DvrOcx.h"

#include "device/DeviceTypes.h"

long CDvrOcx::SetServer(const QString& host, quint16 port) {
  Record(QStringLiteral("3 %1 %2").arg(host).arg(port));
  m_host = host;
  m_port = port;
  return 0;
}

long CDvrOcx::Login(const QString& user, const QString& password) {
  // Only the user name is recorded; the password is left out.
  Record(QStringLiteral("5 %1").arg(user));
  return Connect(m_host, m_port, user, password, DEVTYPE_DVR) ? 0 : -1;
}

long CDvrOcx::SetLanguage(long kind, long code) {
  Record(QStringLiteral("6 %1 %2").arg(kind).arg(code));
  return 0;
}

int DvrOcxLanguageCode(int language) {
  static constexpr int codes[] = {1, 0, 6, 4};
  // Language 2 gives code 6; index 4 or -1 gives -1.
  return language >= 0 && language < 4 ? codes[language] : -1;
}
