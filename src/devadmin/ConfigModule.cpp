/*
 * Shows a device's name and firmware path and moves them through two callbacks supplied by the
 * host. SetCallback must come first: without a get callback Refush changes nothing, and without a
 * set callback Apply and Upgrade give -1. Both keep their answer in m_lastResult, so a click on a
 * button leaves its result there for the host to read.
 */
#include "devadmin/ConfigModule.h"

#include "foundation/LanTable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cstring>

CConfigModule::CConfigModule(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConfigureModule"));
  m_login = new QLineEdit(this);
  m_login->setReadOnly(true);
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("DeviceName"));
  // This limit counts characters, while the device's block counts bytes, so Apply cuts the UTF-8
  // text once more.
  m_name->setMaxLength(kDeviceNameSize - 1);
  m_firmware = new QLineEdit(this);
  m_firmware->setObjectName(QStringLiteral("FirmwareFile"));
  auto* apply = new QPushButton(GetLanText(10293), this);
  apply->setObjectName(QStringLiteral("Apply"));
  auto* upgrade = new QPushButton(GetLanText(11296), this);
  upgrade->setObjectName(QStringLiteral("Upgrade"));
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(upgrade, &QPushButton::clicked, this, [this] { Upgrade(); });
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(m_name, 1);
  nameRow->addWidget(apply);
  auto* firmwareRow = new QHBoxLayout;
  firmwareRow->addWidget(m_firmware, 1);
  firmwareRow->addWidget(upgrade);
  auto* form = new QFormLayout(this);
  form->setContentsMargins(24, 24, 24, 24);
  form->addRow(GetLanText(10539), m_login);
  form->addRow(GetLanText(11866), nameRow);
  form->addRow(GetLanText(11296), firmwareRow);
}

void CConfigModule::SetCallback(GetHandler get, SetHandler set, void* user) {
  // The user pointer is kept as given and passed back in each call, so it must stay valid as long
  // as the callbacks are set.
  m_get = get;
  m_set = set;
  m_user = user;
}

void CConfigModule::SetCurUserNameAndIp(const QString& user, const QString& host,
                                        const QString&) {
  m_login->setText(user + QLatin1Char('@') + host);
}

void CConfigModule::Refush() {
  char name[kDeviceNameSize] = {};
  // The field changes only on a nonzero answer. strnlen bounds the text at 32 bytes, in case the
  // callback fills the block without a NUL.
  if (m_get && m_get(kCommandDeviceName, 0, name, kDeviceNameSize, m_user))
    m_name->setText(QString::fromUtf8(name, qsizetype(strnlen(name, kDeviceNameSize))));
}

int CConfigModule::Apply() {
  // At most 31 bytes are kept, so the padded block ends in a NUL: "Gate" becomes 4 bytes and 28
  // NULs.
  QByteArray name = m_name->text().toUtf8().left(kDeviceNameSize - 1);
  name.resize(kDeviceNameSize, '\0');
  m_lastResult = m_set ? m_set(kCommandDeviceName, 0, name.constData(), int(name.size()), m_user)
                       : -1;
  return m_lastResult;
}

int CConfigModule::Upgrade() {
  const QByteArray path = m_firmware->text().toUtf8();
  // Unlike the name block, the path has no fixed size; its length leaves out the terminating NUL.
  m_lastResult =
      m_set ? m_set(kCommandUpgrade, 0, path.constData(), int(path.size()), m_user) : -1;
  return m_lastResult;
}

int ConfigLanguageIndex() {
  // A default QLocale follows the application's default locale; languages without an index of
  // their own get English.
  switch (QLocale().language()) {
  case QLocale::Chinese: return 0;
  case QLocale::Portuguese: return 2;
  case QLocale::Russian: return 3;
  default: return 1;
  }
}
