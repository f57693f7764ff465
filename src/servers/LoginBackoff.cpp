/*
 * Counts failed logins per address and refuses further checks once there are too many. A caller
 * reserves a check with BeginCheck, tests the password without holding the lock, and reports the
 * outcome through EndCheck. The public methods take mutex_, and the helpers ending in Locked rely
 * on it being held, since it cannot be locked twice.
 */
#include "servers/LoginBackoff.h"

#include <algorithm>

bool LoginBackoff::IsBlocked(const QByteArray& address, std::int64_t nowMs) const {
  std::lock_guard lock(mutex_);
  return IsBlockedLocked(address, nowMs);
}

bool LoginBackoff::BeginCheck(const QByteArray& address, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (IsBlockedLocked(address, nowMs))
    return false;
  const auto it = failures_.find(address);
  const auto recent =
      it == failures_.end()
          ? 0
          : std::count_if(it->second.begin(), it->second.end(),
                          [nowMs](std::int64_t at) { return nowMs - at < kBackoffWindowMs; });
  // The subscript creates a missing entry, so a refusal with nothing running removes it again.
  // With 3 recent failures and 2 checks running, a sixth attempt is refused.
  int& running = checking_[address];
  if (recent + running >= kBackoffFailures) {
    if (running == 0)
      checking_.erase(address);
    return false;
  }
  ++running;
  return true;
}

void LoginBackoff::EndCheck(const QByteArray& address, std::int64_t nowMs, bool failed) {
  std::lock_guard lock(mutex_);
  // Releasing the reservation and recording the failure under one lock leaves no moment when
  // neither counts.
  const auto it = checking_.find(address);
  if (it != checking_.end() && --it->second <= 0)
    checking_.erase(it);
  if (failed)
    RecordFailureLocked(address, nowMs);
}

bool LoginBackoff::IsBlockedLocked(const QByteArray& address, std::int64_t nowMs) const {
  const auto it = failures_.find(address);
  if (it == failures_.end() || it->second.size() < std::size_t(kBackoffFailures))
    return false;
  const std::deque<std::int64_t>& times = it->second;
  // The last kBackoffFailures failures came within the window, and the last is recent.
  return times.back() - times.front() < kBackoffWindowMs && nowMs - times.back() < kBackoffWindowMs;
}

void LoginBackoff::RecordFailureLocked(const QByteArray& address, std::int64_t nowMs) {
  // Only a new address pushes another out. A deque gets its first time right after it is created,
  // so back() is valid here.
  if (failures_.size() >= kBackoffAddresses && !failures_.contains(address)) {
    const auto quietest =
        std::min_element(failures_.begin(), failures_.end(),
                         [](auto& a, auto& b) { return a.second.back() < b.second.back(); });
    failures_.erase(quietest);
  }
  std::deque<std::int64_t>& times = failures_[address];
  times.push_back(nowMs);
  // Trimming makes front() the fifth-last failure, as IsBlockedLocked needs.
  while (times.size() > std::size_t(kBackoffFailures))
    times.pop_front();
}
