/*
 * Tries a login by opening a connection and dropping it again. The logins go through one template,
 * Probe, which converts the texts, runs the given open step and closes what it accepted. Since the
 * SDKs signal success in different ways, each open step turns its SDK's answer into one code,
 * where 0 means accepted, and Probe relies on that code alone.
 */
#include "adapters/LoginProbes.h"

#include "adapters/DevsimSession.h"
#include "adapters/HiDvrNet.h"
#include "adapters/OnvifSdk.h"
#include "adapters/P2PSdk.h"
#include "adapters/SdkConnections.h"
#include "adapters/SdkText.h"
#include "adapters/ZelkSdk.h"
#include "foundation/DebugTrace.h"

namespace {

constexpr int kP2PTimeOut = 3;

// The three texts of a probe as the SDK takes them.
struct ProbeTexts {
  QByteArray address, user, password;
};

// Converts the texts (refusing one too long), opens with open (the SDK's code, 0 when the device
// accepted; the handle it gave in handle) and closes what an accepted open gave.
template <class Open, class Close>
int Probe(const QString& address, const QString& user, const QString& password, int* result,
          Open open, Close close) {
  ProbeTexts t;
  // Stays so when a text cannot be converted: open is then skipped, and the caller still gets a
  // reason in result.
  int code = DevsimError::Failed;
  long handle = 0;
  if (ToSdkText(address, &t.address) && ToSdkText(user, &t.user) &&
      ToSdkText(password, &t.password))
    code = open(t, &handle);
  if (result)
    *result = code;
  // close runs only after code 0, so an open step must return 0 whenever it leaves a handle that
  // needs closing.
  if (code != 0)
    return 0;
  close(handle);
  return 1;
}

} // namespace

int TestLoginZELK(const QString& host, int port, const QString& user, const QString& password,
                  int* result) {
  return Probe(
      host, user, password, result,
      [port](const ProbeTexts& t, long* handle) {
        return ZELK_OpenServer(t.address.constData(), port, t.user.constData(),
                               t.password.constData(), handle);
      },
      ZELK_CloseServer);
}

int TestLoginHiDvr(const QString& host, int port, const QString& user, const QString& password,
                   int* result) {
  return Probe(
      host, user, password, result,
      [port](const ProbeTexts& t, long* handle) {
        // error starts at -1 so that a call which sets neither it nor a handle does not pass for a
        // success.
        int channels = 0, type = 0, error = -1;
        *handle = HI_DVR_NET_Open_Device(t.address.constData(), port, t.user.constData(),
                                         t.password.constData(), &channels, &type, &error, 0);
        // Either sign counts as accepted, an error of 0 or a handle; the handle can therefore be
        // 0, which is why the close step tests it.
        return error == 0 || *handle != 0 ? 0 : error;
      },
      [](long handle) {
        if (handle)
          HI_DVR_NET_Close_Device(handle);
      });
}

int TestLoginTUTKP2P(const QString& p2pId, const QString& user, const QString& password,
                     int* result) {
  return Probe(
      p2pId, user, password, result,
      [](const ProbeTexts& t, long* handle) {
        const int code = VornIOTC_OpenServer(t.address.constData(), t.user.constData(),
                                             t.password.constData(), kP2PTimeOut, handle);
        // The handle decides, not the code: with a handle the answer is 0 whatever code says, and
        // code 0 without one becomes Failed, since Probe would take 0 as accepted.
        return *handle != 0 ? 0 : (code ? code : DevsimError::Failed);
      },
      VornIOTC_CloseServer);
}

int TestLoginGlnk(const QString& p2pId, const QString& user, const QString& password, int* result) {
  return Probe(
      p2pId, user, password, result,
      [](const ProbeTexts& t, long* handle) {
        const int code = VornGlnk_OpenServer(t.address.constData(), t.user.constData(),
                                             t.password.constData(), handle);
        return *handle != 0 ? 0 : (code ? code : DevsimError::Failed);
      },
      VornGlnk_CloseServer);
}

int TestLoginCameraFamily(int type, const QString& host, int port, const QString& user,
                          const QString& password, int* result) {
  // Checked before the cast to 16 bits below, which would turn 65537 into port 1. Probe is not
  // reached, so result is set here.
  if (port < 1 || port > 65535) {
    if (result)
      *result = DevsimError::Failed;
    return 0;
  }
  return Probe(
      host, user, password, result,
      [type, port, &host, &user, &password](const ProbeTexts&, long* handle) {
        // Open takes the QString texts, not the narrow ones; Probe still converts them, so the
        // length limit holds here too.
        int error = DevsimError::Ok;
        *handle = SdkConnections::Open(host, std::uint16_t(port), user, password,
                                       {std::uint32_t(type)}, &error);
        return *handle ? 0 : error;
      },
      [](long handle) { SdkConnections::Remove(handle, true); });
}

// Released at once after an accepted login, like every other probe: a probe keeps no connection.
int TestLoginOnvif(const QString& host, const QString& user, const QString& password, int* result) {
  return Probe(
      host, user, password, result,
      [](const ProbeTexts& t, long* handle) {
        const int code = ZELK_OpenOnvifDevice(t.address.constData(), t.user.constData(),
                                              t.password.constData(), handle);
        if (code != 0)
          DebugTrace(u"ZELK_OpenOnvifDevice Return %X\n", unsigned(code));
        return code;
      },
      ZELK_OnvifRelease);
}
