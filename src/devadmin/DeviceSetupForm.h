#pragma once
// The settings page that stands in for the configuration interfaces the device families bring
// with them (their controls and libraries): it logs in to the device on a connection of its own,
// or works on a login handle it is given, and reads and writes the device's settings. Logins,
// reads, writes and logouts run on a worker and answer here later: a device that does not answer
// never holds the user interface; the page's controls wait disabled meanwhile.

#include "devadmin/SetupComponents.h"

#include <functional>

class DevsimSession;
namespace devsim {
struct ConfigValues;
}

class QComboBox;
class QLabel;
class QLineEdit;

class CDeviceSetupForm : public CSetupComponent {
  Q_OBJECT

public:
  explicit CDeviceSetupForm(QWidget* parent = nullptr);
  ~CDeviceSetupForm() override;

  // Starts logging in with a connection of the form's own, accepting a device of the family
  // (0: any), and reads the settings once the device took the login; a previous connection of its
  // own is closed. False when no login could start (the status says so).
  bool Connect(const QString& host, int port, const QString& user, const QString& password,
               int family);
  // Works on a login the caller owns; true when the handle names a live connection.
  bool Attach(long handle, const QString& host);
  void Disconnect();
  bool Connected() const { return m_handle != 0; }

  // Starts reading the settings from the device; false when there is no login or a call is
  // already running. A device that does not answer keeps the fields and says so in the status.
  bool Refresh();
  // Starts writing the fields to the device; the status tells whether it took them.
  bool Save();
  // A login, read or write is on its way to the device.
  bool Busy() const { return m_busy; }

  // The fields were changed since the device's settings were last read or written.
  bool Unsaved() const { return m_unsaved; }
  // Whether a Save could take the changes now: a login, no call on its way, and the device
  // answered the last one (one that does not answer, or refuses, takes nothing).
  bool CanTakeChanges() const { return m_handle != 0 && !m_busy && m_answered; }

  QLineEdit* NameEdit() const { return m_name; }
  QComboBox* StandardBox() const { return m_standard; }
  QLabel* Status() const { return m_status; }

private:
  // Runs call on a worker with the login's session and hands its answer to apply here, unless
  // the page went or changed its login meanwhile.
  using Call = std::function<bool(DevsimSession&, devsim::ConfigValues*)>;
  using Apply = std::function<void(bool ok, const devsim::ConfigValues&)>;
  void RunCall(Call call, Apply apply);
  void SetBusy(bool busy);

  long m_handle = 0;
  // Counts logins taken and dropped, so an answer for an earlier one is left unused.
  int m_generation = 0;
  bool m_busy = false;
  QList<QWidget*> m_controls;
  bool m_ownConnection = false;
  QLabel* m_login = nullptr;
  QLineEdit* m_name = nullptr;
  QComboBox* m_standard = nullptr;
  QLabel* m_status = nullptr;
  bool m_unsaved = false;
  bool m_answered = true; // the device answered the last read or write
};
