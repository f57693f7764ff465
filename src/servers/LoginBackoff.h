#pragma once
// Slows down password guessing over the network: an address with kBackoffFailures failed logins
// within kBackoffWindowMs is refused without any check for kBackoffWindowMs after the last of
// them. Checks under way count as failures until they end, so guesses sent at once get no more
// checks than guesses sent one after another. A success clears nothing (a holder of one account
// could otherwise guess another's without end); failures expire by time alone. At most
// kBackoffAddresses addresses are remembered; when more come, the quietest is forgotten. Times are
// the caller's monotonic milliseconds.

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

inline constexpr int kBackoffFailures = 5;
inline constexpr std::int64_t kBackoffWindowMs = 60000;
inline constexpr std::size_t kBackoffAddresses = 4096;

class LoginBackoff {
public:
  bool IsBlocked(const QByteArray& address, std::int64_t nowMs) const;
  // Reserves a check for the address; false when it is blocked counting the checks under way.
  // Every reservation is ended by EndCheck.
  bool BeginCheck(const QByteArray& address, std::int64_t nowMs);
  void EndCheck(const QByteArray& address, std::int64_t nowMs, bool failed);

private:
  bool IsBlockedLocked(const QByteArray& address, std::int64_t nowMs) const;
  void RecordFailureLocked(const QByteArray& address, std::int64_t nowMs);

  mutable std::mutex mutex_;
  std::map<QByteArray, std::deque<std::int64_t>> failures_; // the last few failure times
  std::map<QByteArray, int> checking_; // checks under way; an entry only while one runs
};
