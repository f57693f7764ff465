/*
 * Drives one device settings form: Login connects it to the device, and ShowConfig puts it into a
 * framed window on first use and shows it again on later calls. The form exists from construction
 * on, so a login can start before there is a window. Each call is also recorded as a line of text.
 */
#include "devadmin/Surveillancectrlctrl1.h"

#include "devadmin/DeviceSetupForm.h"
#include "device/DeviceTypes.h"
#include "foundation/LanTable.h"
#include "widgets/FramedDialog.h"

CSurveillancectrlctrl1::CSurveillancectrlctrl1(QWidget* parent) : CSetupComponent(parent) {
  setObjectName(QStringLiteral("SurveillanceCtrl"));
  m_form = new CDeviceSetupForm;
}

CSurveillancectrlctrl1::~CSurveillancectrlctrl1() {
  // The form is created without a parent, so until ShowConfig has put it into a window it must be
  // deleted here.
  if (m_window)
    delete m_window.data();
  else
    delete m_form;
}

void CSurveillancectrlctrl1::SetProperty(int id, long value) {
  Record(QStringLiteral("property %1 %2").arg(id).arg(value));
  if (id == 2)
    m_mode = value;
}

BOOL CSurveillancectrlctrl1::Login(const QString& host, long port, const QString& user,
                                   const QString& password, long reserved) {
  // The password is left out of the recorded line.
  Record(QStringLiteral("42 %1 %2 %3 %4").arg(host).arg(port).arg(user).arg(reserved));
  return m_form->Connect(host, int(port), user, password, DEVTYPE_ZHINUO) ? TRUE : FALSE;
}

BOOL CSurveillancectrlctrl1::ShowConfig() {
  Record(QStringLiteral("23"));
  if (!m_form->Connected() && !m_form->Busy())
    return FALSE;
  if (!m_window) {
    m_window = new CFramedDialog(window());
    m_window->setObjectName(QStringLiteral("SurveillanceConfig"));
    m_window->setWindowTitle(GetLanText(10629));
    m_form->resize(640, 400);
    m_window->SetContent(m_form);
  }
  m_form->Refresh();
  m_window->show();
  m_window->raise();
  return TRUE;
}
