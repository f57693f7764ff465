/*
 * Keeps the schemes in a vector with a position that Next moves on and wraps round. Callers get
 * copies, made under the lock, and never a pointer into the vector. The lock is not recursive, so
 * a method that holds it may call only helpers that do not take it.
 */
#include "liveview/CycleSchemeList.h"

#include <algorithm>

// The caller must hold the lock, and may use the pointer only until the vector is next changed.
GROUP_INFO* CycleSchemeList::find(int groupId) {
  const auto found = std::find_if(m_schemes.begin(), m_schemes.end(),
                                  [groupId](const GROUP_INFO& g) { return g.ID == groupId; });
  return found == m_schemes.end() ? nullptr : &*found;
}

int CycleSchemeList::Begin(GROUP_INFO& out) {
  // Taken as Next: a list that shrank below the next position would otherwise be read past its
  // end, so Begin starts again at the first scheme as well.
  return Next(out);
}

// With three schemes the position goes 0, 1, 2; at 3 it is past the end and starts again at 0.
// m_current keeps its own copy, so GetCurrent still gives the scheme as it was taken after an
// Update or Remove.
int CycleSchemeList::Next(GROUP_INFO& out) {
  std::lock_guard lock(m_mutex);
  if (m_schemes.empty())
    return 0;
  if (m_next >= m_schemes.size())
    m_next = 0;
  out = m_current = m_schemes[m_next++];
  return 1;
}

int CycleSchemeList::GetCurrent(GROUP_INFO& out) {
  std::lock_guard lock(m_mutex);
  if (m_schemes.empty())
    return 0;
  out = m_current;
  return 1;
}

int CycleSchemeList::SelectNext(int groupId) {
  for (size_t i = 0; i < m_schemes.size(); ++i)
    if (m_schemes[i].ID == groupId) {
      // The position is not advanced here, so the following Next returns this very scheme.
      m_next = unsigned(i);
      return 1;
    }
  return 0;
}

bool CycleSchemeList::IsEmpty() {
  std::lock_guard lock(m_mutex);
  return m_schemes.empty();
}

int CycleSchemeList::GetCount() {
  std::lock_guard lock(m_mutex);
  return int(m_schemes.size());
}

bool CycleSchemeList::Contains(int groupId) {
  std::lock_guard lock(m_mutex);
  return find(groupId) != nullptr;
}

void CycleSchemeList::Add(const GROUP_INFO& group) {
  std::lock_guard lock(m_mutex);
  m_schemes.push_back(group);
}

int CycleSchemeList::Update(int groupId, const GROUP_INFO& group) {
  std::lock_guard lock(m_mutex);
  GROUP_INFO* scheme = find(groupId);
  if (!scheme)
    return 0;
  *scheme = group;
  return 1;
}

void CycleSchemeList::Remove(int groupId) {
  std::lock_guard lock(m_mutex);
  // The pointer's distance from the start of the vector is the index to erase; an unknown group
  // changes nothing.
  if (const GROUP_INFO* scheme = find(groupId))
    m_schemes.erase(m_schemes.begin() + (scheme - m_schemes.data()));
}

int CycleSchemeList::AddChannel(int groupId, const GROUP_CHANNEL& channel) {
  std::lock_guard lock(m_mutex);
  GROUP_INFO* scheme = find(groupId);
  if (!scheme)
    return 0;
  scheme->channels.push_back(channel);
  return 1;
}

void CycleSchemeList::RemoveChannel(int groupId, int channelId) {
  std::lock_guard lock(m_mutex);
  GROUP_INFO* scheme = find(groupId);
  if (!scheme)
    return;
  auto& channels = scheme->channels;
  const auto found = std::find_if(channels.begin(), channels.end(),
                                  [channelId](const auto& c) { return c.ChannelID == channelId; });
  if (found != channels.end())
    channels.erase(found);
}

// Leaves the position alone; Next corrects it if it lies past the end of a refilled list.
void CycleSchemeList::Clear() {
  std::lock_guard lock(m_mutex);
  m_schemes.clear();
}

// Rewinds the cycle but keeps the schemes and the dwell.
void CycleSchemeList::Reset() {
  state = 0;
  running = 0;
  m_next = 0;
}
