#pragma once
// The settings page that stands in for the configuration interfaces the device families bring
// with them (their controls and libraries): it logs in to the device on a connection of its own,
// or works on a login handle it is given, and reads and writes the device's settings.

#include "devadmin/SetupComponents.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CDeviceSetupForm : public CSetupComponent {
  Q_OBJECT

public:
  explicit CDeviceSetupForm(QWidget* parent = nullptr);
  ~CDeviceSetupForm() override;

  // Logs in with a connection of the form's own, accepting a device of the family (0: any);
  // a previous connection of its own is closed. True when the device took the login.
  bool Connect(const QString& host, int port, const QString& user, const QString& password,
               int family);
  // Works on a login the caller owns; true when the handle names a live connection.
  bool Attach(long handle, const QString& host);
  void Disconnect();
  bool Connected() const { return m_handle != 0; }

  // Reads the settings from the device; false (and the fields kept) when it does not answer.
  bool Refresh();
  // Writes the fields to the device; false when it refused or did not answer.
  bool Save();

  // The fields were changed since the device's settings were last read or written.
  bool Unsaved() const { return m_unsaved; }

  QLineEdit* NameEdit() const { return m_name; }
  QComboBox* StandardBox() const { return m_standard; }
  QLabel* Status() const { return m_status; }

private:
  long m_handle = 0;
  bool m_ownConnection = false;
  QLabel* m_login = nullptr;
  QLineEdit* m_name = nullptr;
  QComboBox* m_standard = nullptr;
  QLabel* m_status = nullptr;
  bool m_unsaved = false;
};
