#pragma once
// The camera commands a simulated device serves on its HTTP port, with Basic authentication:
// "/vb.htm?ircutmode=N", "/vb.htm?newdate=Y/M/D&newtime=h:m:s", "/vb.htm?areazoomcontrol=a,b,c,d,e"
// and "/ini.htm" (which reports "ircutmode=N<br>"). One request a connection.

#include <QByteArray>

class SimDevice;

constexpr int kMaxHttpRequest = 8192;

// Whether the bytes hold a whole request head (up to the empty line).
bool HttpRequestComplete(const QByteArray& request);
// The whole response to a request head; a malformed or oversized request gets 400.
QByteArray CameraHttpRespond(const QByteArray& request, SimDevice& device);
