#pragma once
// The TopSee devices' configuration library (UCRemoteConfig): an instance logs in to a device and
// shows its settings as a window inside the caller's dialog. Handles count from 1; 0 is none.
// User-interface thread only.

#include <QByteArray>
#include <QRect>

class QWidget;
class CDeviceSetupForm;

// A new instance over the device, its page a hidden child of dialog; 0 when the library is not
// there (nothing registered under its name). The page says so when the device refuses the login.
long CFG_UC_Init(const QByteArray& host, int port, const QByteArray& user,
                 const QByteArray& password, const QByteArray& language, QWidget* dialog);
// Shows the instance's page over the screen rectangle; an empty rectangle hides it.
int CFG_UC_ShowModelessDlg(long handle, const QRect& screenRect);
// Ends the instance: its login and page.
int CFG_UC_UnInit(long handle);
// The page of an instance, or null.
CDeviceSetupForm* CFG_UC_Page(long handle);

// The language text the library takes for a language index.
QByteArray UcLanguageCode(int language);
