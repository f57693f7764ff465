#pragma once
// The IP cameras' CGI commands: IR-cut mode set and read, date and time, each one blocking GET on
// a new connection with Basic authorization, on the calling thread. Results are those of
// SendCameraCommand: 0 for status 200, -1 to -6 for the step that failed.
//
// The login is copied from the device on the user-interface thread (CameraLoginOf); workers get
// only these copies, never the device objects. Logins travel whole, however long: a cut password
// would only be refused.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class CDeviceBase;

struct CAMERA_LOGIN {
  QByteArray Host;
  int Port = 80;
  QByteArray UserName;
  QByteArray Password;
};

// The ids of the result texts; 0 for a code without one. 11152 is the recording list's
// "stopping", so a failed connection has a text of its own.
inline constexpr int kCameraResultTexts[] = {11177, 11861, 11179, 11180, 11181, 11182};

// The time-outs of the callers (receive and send, each).
inline constexpr int kBatchCommandMs = 10000;
inline constexpr int kIrcutTaskSetMs = 5000;
inline constexpr int kIrcutReadMs = 10000;

// Host, HTTP port, user name and password of the device.
CAMERA_LOGIN CameraLoginOf(const CDeviceBase* device);
// The text of a result code; empty for 0 and for codes outside -1 .. -6.
QString CameraResultText(int code);

int SetIRcutMode(const CAMERA_LOGIN& login, int mode, int timeoutMs);
// Reads the mode into *mode, which keeps the caller's value when the camera does not report one
// (no "Content-Length:", no "ircutmode=" ... "<br>", a value of 12 characters or more). A body
// shorter than announced gives -3.
int GetIRcutMode(const CAMERA_LOGIN& login, int* mode, int timeoutMs);
// Date "%04d/%02d/%02d" and time "%02d:%02d:%02d".
int SetDateTime(const CAMERA_LOGIN& login, const QString& date, const QString& time, int timeoutMs);
QString CameraDateText(const QDateTime& at);
QString CameraTimeText(const QDateTime& at);

// The mode of an "/ini.htm" body; false (mode untouched) without one.
bool ParseIRcutMode(const QByteArray& body, int* mode);
