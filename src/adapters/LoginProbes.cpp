#include "adapters/LoginProbes.h"

#include "adapters/HiDvrNet.h"
#include "adapters/OnvifSdk.h"
#include "adapters/P2PSdk.h"
#include "adapters/SdkText.h"
#include "adapters/ZelkSdk.h"
#include "foundation/DebugTrace.h"

namespace {

constexpr int kP2PTimeOut = 3;

// The three texts of a probe as the SDK takes them.
struct ProbeTexts {
  QByteArray address, user, password;
};

// Converts the texts (refusing one too long), opens with open (true when the device accepted;
// the handle it gave in handle) and closes what an accepted open gave.
template <class Open, class Close>
int Probe(const QString& address, const QString& user, const QString& password, Open open,
          Close close) {
  ProbeTexts t;
  if (!ToSdkText(address, &t.address) || !ToSdkText(user, &t.user) ||
      !ToSdkText(password, &t.password))
    return 0;
  long handle = 0;
  if (!open(t, &handle))
    return 0;
  close(handle);
  return 1;
}

} // namespace

int TestLoginZELK(const QString& host, int port, const QString& user, const QString& password) {
  return Probe(
      host, user, password,
      [port](const ProbeTexts& t, long* handle) {
        return ZELK_OpenServer(t.address.constData(), port, t.user.constData(),
                               t.password.constData(), handle) == 0;
      },
      ZELK_CloseServer);
}

int TestLoginHiDvr(const QString& host, int port, const QString& user, const QString& password) {
  return Probe(
      host, user, password,
      [port](const ProbeTexts& t, long* handle) {
        int channels = 0, type = 0, error = -1;
        *handle = HI_DVR_NET_Open_Device(t.address.constData(), port, t.user.constData(),
                                         t.password.constData(), &channels, &type, &error, 0);
        return error == 0 || *handle != 0;
      },
      [](long handle) {
        if (handle)
          HI_DVR_NET_Close_Device(handle);
      });
}

int TestLoginTUTKP2P(const QString& p2pId, const QString& user, const QString& password) {
  return Probe(
      p2pId, user, password,
      [](const ProbeTexts& t, long* handle) {
        VornIOTC_OpenServer(t.address.constData(), t.user.constData(), t.password.constData(),
                            kP2PTimeOut, handle);
        return *handle != 0;
      },
      VornIOTC_CloseServer);
}

int TestLoginGlnk(const QString& p2pId, const QString& user, const QString& password) {
  return Probe(
      p2pId, user, password,
      [](const ProbeTexts& t, long* handle) {
        VornGlnk_OpenServer(t.address.constData(), t.user.constData(), t.password.constData(),
                            handle);
        return *handle != 0;
      },
      VornGlnk_CloseServer);
}

// Released at once after an accepted login, like every other probe: a probe keeps no connection.
int TestLoginOnvif(const QString& host, const QString& user, const QString& password) {
  return Probe(
      host, user, password,
      [](const ProbeTexts& t, long* handle) {
        const int result = ZELK_OpenOnvifDevice(t.address.constData(), t.user.constData(),
                                                t.password.constData(), handle);
        if (result != 0)
          DebugTrace(u"ZELK_OpenOnvifDevice Return %X\n", unsigned(result));
        return result == 0;
      },
      ZELK_OnvifRelease);
}
