#pragma once
// The application object as the system settings page sees it: its system-configuration record,
// its language index, saving the configuration, and the main window.

#include "users/SystemSettingsHost.h"

class CAppSettingsHost : public ISystemSettingsHost {
public:
  SystemSettingsValues Settings() const override;
  void StoreSettings(const SystemSettingsValues& values) override;
  bool SaveSystemConfig() override;
  int LanguageIndex() const override;
  void SetLanguageIndex(int index) override;
  void ApplyConnectionTime(int value) override;
  HWND MainWindow() const override;
  CComMng* SerialSettingsDialog() override { return m_serialDialog; }

  // The serial-port settings dialog the main frame owns; the page only shows it.
  void SetSerialSettingsDialog(CComMng* dialog) { m_serialDialog = dialog; }

private:
  CComMng* m_serialDialog = nullptr;
};

// The one host of the running program.
CAppSettingsHost& AppSettingsHost();
