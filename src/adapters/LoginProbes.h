#pragma once
// Login probes: does the device at this address (or P2P id) accept this user and password over
// one protocol? Each probe opens a connection through that protocol's SDK and closes it again at
// once; 1 when the device accepted the login, 0 otherwise. A device of another family refuses.
//
// The texts go to the SDKs as narrow texts of at most kMaxSdkText bytes; a longer one is refused
// (0) without a call. A probe blocks its caller for as long as the SDK's open takes; it keeps no
// state and takes no lock.
//
// result, when given, receives the SDK's own code: 0 accepted, else a DevsimError value
// (LoginRefused when the device itself refused the user or password).
//
// What an accepted probe means: ZELK a device of type 64 (or a DVR, 16), HiDvr a DVR (16), TUTK
// 128, Glnk LT P2P (288), ONVIF 256.

#include <QString>

int TestLoginZELK(const QString& host, int port, const QString& user, const QString& password,
                  int* result = nullptr);
int TestLoginHiDvr(const QString& host, int port, const QString& user, const QString& password,
                   int* result = nullptr);
int TestLoginTUTKP2P(const QString& p2pId, const QString& user, const QString& password,
                     int* result = nullptr);
int TestLoginGlnk(const QString& p2pId, const QString& user, const QString& password,
                  int* result = nullptr);
// The IP cameras of the A3, A5 and A6 families (type 18, 20 or 22), whose logins the ZELK SDK of
// the original carried: 1 when the device at host and port is of that family and accepted.
int TestLoginCameraFamily(int type, const QString& host, int port, const QString& user,
                          const QString& password, int* result = nullptr);
// host: an address or an ONVIF service address.
int TestLoginOnvif(const QString& host, const QString& user, const QString& password,
                   int* result = nullptr);
