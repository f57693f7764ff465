#pragma once
// CSetupWizardDlg: the setup wizard frame that the application object holds for its whole life.
// It builds no window while it is only held, so it may be constructed before the user interface
// exists; Create builds the frame and its four pages (picture tour, LAN search, QR code, base
// configuration), which then live as long as the holder. Next and Back walk the pages; Next on
// the last page stores whether the wizard shows at start-up (a close without the finish stores it
// too), saves the base configuration (a refusal there does not stop the finish), has the
// application reload its configuration, opens the devices in the video grid when the reloaded
// configuration says so and ends the dialog.

#include "platform/WinTypes.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class IWizardHost;
class QCheckBox;
class QPushButton;
class QWidget;
class CSetupWizardBaseConfig;
class CSetupWizardGenQRCode;
class CSetupWizardPicShowDlg;
class CSetupWizardSearchDev;

class CSetupWizardDlg {
public:
  static constexpr int IDD = 1715;
  enum : int {
    IDC_PLACEHOLDER = 16249,
    IDC_STARTUP = 1588,
    IDC_NEXT = 16245,
    IDC_BACK = 16248,
    IDC_SEPARATOR = 16247
  };

  CSetupWizardDlg();
  ~CSetupWizardDlg();
  CSetupWizardDlg(const CSetupWizardDlg&) = delete;
  CSetupWizardDlg& operator=(const CSetupWizardDlg&) = delete;

  // Builds the frame and its pages once (later calls keep them); page 1 shows.
  BOOL Create(IWizardHost* host, QWidget* parent = nullptr);
  // Shows the frame modally from page 1; IDOK after a finish, IDCANCEL when closed.
  int DoModal(IWizardHost* host, QWidget* parent = nullptr);

  void OnNext();
  void OnBack();
  void ShowPage(int page);

  int GetCurrentPage() const { return m_nCurrentPage; }
  int GetPageCount() const { return int(m_pages.size()); }
  QDialog* Window() const { return m_window.data(); }
  CSetupWizardPicShowDlg* PictureTour() const { return m_tour; }
  CSetupWizardSearchDev* SearchPage() const { return m_search; }
  CSetupWizardGenQRCode* QrPage() const { return m_qr; }
  CSetupWizardBaseConfig* BaseConfigPage() const { return m_base; }

private:
  struct PAGE {
    int number = 0;
    QWidget* page = nullptr;
  };
  void CreatePages(QWidget* placeholder);
  void AddPage(QWidget* page);
  void Finish();
  void StoreStartupChoice();

  IWizardHost* m_host = nullptr;
  QPointer<QDialog> m_window;
  std::vector<PAGE> m_pages;
  int m_nCurrentPage = 0;
  QCheckBox* m_startup = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_back = nullptr;
  CSetupWizardPicShowDlg* m_tour = nullptr;
  CSetupWizardSearchDev* m_search = nullptr;
  CSetupWizardGenQRCode* m_qr = nullptr;
  CSetupWizardBaseConfig* m_base = nullptr;
};
