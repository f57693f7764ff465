#pragma once
// Slows down password guessing over the network: an address with kBackoffFailures failed logins
// within kBackoffWindowMs is refused without any check for kBackoffWindowMs after the last of
// them. A success clears nothing (a holder of one account could otherwise guess another's without
// end); failures expire by time alone. At most kBackoffAddresses addresses are remembered; when
// more come, the quietest is forgotten. Times are the caller's monotonic milliseconds.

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
  void RecordFailure(const QByteArray& address, std::int64_t nowMs);

private:
  mutable std::mutex mutex_;
  std::map<QByteArray, std::deque<std::int64_t>> failures_; // the last few failure times
};
