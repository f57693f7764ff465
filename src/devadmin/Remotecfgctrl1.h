#pragma once
// The remote-configuration control of the SDK's devices (Remotecfg): it works on the device's own
// login and will not be closed while its fields hold changes the device has not taken but could.

#include "devadmin/DeviceSetupForm.h"

#include <QByteArray>

class CRemotecfgctrl1 : public CDeviceSetupForm {
  Q_OBJECT

public:
  static constexpr int kControlId = 12955;

  explicit CRemotecfgctrl1(QWidget* parent = nullptr) : CDeviceSetupForm(parent) {}

  // Member 2: the language of the control.
  void SetLanguageCode(short code);
  // Member 1: the device's login, and its settings are read. value is the host's further value
  // plus 2, kept as the control's. TRUE when the login is alive.
  int Login(long loginHandle, const QByteArray& user, const QByteArray& password, short value);
  // Member 7: 1 when the control may close; 0 while changes are unsaved that a Save could take
  // now, which it then says.
  unsigned char CanClose();

  short LanguageCode() const { return m_languageCode; }
  short Value() const { return m_value; }

private:
  short m_languageCode = 0;
  short m_value = 0;
};
