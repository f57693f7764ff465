/*
 * Lets the user switch the file service and set its port, applying a change in a fixed order:
 * check it, store it in the host, restart the service, write the row. UpdateData carries values
 * between the controls and the page's members, and SaveConfig works from those members. The host
 * hands out its settings by reference, so storing them there comes before the start, which takes
 * no arguments. A step that fails leaves its reason in m_strError and returns 0, and ShowError
 * shows it.
 */
#include "servers/DlgFileServer.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/LeadingNumber.h"
#include "servers/ServerPageRules.h"
#include "servers/ServerSettingsHost.h"
#include "users/UserDialogs.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

TDlgFileServer::TDlgFileServer(IServerSettingsHost* host, QWidget* parent)
    : CAdvancedPage(parent), m_host(host), m_enableBox(CreateControl<QCheckBox>(this, 1504)),
      m_portEdit(CreateControl<QLineEdit>(this, 1113)) {
  setObjectName(QString::number(IDD));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(12, 16, 12, 12);
  grid->addWidget(m_enableBox, 0, 0, 1, 2);
  grid->addWidget(MakeLabel(this, 1227, 10792), 1, 0);
  grid->addWidget(m_portEdit, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  m_enableBox->setText(GetLanText(10791));
  m_portEdit->setMaximumWidth(120);

  m_bEnable = m_host->FileServerEnabled();
  // A stored port of 0 leaves the member's initial 5050 in the field.
  if (m_host->FileServerPort() != 0)
    m_strPort = QString::number(m_host->FileServerPort());
  UpdateData(false);
  // setChecked does not emit clicked, so UpdateData(false) cannot set this off.
  connect(m_enableBox, &QCheckBox::clicked, this, [this] {
    UpdateData(true);
    m_portEdit->setEnabled(m_bEnable != 0);
  });
}

void TDlgFileServer::UpdateData(bool fromControls) {
  if (fromControls) {
    m_bEnable = m_enableBox->isChecked() ? 1 : 0;
    m_strPort = m_portEdit->text();
    return;
  }
  m_enableBox->setChecked(m_bEnable != 0);
  m_portEdit->setText(m_strPort);
  m_portEdit->setEnabled(m_bEnable != 0);
}

int TDlgFileServer::SaveConfig() {
  UpdateData(true);
  const int port = LeadingDecimal(m_strPort);
  int& enable = m_host->FileServerEnabled();
  int& framePort = m_host->FileServerPort();
  // An unchanged page passes without the refusal check, a restart or a write.
  if (m_bEnable == enable && port == framePort)
    return 1;
  if (const int refusal = FileServerRefusal(m_enableBox->isChecked(), m_strPort)) {
    m_strError = GetLanText(refusal);
    return 0;
  }
  // Copies, since enable and framePort refer to the host's own values, overwritten next.
  const int oldEnable = enable, oldPort = framePort;
  enable = m_bEnable;
  framePort = port;
  if (oldEnable)
    m_host->StopFileServer();
  if (enable && !m_host->StartFileServer()) {
    // Fetched before the old service is restarted, because a successful CFenqFileServer start
    // clears its error.
    m_strError = GetLanText(11111) + '\n' + m_host->FileServerError();
    // The port could not be opened: the service goes on as it was.
    enable = oldEnable;
    framePort = oldPort;
    if (oldEnable)
      m_host->StartFileServer();
    return 0;
  }
  QString error;
  if (!ExecuteSqlUnreported(
          QStringLiteral("update FILESERVER set EnableServer=?,ListenPort=? where ID = ?"),
          {m_bEnable, m_strPort, 1}, &error)) {
    m_strError = error;
    return 0;
  }
  return 1;
}

void TDlgFileServer::ShowError() { ShowBox(m_strError, 10122, 0, this); }
