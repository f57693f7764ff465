/*
 * Keeps alarms ordered by time in byTime_, with byNumber_ pointing into it so that Remove needs no
 * search by time; the two must change together.
 */
#include "events/AlarmHistory.h"

std::uint64_t TAlarmHistory::Add(const ALARM_EVENT& event) {
  // A cap of 0 means no limit. The entry dropped is the oldest by event time, not the first to
  // arrive.
  while (cap_ > 0 && byTime_.size() >= cap_) {
    byNumber_.erase(byTime_.begin()->second.first);
    byTime_.erase(byTime_.begin());
  }
  const std::uint64_t number = next_++;
  // upper_bound keeps alarms of one second in their order of arrival.
  const auto at = byTime_.insert(byTime_.upper_bound(event.time), {event.time, {number, event}});
  // Multimap iterators stay valid until their own entry is erased.
  byNumber_.emplace(number, at);
  return number;
}

void TAlarmHistory::Remove(std::uint64_t number) {
  const auto found = byNumber_.find(number);
  if (found == byNumber_.end())
    return;
  byTime_.erase(found->second);
  byNumber_.erase(found);
}

void TAlarmHistory::Clear() {
  byTime_.clear();
  byNumber_.clear();
}

std::vector<ALARM_EVENT> TAlarmHistory::Select(int filter, std::int64_t begin,
                                               std::int64_t end) const {
  std::vector<ALARM_EVENT> shown;
  for (auto it = byTime_.lower_bound(begin); it != byTime_.end() && it->first <= end; ++it)
    if (filter == 0 || it->second.second.AlarmType == filter)
      shown.push_back(it->second.second);
  return shown;
}
