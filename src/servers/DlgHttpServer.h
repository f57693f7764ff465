#pragma once
// TDlgHttpServer: the HTTP-server page of the advanced settings dialog: on and off, the local
// address, the port and the home folder. Its values are applied at once: a changed configuration
// restarts the service with it (or stops it) and writes the HTTPSERVER row. A port that cannot be
// opened changes nothing: the frame and a running service keep the old configuration and the
// page's error says why. The home folder may never hold the program folder.

#include "servers/HttpServerConfig.h"
#include "users/AdvancedPage.h"

#include <functional>

class IServerSettingsHost;
class QCheckBox;
class QComboBox;
class QLineEdit;

class TDlgHttpServer : public CAdvancedPage {
public:
  static constexpr int IDD = 1662;

  TDlgHttpServer(IServerSettingsHost* host, QWidget* parent = nullptr);

  int SaveConfig() override;
  void ShowError() override;
  const QString& ErrorText() const { return m_strError; }
  void OnBrowse();

  // The folder browser; tests replace it. Empty when nothing was chosen.
  std::function<QString(const QString& title, const QString& start)> chooseFolder;

  QCheckBox* EnableBox() const { return m_enableBox; }
  QComboBox* AddressBox() const { return m_addressBox; }
  QLineEdit* PortEdit() const { return m_portEdit; }
  QLineEdit* HomeEdit() const { return m_homeEdit; }

private:
  void UpdateData(bool fromControls);
  bool Apply(const HttpServerConfig& config);

  IServerSettingsHost* m_host;
  QComboBox* m_addressBox;
  QLineEdit* m_portEdit;
  QLineEdit* m_homeEdit;
  QCheckBox* m_enableBox;
  QString m_strError;
  HttpServerConfig m_config;
};
