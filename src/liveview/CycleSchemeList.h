#pragma once
// The groups of the cyclic preview, in the order added, each a copy of its group. The cycle takes
// them one after the other from the next position, starting again after the last. Each operation
// holds the list's own lock; SelectNext and Reset run without it, as the cycle's own steps on the
// UI thread.

#include "liveview/GroupInfo.h"

#include <mutex>
#include <vector>

class CycleSchemeList {
public:
  // 0: the current scheme is on screen; 1: it was closed and the next one is due.
  int state = 0;
  int running = 0; // 1 while a cycle runs
  int dwell = 0;   // seconds the scheme on screen stays

  // out = the scheme at the next position, which then advances; 0 for an empty list.
  int Begin(GROUP_INFO& out);
  // The same: a next position past the end starts again at 0.
  int Next(GROUP_INFO& out);
  // The scheme taken last; 0 for an empty list.
  int GetCurrent(GROUP_INFO& out);
  // Makes the first scheme of the group the next one; 0 (unchanged) when there is none.
  int SelectNext(int groupId);
  bool IsEmpty();
  int GetCount();
  bool Contains(int groupId);
  void Add(const GROUP_INFO& group);
  // Replaces the first scheme of the group; 0 when there is none.
  int Update(int groupId, const GROUP_INFO& group);
  void Remove(int groupId);
  int AddChannel(int groupId, const GROUP_CHANNEL& channel);
  void RemoveChannel(int groupId, int channelId);
  void Clear();
  void Reset();

  unsigned NextPosition() const { return m_next; }

private:
  GROUP_INFO* find(int groupId);

  std::mutex m_mutex;
  std::vector<GROUP_INFO> m_schemes;
  GROUP_INFO m_current;
  unsigned m_next = 0;
};
