#pragma once
// The alarm list's own copies of the alarms since the start, in time order. Alarms of one second
// are all kept (the seconds are no key), and the oldest go once the history holds its cap, so a
// long alarm storm cannot grow it without end. Each copy has a number of its own by which a list
// row finds it again.

#include "events/AlarmEvent.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

inline constexpr size_t kAlarmHistoryCap = 10000;

class TAlarmHistory {
public:
  explicit TAlarmHistory(size_t cap = kAlarmHistoryCap) : cap_(cap) {}

  // Keeps a copy; returns its number (never 0).
  std::uint64_t Add(const ALARM_EVENT& event);
  // Drops the copy of a number; nothing when it is gone already.
  void Remove(std::uint64_t number);
  void Clear();
  size_t Size() const { return byTime_.size(); }

  // The copies in ascending time (arrival order within a second) whose type is filter (0: any)
  // and whose time lies from begin to end, both included.
  std::vector<ALARM_EVENT> Select(int filter, std::int64_t begin, std::int64_t end) const;

private:
  using Entries = std::multimap<std::int64_t, std::pair<std::uint64_t, ALARM_EVENT>>;
  size_t cap_;
  std::uint64_t next_ = 1;
  Entries byTime_;
  std::unordered_map<std::uint64_t, Entries::iterator> byNumber_;
};
