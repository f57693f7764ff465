#pragma once
// TDlgFileServer: the file-server page of the advanced settings dialog. Its values are applied at
// once: the main frame takes them, the file service is stopped or started on the new port, and
// the FILESERVER row is written. A port that cannot be opened changes nothing: the frame keeps
// its values, a running service keeps running, and the page's error says why.

#include "users/AdvancedPage.h"

class IServerSettingsHost;
class QCheckBox;
class QLineEdit;

class TDlgFileServer : public CAdvancedPage {
public:
  static constexpr int IDD = 297;

  TDlgFileServer(IServerSettingsHost* host, QWidget* parent = nullptr);

  int SaveConfig() override;
  void ShowError() override;
  const QString& ErrorText() const { return m_strError; }

  QCheckBox* EnableBox() const { return m_enableBox; }
  QLineEdit* PortEdit() const { return m_portEdit; }

private:
  void UpdateData(bool fromControls);

  IServerSettingsHost* m_host;
  QCheckBox* m_enableBox;
  QLineEdit* m_portEdit;
  QString m_strError;
  int m_bEnable = 0;
  QString m_strPort = QStringLiteral("5050");
};
