#pragma once
// The ZhiNuo devices' surveillance control: a small window of its own that logs in to a device
// and, asked to, shows the device's settings in a window beside it.

#include "devadmin/SetupComponents.h"
#include "platform/WinTypes.h"

#include <QPointer>

class CDeviceSetupForm;
#include "widgets/FramedDialog.h"

class CSurveillancectrlctrl1 : public CSetupComponent {
  Q_OBJECT

public:
  static constexpr int kControlId = 12560;

  explicit CSurveillancectrlctrl1(QWidget* parent = nullptr);
  ~CSurveillancectrlctrl1() override;

  void SetProperty(int id, long value);
  long Property(int id) const { return id == 2 ? m_mode : 0; }
  // Member 42: TRUE when the login is on its way; the settings window says later when the device
  // refuses it.
  BOOL Login(const QString& host, long port, const QString& user, const QString& password,
             long reserved);
  // Member 23: shows the settings of the device logged in to, or being logged in to; FALSE
  // without a login.
  BOOL ShowConfig();

  // The settings window, while it exists.
  CFramedDialog* ConfigWindow() const { return m_window; }
  CDeviceSetupForm* Form() const { return m_form; }

private:
  long m_mode = 0;
  CDeviceSetupForm* m_form = nullptr; // lives in m_window once that exists
  QPointer<CFramedDialog> m_window;
};
