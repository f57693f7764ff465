#pragma once
// User passwords as the UserPsw column keeps them: a salted PBKDF2-SHA256 hash,
// "$pbkdf2-sha256$<iterations>$<salt>$<hash>" with salt and hash in base64. A value without that
// form is a clear password left by an older installation; it still matches once, and the caller
// then stores its hash (CheckUserPassword).

#include <QByteArray>
#include <QString>

#include <cstdint>

inline constexpr int kPasswordHashIterations = 100000;

// A new hash with a fresh random salt. The iteration count is kept in the value.
QString HashPassword(const QString& password, int iterations = kPasswordHashIterations);
bool IsPasswordHash(const QString& stored);
// True when the entered password matches the stored value, a hash or a clear legacy value. The
// comparison takes the same time wherever the values differ.
bool VerifyPassword(const QString& stored, const QString& entered);
// The key stretching done in this process so far. What a login costs shows here as a count, where
// timing it would depend on what else the machine does.
struct PasswordWork {
  std::uint64_t derivations = 0;
  std::uint64_t iterations = 0;
};
PasswordWork PasswordWorkDone();
// Byte-wise equality that takes the same time wherever two values of one length differ.
bool EqualInConstantTime(const QByteArray& a, const QByteArray& b);
