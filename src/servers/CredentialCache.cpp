/*
 * Maps a keyed hash of the header to the account it matched, with a fixed lifetime. Remember
 * stores an entry and makes room for it; Find returns a copy while the entry is still live. Both
 * hash before taking the mutex, which guards only entries_, since secret_ does not change after
 * construction.
 */
#include "servers/CredentialCache.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>

CredentialCache::CredentialCache() : secret_(32, Qt::Uninitialized) {
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret_.data()),
                                        secret_.size() / qsizetype(sizeof(quint32)));
}

QByteArray CredentialCache::Key(const QByteArray& header) const {
  return QMessageAuthenticationCode::hash(header, secret_, QCryptographicHash::Sha256);
}

std::optional<CredentialCache::Entry> CredentialCache::Find(const QByteArray& header,
                                                            std::int64_t nowMs) const {
  const QByteArray key = Key(header);
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  // An entry remembered at 1000 is found up to 60999 and is gone at 61000.
  if (it == entries_.end() || it->second.expiresMs <= nowMs)
    return std::nullopt;
  return it->second;
}

void CredentialCache::Remember(const QByteArray& header, const QString& user,
                               const QString& storedPassword, std::int64_t nowMs) {
  const QByteArray key = Key(header);
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [nowMs](const auto& entry) { return entry.second.expiresMs <= nowMs; });
  // At 256 entries a new key displaces the one that expires first; renewing a known key displaces
  // nothing.
  if (entries_.size() >= kCredentialCacheEntries && !entries_.contains(key))
    entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
      return a.second.expiresMs < b.second.expiresMs;
    }));
  entries_[key] = {user, storedPassword, nowMs + kCredentialCacheMs};
}
