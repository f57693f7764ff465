#pragma once
// The back-connect page (dialog 1740) of the device-add dialog: a listener of the ZELK SDK on the
// port "NotifyServerPort" takes the records of devices that call in; each device (by MAC) gets one
// row, checked when it is stored already, and the rows are added as devices like found ones.
//
// The listener's thread only parses a record into a value and hands it to the user-interface
// thread; the page stops the listener when it goes, so no call reaches a page that is gone.

#include "devadmin/FoundDeviceRules.h"

#include <QWidget>

class QPushButton;
class CSortListCtrl;

class CInternetDeviceDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 1740;
  static constexpr int IDC_LIST = 16282;
  static constexpr int IDC_START = 16283;
  static constexpr int IDC_STOP = 16284;
  static constexpr int IDC_ADD = 16185;

  explicit CInternetDeviceDlg(QWidget* parent = nullptr);
  ~CInternetDeviceDlg() override;

  void OnStartListen();
  void OnStopListen();
  void OnAddDevices();
  void OnDblClickDevice();
  void OnClickDevice(int row);
  void AddDevices();
  // Lists one device that called in (user-interface thread).
  void AddBackConnectDevice(const BACKCONNECT_DEVICE& device);
  bool Listening() const { return m_listening; }

  CSortListCtrl* DeviceList() const { return m_list; }

  // Called on the listener's thread; returns 0.
  static int BackConnectCallback(void* record, void* page);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  CSortListCtrl* m_list = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_add = nullptr;
  int m_batch = 1;
  bool m_listening = false;
};
