/*
 * Builds the request paths of the camera commands and passes them, with a copied login, through
 * Send to SendCameraCommand. Setting a value needs only the result code; reading the IR-cut mode
 * also takes the body and its announced length and searches the text for the mode.
 */
#include "devadmin/CameraCommands.h"

#include "device/DeviceBase.h"
#include "foundation/DebugTrace.h"
#include "foundation/HttpSocket.h"
#include "foundation/LanTable.h"

#include <cstdlib>
#include <iterator>

namespace {

constexpr int kModeDigitsMax = 11;

int Send(const CAMERA_LOGIN& login, const QByteArray& path, int timeoutMs,
         QByteArray* body = nullptr, qint64* announced = nullptr) {
  return SendCameraCommand(login.Host.constData(), login.Port, login.UserName, login.Password,
                           path.constData(), timeoutMs, body, announced);
}

} // namespace

CAMERA_LOGIN CameraLoginOf(const CDeviceBase* device) {
  return {device->GetHostName().toUtf8(), int(device->GetHTTPPort()),
          device->GetUserNameW().toUtf8(), device->GetPassword().toUtf8()};
}

QString CameraResultText(int code) {
  // Code -1 reads entry 0 and -6 entry 5; -7 is below the negated table size and gets no text. The
  // size is cast to int first, because negating an unsigned size would wrap.
  if (code >= 0 || code < -int(std::size(kCameraResultTexts)))
    return {};
  return GetLanText(kCameraResultTexts[-code - 1]);
}

int SetIRcutMode(const CAMERA_LOGIN& login, int mode, int timeoutMs) {
  return Send(login, "/vb.htm?ircutmode=" + QByteArray::number(mode), timeoutMs);
}

int GetIRcutMode(const CAMERA_LOGIN& login, int* mode, int timeoutMs) {
  QByteArray body;
  qint64 announced = -1;
  const int result = Send(login, "/ini.htm", timeoutMs, &body, &announced);
  // The length stays -1 when none was announced; the result, 0 included, is then returned with
  // *mode untouched.
  if (result != 0 || announced < 0)
    return result;
  if (body.size() < announced) {
    DebugTrace(u"recv param failed\n");
    return -3;
  }
  ParseIRcutMode(body, mode);
  return 0;
}

int SetDateTime(const CAMERA_LOGIN& login, const QString& date, const QString& time,
                int timeoutMs) {
  return Send(login, "/vb.htm?newdate=" + date.toUtf8() + "&newtime=" + time.toUtf8(), timeoutMs);
}

QString CameraDateText(const QDateTime& at) {
  return at.date().toString(QStringLiteral("yyyy/MM/dd"));
}

QString CameraTimeText(const QDateTime& at) {
  return at.time().toString(QStringLiteral("HH:mm:ss"));
}

bool ParseIRcutMode(const QByteArray& body, int* mode) {
  static const QByteArray key = "ircutmode=";
  const qsizetype at = body.indexOf(key);
  if (at < 0)
    return false;
  const qsizetype from = at + key.size();
  const qsizetype end = body.indexOf("<br>", from);
  // In "ircutmode=2<br>" the value starts at 10 and ends at 11, one character long; more than 11
  // characters are refused before atoi sees them.
  if (end < 0 || end - from > kModeDigitsMax)
    return false;
  *mode = std::atoi(body.mid(from, end - from).constData());
  return true;
}
