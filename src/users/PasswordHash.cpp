/*
 * Turns a password into a salted PBKDF2 text and checks an entered password against such a text.
 * HashPassword writes scheme, iteration count, salt and hash into one string; VerifyPassword has
 * parse take it apart, derives again with the salt and count found there and compares the bytes.
 * Both go through derive, which also advances the two process-wide counters that PasswordWorkDone
 * reads.
 */
#include "users/PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

namespace {

constexpr char kScheme[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored count beyond this is no value of ours; it would only stall the check.
constexpr int kMaxIterations = 10'000'000;

std::atomic<std::uint64_t> derivations{0};
std::atomic<std::uint64_t> iterationsDone{0};

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
  ++derivations;
  iterationsDone += std::uint64_t(iterations);
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                            iterations, kHashBytes);
}

struct ParsedHash {
  int iterations = 0;
  QByteArray salt;
  QByteArray hash;
};

// "$scheme$iterations$salt$hash"; false for anything else.
bool parse(const QString& stored, ParsedHash* out) {
  const QStringList parts = stored.split('$');
  // The text begins with '$', so the split yields an empty first part and four more, five in all.
  // Base64 has no '$', so salt and hash cannot add parts.
  if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != QLatin1String(kScheme))
    return false;
  bool ok = false;
  out->iterations = parts[2].toInt(&ok);
  if (!ok || out->iterations < 1 || out->iterations > kMaxIterations)
    return false;
  const auto salt =
      QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto hash =
      QByteArray::fromBase64Encoding(parts[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // derive gives 32 bytes, so a hash of another length could not match and the value is not taken
  // as one.
  if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
    return false;
  out->salt = salt.decoded;
  out->hash = hash.decoded;
  return true;
}

} // namespace

QString HashPassword(const QString& password, int iterations) {
  QByteArray salt(kSaltBytes, Qt::Uninitialized);
  // The fill writes whole 32-bit words, here 16 / 4 = 4. kSaltBytes must stay a multiple of 4, or
  // the last bytes would be left uninitialized.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                        kSaltBytes / int(sizeof(quint32)));
  return QStringLiteral("$%1$%2$%3$%4")
      .arg(QLatin1String(kScheme))
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toBase64()),
           QString::fromLatin1(derive(password, salt, iterations).toBase64()));
}

PasswordWork PasswordWorkDone() { return {derivations.load(), iterationsDone.load()}; }

bool EqualInConstantTime(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool IsPasswordHash(const QString& stored) {
  ParsedHash parsed;
  return parse(stored, &parsed);
}

bool VerifyPassword(const QString& stored, const QString& entered) {
  ParsedHash parsed;
  // A stored value that parse rejects is compared as plain text, without any derivation.
  if (!parse(stored, &parsed))
    return EqualInConstantTime(stored.toUtf8(), entered.toUtf8());
  return EqualInConstantTime(derive(entered, parsed.salt, parsed.iterations), parsed.hash);
}
