#pragma once
// The recorders' configuration window (1703): the recorders' own configuration control over the
// whole window, given the recorder's address, login and the interface language. When the control
// is not there, the window says so and ends with 3.

#include "devadmin/DvrOcx.h"
#include "widgets/FramedDialog.h"

#include <QPointer>
#include <QString>

#include <functional>

class CDlgDVRConfig : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 1703;
  static constexpr int kResultFailed = 3;
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 600;

  explicit CDlgDVRConfig(QWidget* parent = nullptr);

  void SetDeviceInfo(const QString& host, int port, const QString& user, const QString& password);
  // Creates and feeds the control; false when it could not be created (the box was shown).
  bool OnInitDialog();
  int DoModal();

  CDvrOcx* Control() const { return m_control; }

private:
  QString m_host;
  int m_port = 0;
  QString m_user;
  QString m_password;
  QPointer<CDvrOcx> m_control;
};

// Opens a configuration host and runs it modally; 3 when it cannot open or throws while it opens.
int RunConfigHost(QDialog* host, const std::function<bool()>& open);

// The text that says a control is not registered on this computer.
QString NotRegisteredText(const QString& control);
// Shows it, in the box of the system.
void ShowNotRegistered(const QString& control);
