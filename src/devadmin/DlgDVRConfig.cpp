/*
 * Hosts the recorder control in a modal window. SetDeviceInfo only stores the values, so it has to
 * come before DoModal, which creates and feeds the control through RunConfigHost and enters the
 * modal loop only when that worked.
 */
#include "devadmin/DlgDVRConfig.h"

#include "devadmin/ConfigModule.h"
#include "devadmin/DvrOcx.h"
#include "foundation/LanTable.h"
#include "widgets/MyMessageBox.h"

#include <QApplication>

CDlgDVRConfig::CDlgDVRConfig(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CDlgDVRConfig"));
  resize(kWidth, kHeight);
}

void CDlgDVRConfig::SetDeviceInfo(const QString& host, int port, const QString& user,
                                  const QString& password) {
  m_host = host;
  m_port = port;
  m_user = user;
  m_password = password;
}

bool CDlgDVRConfig::OnInitDialog() {
  setWindowTitle(GetLanText(10629));
  m_control = qobject_cast<CDvrOcx*>(
      CreateSetupComponent(QString::fromLatin1(kDvrOcxClassId), this, nullptr));
  // qobject_cast also gives null for a component of another class, so that case ends in the same
  // box.
  if (!m_control) {
    ShowNotRegistered(QStringLiteral("DVROCX"));
    return false;
  }
  m_control->resize(kWidth, kHeight);
  SetContent(m_control);
  if (QWidget* owner = parentWidget())
    CentreOver(owner->window());
  // The address goes first because Login connects to the one SetServer stored.
  m_control->SetServer(m_host, quint16(m_port));
  m_control->Login(m_user, m_password);
  const int code = DvrOcxLanguageCode(ConfigLanguageIndex());
  // A language index without a code gives -1, and the control is then told no language.
  if (code >= 0)
    m_control->SetLanguage(1, code);
  m_control->show();
  return true;
}

int CDlgDVRConfig::DoModal() {
  return RunConfigHost(this, [this] { return OnInitDialog(); });
}

int RunConfigHost(QDialog* host, const std::function<bool()>& open) {
  try {
    if (!open())
      return CDlgDVRConfig::kResultFailed;
  } catch (...) {
    return CDlgDVRConfig::kResultFailed;
  }
  // The modal loop runs outside the try block, so the catch covers only the opening.
  return host->exec();
}

QString NotRegisteredText(const QString& control) {
  return QStringLiteral("%1 not register!").arg(control);
}

void ShowNotRegistered(const QString& control) {
  MyMessageBox::Show(NotRegisteredText(control), QApplication::applicationName(), 0);
}
