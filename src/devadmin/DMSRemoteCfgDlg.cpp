/*
 * Shows the Remotecfg control in a window, using a login made beforehand. SetDeviceInfo has to run
 * before DoModal, because OnInitDialog hands the stored handle and credentials to the control and
 * uses the same handle to ask for the window title. Both reject and closeEvent go through OnClose,
 * so the control is asked whichever way the window is closed.
 */
#include "devadmin/DMSRemoteCfgDlg.h"

#include "adapters/ZelkSdk.h"
#include "devadmin/ConfigModule.h"
#include "devadmin/DlgDVRConfig.h"
#include "devadmin/Remotecfgctrl1.h"
#include "devadmin/SetupCalls.h"
#include "devadmin/SetupComponents.h"

#include <QCloseEvent>

#include <cstring>
#include <utility>

// An index outside 0 to 3 gives 4, the same code as index 3, while index 1 gives 0.
int DmsLanguageCode(int language) {
  static constexpr int codes[] = {1, 0, 3, 4};
  return language >= 0 && language < 4 ? codes[language] : 4;
}

CDMSRemoteCfgDlg::CDMSRemoteCfgDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CDMSRemoteCfgDlg"));
  resize(1000, 600);
}

void CDMSRemoteCfgDlg::SetDeviceInfo(long loginHandle, const QString& user, const QString& password,
                                     int further) {
  m_handle = loginHandle;
  m_user = ControlText(user);
  m_password = ControlText(password);
  m_further = further;
}

void CDMSRemoteCfgDlg::OnInitDialog() {
  m_control = qobject_cast<CRemotecfgctrl1*>(
      CreateSetupComponent(QString::fromLatin1(kRemotecfgClassId), this, nullptr));
  if (m_control) {
    SetContent(m_control);
    m_control->SetLanguageCode(short(DmsLanguageCode(ConfigLanguageIndex())));
    m_control->Login(m_handle, m_user, m_password, short(m_further + 2));
    m_control->show();
  }
  if (!m_handle)
    return;
  // The request captures only the handle, and the answer reaches the window through a QPointer, so
  // an answer that arrives after the window is destroyed is dropped.
  RunSetupCall(
      [handle = m_handle] {
        ZELK_SERVER_INFO info;
        return std::make_pair(ZELK_GetServerInfo(handle, &info) == 0, info);
      },
      [window = QPointer<CDMSRemoteCfgDlg>(this)](const std::pair<bool, ZELK_SERVER_INFO>& answer) {
        const auto& [ok, info] = answer;
        if (!window || !ok)
          return;
        // strnlen bounds the read to the field, so a name that fills it without a terminating zero
        // is still read correctly.
        window->setWindowTitle(
            QStringLiteral("%1(%2)")
                .arg(QString::fromUtf8(info.name, qsizetype(strnlen(info.name, sizeof info.name))))
                .arg(info.number));
      });
}

int CDMSRemoteCfgDlg::DoModal() {
  return RunConfigHost(this, [this] {
    OnInitDialog();
    return true;
  });
}

bool CDMSRemoteCfgDlg::OnClose() {
  if (!m_control)
    return true;
  if (m_control->CanClose() == 0)
    return false;
  // Deleting the control clears the QPointer, so a later OnClose returns true without asking
  // again.
  delete m_control.data();
  return true;
}

void CDMSRemoteCfgDlg::reject() {
  if (OnClose())
    CFramedDialog::reject();
}

void CDMSRemoteCfgDlg::closeEvent(QCloseEvent* event) {
  if (OnClose())
    CFramedDialog::closeEvent(event);
  else
    event->ignore();
}
