#pragma once
// The factory logins that forms put into new devices: settings, so an installation can change
// them, with the devices' own defaults. Never traced or shown outside the form's fields.

#include <QString>

// The user name and password of a new device in the device form ("qorte").
QString DefaultDeviceUser();
QString DefaultDevicePassword();
// The recorders' factory password ("907135").
QString DefaultRecorderPassword();
