#pragma once
// The XM devices' configuration control (XMDeviceCfgOcx): it works on the device's SDK login when
// that is alive, else logs in with the address and login it was given.

#include "devadmin/DeviceSetupForm.h"

#include <QByteArray>

class CXmdevicecfgocxctrl1 : public CDeviceSetupForm {
  Q_OBJECT

public:
  static constexpr int kControlId = 12554;

  explicit CXmdevicecfgocxctrl1(QWidget* parent = nullptr) : CDeviceSetupForm(parent) {}

  // Member 1: the file name of the interface's text table.
  void SetLanguageFile(const QByteArray& file);
  // Member 2: the device to show, and its settings are read.
  void SetDevice(long loginHandle, const QByteArray& host, int port, const QByteArray& user,
                 const QByteArray& password);
};
