/*
 * Remembers a login by a random token and a keyed hash that ties it to the user's stored password
 * value. RememberPassword saves both under a key made from the user id, IsPasswordRemembered
 * computes the hash again from the saved token and the current row, and ForgetPassword removes the
 * entry.
 */
#include "users/RememberedPassword.h"

#include "platform/SettingsStore.h"
#include "users/PasswordHash.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

constexpr int kMaskLength = 8;
constexpr int kTokenWords = 4; // 128 bits

QString storeKey(int userId) {
  return SettingsStore::registryKey(QStringLiteral("Software\\TAVMOSOFT\\VornZUD\\RememberPwd"),
                                    QString::number(userId));
}

// The binding of a token to one user and one stored password value.
QByteArray binding(const QByteArray& token, const UserRow& user) {
  // The stored password value is the HMAC key, and the token with the user id is the message. A
  // changed UserPsw, or an entry copied to another user's key, gives a different result.
  return QMessageAuthenticationCode::hash(token + '|' + QByteArray::number(user.UserID),
                                          user.UserPsw.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

QString RememberedPasswordMask() { return QString(kMaskLength, QChar(0x25CF)); }

void RememberPassword(const UserRow& user) {
  QByteArray token(kTokenWords * int(sizeof(quint32)), Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), kTokenWords);
  const QByteArray value = token.toBase64() + '$' + binding(token, user).toBase64();
  SettingsStore::setValue(storeKey(user.UserID), QString::fromLatin1(value));
}

void ForgetPassword(int userId) { SettingsStore::remove(storeKey(userId)); }

bool IsPasswordRemembered(const UserRow& user) {
  const QByteArray value = SettingsStore::value(storeKey(user.UserID)).toString().toLatin1();
  const qsizetype split = value.indexOf('$');
  // Covers a text without '$' (-1), such as an empty one, and a text with no token before it (0).
  if (split <= 0)
    return false;
  const QByteArray token = QByteArray::fromBase64(value.left(split));
  const QByteArray mac = QByteArray::fromBase64(value.mid(split + 1));
  return !token.isEmpty() && EqualInConstantTime(mac, binding(token, user));
}
