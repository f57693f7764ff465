#pragma once
// The configuration window of the other devices of the SDK (1714): the Remotecfg control over the
// whole window, on the device's own login, which the window does not close. Its title names the
// device and its channel count once the device reports them. The control may keep the window open
// when it is closed (its member 7).

#include "devadmin/Remotecfgctrl1.h"
#include "widgets/FramedDialog.h"

#include <QByteArray>
#include <QPointer>

class CDMSRemoteCfgDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1714;

  explicit CDMSRemoteCfgDlg(QWidget* parent = nullptr);

  // further: a value of the device the control takes plus 2 (the stream mode).
  void SetDeviceInfo(long loginHandle, const QString& user, const QString& password, int further);
  void OnInitDialog();
  int DoModal();

  // Null when the control is not there (the window stays empty) or after the close.
  CRemotecfgctrl1* Control() const { return m_control; }

public slots:
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // WM_CLOSE: false when the control keeps the window open; else the control is gone.
  bool OnClose();

  long m_handle = 0;
  QByteArray m_user;
  QByteArray m_password;
  int m_further = 0;
  QPointer<CRemotecfgctrl1> m_control;
};

// The language value the control takes for a language index.
int DmsLanguageCode(int language);
