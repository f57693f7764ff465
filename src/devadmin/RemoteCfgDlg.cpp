/*
 * Ties a configuration library session to the life of the dialog. OnInitDialog opens the session
 * and places the library's page over the client area; closing or destroying the dialog ends it
 * through Release, which does nothing once the handle is 0.
 */
#include "devadmin/RemoteCfgDlg.h"

#include "devadmin/UCRemoteConfig.h"
#include "device/IDevice.h"
#include "foundation/LanTable.h"

#include <QCloseEvent>

CRemoteCfgDlg::CRemoteCfgDlg(CIDevice* device, int language, QWidget* parent)
    : CFramedDialog(parent), m_device(device), m_language(language) {
  setObjectName(QStringLiteral("CRemoteCfgDlg"));
  resize(1000, 600 + kCaptionHeight);
}

CRemoteCfgDlg::~CRemoteCfgDlg() { Release(); }

void CRemoteCfgDlg::OnInitDialog() {
  setWindowTitle(GetLanText(10629));
  if (QWidget* owner = parentWidget())
    CentreOver(owner->window());
  // A second call keeps the open session instead of starting another.
  if (m_handle >= 1 || !m_device)
    return;
  m_handle = CFG_UC_Init(m_device->GetHostName().toUtf8(), int(m_device->GetRTSPPort()),
                         m_device->GetUserNameW().toUtf8(), m_device->GetPassword().toUtf8(),
                         UcLanguageCode(m_language), this);
  // The library takes screen coordinates, so this follows the centring above.
  const QRect client = ClientArea();
  CFG_UC_ShowModelessDlg(m_handle, QRect(mapToGlobal(client.topLeft()), client.size()));
}

int CRemoteCfgDlg::DoModal() {
  OnInitDialog();
  return exec();
}

void CRemoteCfgDlg::closeEvent(QCloseEvent* event) {
  Release();
  CFramedDialog::closeEvent(event);
}

void CRemoteCfgDlg::Release() {
  if (m_handle <= 0)
    return;
  // The empty rectangle goes to the page while its handle is still valid.
  CFG_UC_ShowModelessDlg(m_handle, QRect());
  CFG_UC_UnInit(m_handle);
  m_handle = 0;
  m_device = nullptr;
}
