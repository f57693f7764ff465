#pragma once
// What the setup wizard's pages see of the application: the recording settings of its system
// configuration, which the base configuration page edits and saves, the reload of Systemcfg.xml
// and the wizard flag. Built over the running application (TheApp).

#include "wizard/WizardHost.h"

class CAppWizardHost : public IWizardHost {
public:
  CAppWizardHost();

  WizardRecordSettings& Settings() override { return m_settings; }
  void SaveSystemConfig() override;
  HWND MainWindow() const override;
  void ReloadSystemConfig() override;
  void SetWizardFlag(int flag) override;
  void SetStartupDisplayWizard(int show) override;

private:
  void TakeFromApp();

  WizardRecordSettings m_settings;
};

// Shows the application's setup wizard modally over the main window; its result.
int ShowSetupWizard();
