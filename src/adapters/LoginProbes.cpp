#include "adapters/LoginProbes.h"

#include "adapters/HiDvrNet.h"
#include "adapters/OnvifSdk.h"
#include "adapters/P2PSdk.h"
#include "adapters/SdkText.h"
#include "adapters/ZelkSdk.h"
#include "foundation/DebugTrace.h"

namespace {

constexpr int kP2PTimeOut = 3;

// The three texts of a probe as SDK texts; false when one is too long.
struct ProbeTexts {
  QByteArray address, user, password;
  bool Convert(const QString& a, const QString& u, const QString& p) {
    return ToSdkText(a, &address) && ToSdkText(u, &user) && ToSdkText(p, &password);
  }
};

} // namespace

int TestLoginZELK(const QString& host, int port, const QString& user, const QString& password) {
  ProbeTexts t;
  long handle = 0;
  if (!t.Convert(host, user, password) ||
      ZELK_OpenServer(t.address.constData(), port, t.user.constData(), t.password.constData(),
                      &handle) != 0)
    return 0;
  ZELK_CloseServer(handle);
  return 1;
}

int TestLoginHiDvr(const QString& host, int port, const QString& user, const QString& password) {
  ProbeTexts t;
  if (!t.Convert(host, user, password))
    return 0;
  int channels = 0, type = 0, error = -1;
  const long handle = HI_DVR_NET_Open_Device(t.address.constData(), port, t.user.constData(),
                                             t.password.constData(), &channels, &type, &error, 0);
  if (error != 0 && handle == 0)
    return 0;
  if (handle)
    HI_DVR_NET_Close_Device(handle);
  return 1;
}

int TestLoginTUTKP2P(const QString& p2pId, const QString& user, const QString& password) {
  ProbeTexts t;
  long handle = 0;
  if (!t.Convert(p2pId, user, password))
    return 0;
  VornIOTC_OpenServer(t.address.constData(), t.user.constData(), t.password.constData(),
                      kP2PTimeOut, &handle);
  if (!handle)
    return 0;
  VornIOTC_CloseServer(handle);
  return 1;
}

int TestLoginGlnk(const QString& p2pId, const QString& user, const QString& password) {
  ProbeTexts t;
  long handle = 0;
  if (!t.Convert(p2pId, user, password))
    return 0;
  VornGlnk_OpenServer(t.address.constData(), t.user.constData(), t.password.constData(), &handle);
  if (!handle)
    return 0;
  VornGlnk_CloseServer(handle);
  return 1;
}

int TestLoginOnvif(const QString& host, const QString& user, const QString& password) {
  ProbeTexts t;
  long handle = 0;
  if (!t.Convert(host, user, password))
    return 0;
  const int result = ZELK_OpenOnvifDevice(t.address.constData(), t.user.constData(),
                                          t.password.constData(), &handle);
  if (result != 0) {
    DebugTrace(u"ZELK_OpenOnvifDevice Return %X\n", unsigned(result));
    return 0;
  }
  // Released at once, like every other probe: a probe keeps no connection.
  ZELK_OnvifRelease(handle);
  return 1;
}
