/*
 * Hosts the XM configuration control in a modal window, through the same RunConfigHost path as the
 * recorder window. SetDeviceInfo stores the login handle and the texts, converted by ControlText,
 * and OnInitDialog passes them on, so SetDeviceInfo has to be called before DoModal.
 */
#include "devadmin/DlgXMConfig.h"

#include "devadmin/ConfigModule.h"
#include "devadmin/DlgDVRConfig.h"
#include "devadmin/SetupComponents.h"
#include "devadmin/Xmdevicecfgocxctrl1.h"

DlgXMConfig::DlgXMConfig(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("DlgXMConfig"));
  resize(1000, 600);
}

void DlgXMConfig::SetDeviceInfo(long loginHandle, const QString& host, const QString& user,
                                const QString& password, int port) {
  m_handle = loginHandle;
  m_host = ControlText(host);
  m_user = ControlText(user);
  m_password = ControlText(password);
  m_port = port;
}

bool DlgXMConfig::OnInitDialog() {
  // The address is already stored as bytes for the control, so the title decodes it back from
  // UTF-8.
  setWindowTitle(QString::fromUtf8(m_host));
  m_control = qobject_cast<CXmdevicecfgocxctrl1*>(
      CreateSetupComponent(QString::fromLatin1(kXmDeviceCfgClassId), this, nullptr));
  if (!m_control) {
    ShowNotRegistered(QStringLiteral("XMDeviceCfgOcx "));
    return false;
  }
  m_control->resize(1000, 600);
  SetContent(m_control);
  if (QWidget* owner = parentWidget())
    CentreOver(owner->window());
  m_control->SetLanguageFile(LanTableFileName(ConfigLanguageIndex()));
  m_control->SetDevice(m_handle, m_host, m_port, m_user, m_password);
  m_control->show();
  return true;
}

int DlgXMConfig::DoModal() {
  return RunConfigHost(this, [this] { return OnInitDialog(); });
}

QByteArray LanTableFileName(int language) {
  static const char* const files[] = {"LanTable-cn.xml", "LanTable-en.xml", "LanTable-ptg.xml",
                                      "LanTable-ru.xml"};
  // An index outside 0 to 3 falls back to the English table: both -1 and 4 give LanTable-en.xml.
  return QByteArray(language >= 0 && language < 4 ? files[language] : files[1]);
}
