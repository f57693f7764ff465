/*
 * Edits a working copy of the host's HTTP configuration and puts it into force when the page is
 * saved. The constructor copies the configuration, UpdateData moves the switch, port and folder
 * between the copy and the controls, and the address is read from its box separately. SaveConfig
 * checks the copy, lets Apply swap it into the host and restart the service, and writes the row
 * only after that has worked. Failures leave their text in m_strError for ShowError.
 */
#include "servers/DlgHttpServer.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/LeadingNumber.h"
#include "servers/ServerPageRules.h"
#include "servers/ServerSettingsHost.h"
#include "users/UserDialogs.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TDlgHttpServer::TDlgHttpServer(IServerSettingsHost* host, QWidget* parent)
    : CAdvancedPage(parent), m_host(host), m_addressBox(CreateControl<QComboBox>(this, 16105)),
      m_portEdit(CreateControl<QLineEdit>(this, 1113)),
      m_homeEdit(CreateControl<QLineEdit>(this, 16353)),
      m_enableBox(CreateControl<QCheckBox>(this, 1626)) {
  setObjectName(QString::number(IDD));
  auto* browse = CreateControl<QPushButton>(this, 1149);
  browse->setText(QStringLiteral("..."));
  // In a dialog an auto-default button can be pressed by the Enter key, which would open the
  // folder browser from a text field.
  browse->setAutoDefault(false);
  browse->setFixedWidth(36);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(12, 16, 12, 12);
  grid->addWidget(m_enableBox, 0, 0, 1, 3);
  grid->addWidget(MakeLabel(this, 16103, 10565), 1, 0);
  grid->addWidget(m_addressBox, 1, 1, 1, 2);
  grid->addWidget(MakeLabel(this, 1227, 10076), 2, 0);
  grid->addWidget(m_portEdit, 2, 1, 1, 2);
  grid->addWidget(MakeLabel(this, 16358, 11139), 3, 0);
  grid->addWidget(m_homeEdit, 3, 1);
  grid->addWidget(browse, 3, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  m_enableBox->setText(GetLanText(11140));
  // Five digits are enough for the highest port, 65535.
  m_portEdit->setMaxLength(5);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });

  m_config = m_host->HttpConfig();
  m_addressBox->addItems(m_host->LocalAddresses());
  int selected = m_addressBox->findText(m_config.HttpSvrIP);
  // A configured address that this machine does not have now is added to the list, so opening and
  // saving the page does not silently switch to another one.
  if (selected < 0) {
    m_addressBox->addItem(m_config.HttpSvrIP);
    selected = m_addressBox->count() - 1;
  }
  m_addressBox->setCurrentIndex(selected);
  m_config.HttpSvrIP = m_addressBox->currentText();
  UpdateData(false);
}

// Leaves HttpSvrIP alone in both directions; the constructor and SaveConfig take it from the
// address box.
void TDlgHttpServer::UpdateData(bool fromControls) {
  if (fromControls) {
    m_config.EnableServer = m_enableBox->isChecked() ? 1 : 0;
    m_config.ListenPort = LeadingDecimal(m_portEdit->text());
    m_config.HttpHomePath = m_homeEdit->text();
    return;
  }
  m_enableBox->setChecked(m_config.EnableServer != 0);
  m_portEdit->setText(QString::number(m_config.ListenPort));
  m_homeEdit->setText(m_config.HttpHomePath);
}

void TDlgHttpServer::OnBrowse() {
  const QString title = GetLanText(11139);
  const QString folder = chooseFolder
                             ? chooseFolder(title, m_homeEdit->text())
                             : QFileDialog::getExistingDirectory(this, title, m_homeEdit->text());
  if (folder.isEmpty())
    return;
  // Takes in what the user has typed first, because UpdateData(false) rewrites the switch, port
  // and folder from m_config and would lose it.
  UpdateData(true);
  m_config.HttpHomePath = folder;
  UpdateData(false);
}

int TDlgHttpServer::SaveConfig() {
  UpdateData(true);
  // Comes before the comparison and is not told about the switch, so a bad folder or port is
  // refused even on an unchanged page or with the service off.
  if (const int refusal =
          HttpServerRefusal(m_config.HttpHomePath, m_config.ListenPort, m_host->ProgramDir())) {
    m_strError = GetLanText(refusal);
    return 0;
  }
  // Must precede the comparison, or a change of address alone would go unnoticed.
  m_config.HttpSvrIP = m_addressBox->currentText();
  if (m_config == m_host->HttpConfig())
    return 1;
  if (!Apply(m_config))
    return 0;
  QString error;
  if (!ExecuteSqlUnreported(QStringLiteral("update HTTPSERVER set EnableServer=?,HttpSvrIP = ?, "
                                           "ListenPort=?, HttpHomePath =? where ID = ?"),
                            {m_config.EnableServer, m_config.HttpSvrIP, m_config.ListenPort,
                             m_config.HttpHomePath, 1},
                            &error)) {
    m_strError = error;
    return 0;
  }
  return 1;
}

// The frame takes the configuration and the service follows it at once; a service that cannot
// start with it leaves the frame and the service as they were.
bool TDlgHttpServer::Apply(const HttpServerConfig& config) {
  HttpServerConfig& held = m_host->HttpConfig();
  // A copy, not a reference: held is the host's own object and is overwritten below.
  const HttpServerConfig old = held;
  // Stopped even if only the folder changed, so that the new start can take the same port again.
  m_host->StopHttpServer();
  held = config;
  if (!config.EnableServer || m_host->StartHttpServer())
    return true;
  m_strError = GetLanText(11142) + '\n' + m_host->HttpServerError();
  // The old values go back before the restart, which takes its configuration from the host.
  // m_config keeps the rejected input for the user to correct.
  held = old;
  if (old.EnableServer)
    m_host->StartHttpServer();
  return false;
}

void TDlgHttpServer::ShowError() { ShowBox(m_strError, 10122, 0, this); }
