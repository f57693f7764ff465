/*
 * Hosts the viewer control in a framed dialog. SetDeviceInfo only stores the address and login;
 * DoModal then runs OnInitDialog, which creates the control, hands it those values and starts it,
 * and the modal loop is entered only after a successful start. The transfer-server lookup is one
 * function shared by every window, so it has to be installed before a device behind a server is
 * opened.
 */
#include "devadmin/RemoteConfigDlg.h"

#include "devadmin/Viewerxctrl1.h"

#include <mutex>

namespace {

std::mutex g_lookupLock;
TRemoteConfigDlg::ServerLookup g_lookup;

} // namespace

TRemoteConfigDlg::TRemoteConfigDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TRemoteConfigDlg"));
  resize(kControlWidth, kControlHeight + kCaptionHeight);
}

void TRemoteConfigDlg::SetServerLookup(ServerLookup lookup) {
  std::lock_guard lock(g_lookupLock);
  g_lookup = std::move(lookup);
}

void TRemoteConfigDlg::SetDeviceInfo(const QString& host, int port, int webPort, int channel,
                                     const QString& user, const QString& password,
                                     int transferServer) {
  m_host = host;
  m_port = port;
  m_webPort = webPort;
  m_channel = channel;
  m_user = user;
  m_password = password;
  m_server = transferServer;
}

bool TRemoteConfigDlg::OnInitDialog() {
  setWindowTitle(m_host);
  m_control = qobject_cast<CViewerxctrl1*>(
      CreateSetupComponent(QString::fromLatin1(kViewerxClassId), this, nullptr));
  if (!m_control)
    return false;
  m_control->resize(kControlWidth, kControlHeight);
  SetContent(m_control);
  if (QWidget* owner = parentWidget())
    CentreOver(owner->window());
  if (m_server) {
    ServerLookup lookup;
    {
      // Only the copy is made under the lock. The lookup itself runs outside it, so a lookup that
      // calls SetServerLookup cannot deadlock.
      std::lock_guard lock(g_lookupLock);
      lookup = g_lookup;
    }
    TRANSFER_SERVER_ADDRESS server;
    if (lookup && lookup(m_server, &server)) {
      // Behind a transfer server the control gets two addresses, the server's and the device's
      // own.
      m_control->SetServer(server.Address, server.Port, server.WebPort, m_user, m_password);
      m_control->SetDevice(m_host, m_port, m_webPort, m_user, m_password, m_channel);
    }
  } else {
    m_control->SetServer(m_host, m_port, m_webPort, m_user, m_password);
  }
  return m_control->Start(2) != FALSE;
}

int TRemoteConfigDlg::DoModal() {
  if (!OnInitDialog())
    return 0;
  return exec();
}
