#pragma once
// The one form in which the operation log and the pop-up name an event of a device: the
// operation's text, the device's name and where it is reached, then what the event concerns
// after a colon: "Record file begun Gate (10.0.0.5_8000): /records/.../080000.264". The log query
// finds a device's rows by the "host_port" in brackets.

#include <QString>

class CDeviceBase;

QString DeviceEventText(const QString& operation, const QString& name, const QString& host,
                        int port, const QString& detail = {});
QString DeviceEventText(const QString& operation, const CDeviceBase* device,
                        const QString& detail = {});
// "<operation> <name>: <detail>", of an event that needs no address.
QString NamedEventText(const QString& operation, const QString& name, const QString& detail);
