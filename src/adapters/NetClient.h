#pragma once
// The transfer-stream client of the preview windows (the outside NetClient library). Our stand-in
// holds one TCP connection per handle, to the stream server or straight to the device, on a
// thread of its own; it reports the connection with event 0, a finished capture (a picture
// file) with event 768 and a capture that could not be written (the old file kept) with event
// 769 through the caller's callback, on that thread. A connection that fails reports nothing.
// Handles are never reused within a process.

#include <QString>

using NET_CLIENT_CALLBACK = void (*)(int handle, int event, long value, void* user);
inline constexpr int kNetClientConnected = 0;
inline constexpr int kNetClientCaptured = 768;
inline constexpr int kNetClientCaptureFailed = 769;
// How long a start waits for its connection.
inline constexpr int kNetClientConnectMs = 3000;

// Through a stream server at serverIp:serverPort, for the device at host with its ports and login.
// The handle (above 0), or 0 when the arguments are unusable.
int _NET_ClientStart_Trans(const char* serverIp, int serverPort, const char* host, int dataPort,
                           int webPort, const char* userName, const char* password, int channel,
                           NET_CLIENT_CALLBACK callback, void* user);
// Ordinal 4: straight to the device at host:dataPort.
int NET_ClientStart(const char* host, int dataPort, int webPort, int channel,
                    NET_CLIENT_CALLBACK callback, void* user);
// Ordinal 5: ends the connection; no callback runs after it returns. 1, or 0 for an unknown handle.
int NET_ClientStop(int handle);
// Ordinal 23: writes the current picture into file (narrow, UTF-8) and reports 768 with the
// handle as value once the file is whole, 769 when it could not be written. 1 when the capture was
// taken up, 0 for an unknown or unconnected handle.
int NET_ClientCapture(int handle, const char* file);
// Handles that run (tests).
int NetClientsRunning();
