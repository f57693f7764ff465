#include "devadmin/Remotecfgctrl1.h"

#include "foundation/LanTable.h"

#include <QLabel>

void CRemotecfgctrl1::SetLanguageCode(short code) {
  m_languageCode = code;
  Record(QStringLiteral("2 %1").arg(code));
}

int CRemotecfgctrl1::Login(long loginHandle, const QByteArray& user, const QByteArray&,
                           short value) {
  m_value = value;
  Record(QStringLiteral("1 %1 %2 %3").arg(loginHandle).arg(QString::fromUtf8(user)).arg(value));
  if (!Attach(loginHandle, QString()))
    return 0;
  Refresh();
  return 1;
}

unsigned char CRemotecfgctrl1::CanClose() {
  Record(QStringLiteral("7"));
  // Changes that no Save can take now keep no one in the window: without a login, behind a call
  // still on its way, or with a device that did not take the last one.
  if (!Unsaved() || !CanTakeChanges())
    return 1;
  Status()->setText(GetLanText(13074));
  return 0;
}
