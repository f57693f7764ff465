#pragma once
// The network dialog (1710) of a device found by the LAN search: DHCP, address, mask, gateway,
// DNS, data and web port, the MAC for reference. OK asks for confirmation and sends the record to
// the device; a device that took it leaves the search list (it answers the next search with its
// new settings); one that did not is reported and the dialog stays open.

#include "devadmin/SearchDeviceInfo.h"
#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class QCheckBox;
class QLineEdit;
class TServerScanfDlg;

// Dotted text of an address in network order (first octet first in memory) and back; false for a
// text that is not four numbers of 0 to 255.
QString NetOrderAddressText(std::uint32_t address);
bool ParseNetOrderAddress(const QString& text, std::uint32_t* address);

class CModifyNetwrok : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 1710;
  static constexpr int IDC_DHCP = 1588;
  static constexpr int IDC_DATA_PORT = 16226;
  static constexpr int IDC_WEB_PORT = 16361;
  static constexpr int IDC_IP = 16220;
  static constexpr int IDC_MASK = 16221;
  static constexpr int IDC_GATEWAY = 16222;
  static constexpr int IDC_DNS = 16223;
  static constexpr int IDC_MAC = 1111;

  // The record is changed in place; page and row name the result row to remove on success.
  CModifyNetwrok(TServerScanfDlg* page, int row, NETWORK_MODIFY_INFO* record);

  int DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
  void OnInitDialog();
  void OnApply();
  void OnDhcp();

private:
  void EnableAddresses();
  int ReadPort(QLineEdit* edit, std::uint32_t previous);

  TServerScanfDlg* m_page;
  int m_row;
  NETWORK_MODIFY_INFO* m_record;
  QCheckBox* m_dhcp = nullptr;
  QLineEdit* m_dataPort = nullptr;
  QLineEdit* m_webPort = nullptr;
  QLineEdit* m_address[4] = {}; // IP, mask, gateway, DNS
  QLineEdit* m_mac = nullptr;
};
