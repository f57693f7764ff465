#pragma once
// CSetupWizardDlg: the setup wizard frame that the application object holds for its whole life.
// No start-up step or command shows it. It builds no window while it is only held, so it may be
// constructed before the user interface exists.

class CSetupWizardDlg {
public:
  CSetupWizardDlg();
  ~CSetupWizardDlg();
  CSetupWizardDlg(const CSetupWizardDlg&) = delete;
  CSetupWizardDlg& operator=(const CSetupWizardDlg&) = delete;

  int GetCurrentPage() const { return m_nCurrentPage; }
  int GetPageCount() const { return 0; }

private:
  int m_nCurrentPage = 0;
};
