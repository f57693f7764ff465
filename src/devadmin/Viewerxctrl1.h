#pragma once
// The viewer control of the remote-configuration window (Viewerx): it is told the server to log
// in to (the device itself, or a transfer server) and the device behind it, and shows the
// device's settings when asked to start.

#include "devadmin/DeviceSetupForm.h"
#include "platform/WinTypes.h"

class CViewerxctrl1 : public CDeviceSetupForm {
  Q_OBJECT

public:
  static constexpr int kControlId = 16075;

  explicit CViewerxctrl1(QWidget* parent = nullptr) : CDeviceSetupForm(parent) {}

  // Member 55: the server and its login. TRUE.
  BOOL SetServer(const QString& host, long port, long webPort, const QString& user,
                 const QString& password);
  // Member 57: the device behind a transfer server. TRUE.
  BOOL SetDevice(const QString& host, long port, long webPort, const QString& user,
                 const QString& password, long channel);
  // Member 54: logs in (to the device when one was named, else to the server) and reads the
  // settings; FALSE when no login could start (the page says later when the device refuses it).
  BOOL Start(short mode);

private:
  struct Login {
    QString host;
    long port = 0;
    QString user;
    QString password;
  };
  Login m_server;
  Login m_device;
};
