#pragma once
// CComMng: the serial-port settings dialog (template 1707): the port and its line settings, and
// the button that opens the port in the program's serial service. The dialog only configures the
// service; closing it hides it. A port that does not open is reported (operation text 60117) in
// the notification pop-up and the operation log.

#include "platform/WinTypes.h"
#include "widgets/FramedDialog.h"

class QComboBox;
class TSerialService;

class CComMng : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 1707;

  CComMng(TSerialService* service, QWidget* parent = nullptr);

  // Fills the port list with the machine's serial ports and selects the first; their count.
  int FillPortList();
  // chosen: opens the port named in the port list's edit field; otherwise the first port of the
  // list that opens. True when a port opened. The dialog hides in every case.
  bool OpenPort(bool chosen);
  QWidget* GetDlgItem(int id) const;

  void reject() override { hide(); }

private:
  TSerialService* m_service;
  QComboBox* m_ports;
  QComboBox* m_baud;
  QComboBox* m_parity;
  QComboBox* m_dataBits;
  QComboBox* m_stopBits;
};
