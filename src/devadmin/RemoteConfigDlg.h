#pragma once
// The remote-configuration window of the viewer control (336): the control logs in to the device,
// directly or through the device's transfer server, and shows its settings. A control that cannot
// start ends the window with 0.

#include "widgets/FramedDialog.h"

#include <QPointer>
#include <QString>

#include <functional>

#include "devadmin/Viewerxctrl1.h"

// A transfer server's address as the window needs it.
struct TRANSFER_SERVER_ADDRESS {
  QString Address;
  int Port = 0;
  int WebPort = 0;
};

class TRemoteConfigDlg : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 336;
  static constexpr int kControlWidth = 1024;
  static constexpr int kControlHeight = 768;
  using ServerLookup = std::function<bool(int id, TRANSFER_SERVER_ADDRESS* out)>;

  explicit TRemoteConfigDlg(QWidget* parent = nullptr);

  // The address fields of the window; transferServer 0 for a device reached directly.
  void SetDeviceInfo(const QString& host, int port, int webPort, int channel, const QString& user,
                     const QString& password, int transferServer);
  // False when the control is missing or could not start (the window then ends with 0).
  bool OnInitDialog();
  int DoModal();

  CViewerxctrl1* Control() const { return m_control; }
  // How the window finds a transfer server by its id (the program's list of them).
  static void SetServerLookup(ServerLookup lookup);

private:
  QString m_host;
  QString m_user;
  QString m_password;
  int m_port = 0;
  int m_webPort = 0;
  int m_channel = 0;
  int m_server = 0;
  QPointer<CViewerxctrl1> m_control;
};
