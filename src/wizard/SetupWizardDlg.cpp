#include "wizard/SetupWizardDlg.h"

CSetupWizardDlg::CSetupWizardDlg() = default;
CSetupWizardDlg::~CSetupWizardDlg() = default;
