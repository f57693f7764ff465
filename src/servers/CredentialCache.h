#pragma once
// Basic credentials that passed the password check, remembered for kCredentialCacheMs so that a
// client that polls is not held up by the key derivation of every request. In memory only, keyed
// by a keyed hash of the header value (the key is random per process), so no password is kept.
// An entry names the user and the stored password value it was checked against: the caller
// grants it only while the user's row still holds that value, so a changed password or a deleted
// user stops working at once. Failures are never remembered: they always take the full check.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

inline constexpr std::int64_t kCredentialCacheMs = 60000;
inline constexpr std::size_t kCredentialCacheEntries = 256;

class CredentialCache {
public:
  struct Entry {
    QString user;
    QString storedPassword; // the UserPsw value the credentials matched
    std::int64_t expiresMs = 0;
  };

  CredentialCache();
  // What the header value was verified against, unless that has expired. Times are monotonic ms.
  std::optional<Entry> Find(const QByteArray& header, std::int64_t nowMs) const;
  void Remember(const QByteArray& header, const QString& user, const QString& storedPassword,
                std::int64_t nowMs);

private:
  QByteArray Key(const QByteArray& header) const;

  QByteArray secret_;
  mutable std::mutex mutex_;
  std::map<QByteArray, Entry> entries_;
};
