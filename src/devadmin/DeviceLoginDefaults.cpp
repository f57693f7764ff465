#include "devadmin/DeviceLoginDefaults.h"

#include "platform/SettingsStore.h"

QString DefaultDeviceUser() {
  return SettingsStore::value(QStringLiteral("Devices/DefaultUser"), QStringLiteral("qorte"))
      .toString();
}

QString DefaultDevicePassword() {
  return SettingsStore::value(QStringLiteral("Devices/DefaultPassword"), QStringLiteral("qorte"))
      .toString();
}

QString DefaultRecorderPassword() {
  return SettingsStore::value(QStringLiteral("Devices/RecorderPassword"), QStringLiteral("907135"))
      .toString();
}
