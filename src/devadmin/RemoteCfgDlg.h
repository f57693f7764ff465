#pragma once
// The TopSee devices' configuration window (1704): the devices' configuration library shows its
// page inside it while it is open, logged in to the device with the device's login.

#include "widgets/FramedDialog.h"

class CIDevice;

class CRemoteCfgDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 1704;

  CRemoteCfgDlg(CIDevice* device, int language, QWidget* parent = nullptr);
  ~CRemoteCfgDlg() override;

  void OnInitDialog();
  int DoModal();

  long Handle() const { return m_handle; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void Release();

  CIDevice* m_device = nullptr;
  int m_language = 0;
  long m_handle = 0;
};
