/*
 * Puts the operation, name, address and detail of an event into one line of text; both device
 * forms end in NamedEventText, which alone writes the colon.
 */
#include "device/DeviceEventText.h"

#include "device/DeviceBase.h"

QString DeviceEventText(const QString& operation, const QString& name, const QString& host,
                        int port, const QString& detail) {
  // The three-argument arg() fills its places in one pass, so a name that contains "%2" stays as
  // it is.
  return NamedEventText(
      operation, QStringLiteral("%1 (%2_%3)").arg(name, host, QString::number(port)), detail);
}

QString DeviceEventText(const QString& operation, const CDeviceBase* device,
                        const QString& detail) {
  return DeviceEventText(operation, device->GetDeviceName(), device->GetHostName(),
                         int(device->GetRTSPPort()), detail);
}

QString NamedEventText(const QString& operation, const QString& name, const QString& detail) {
  const QString text = operation + u' ' + name;
  return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}
