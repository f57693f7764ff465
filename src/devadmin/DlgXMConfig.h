#pragma once
// The XM devices' configuration window (1711): their configuration control over the whole window,
// on the device's SDK login, titled with the device's address. When the control is not there, the
// window says so and ends with 3.

#include "widgets/FramedDialog.h"

#include <QByteArray>
#include <QPointer>

#include "devadmin/Xmdevicecfgocxctrl1.h"

class DlgXMConfig : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 1711;
  static constexpr int kResultFailed = 3;

  explicit DlgXMConfig(QWidget* parent = nullptr);

  void SetDeviceInfo(long loginHandle, const QString& host, const QString& user,
                     const QString& password, int port);
  bool OnInitDialog();
  int DoModal();

  CXmdevicecfgocxctrl1* Control() const { return m_control; }

private:
  long m_handle = 0;
  int m_port = 0;
  QByteArray m_host;
  QByteArray m_user;
  QByteArray m_password;
  QPointer<CXmdevicecfgocxctrl1> m_control;
};

// The file name of the interface's text table for a language index.
QByteArray LanTableFileName(int language);
