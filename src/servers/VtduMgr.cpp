/*
 * Keeps the server records in a map behind one mutex and copies them in and out, so no caller
 * holds a reference into the map. The lock ends with each call: an index or count read in one call
 * can be out of date by the next if another thread adds or removes a server.
 */
#include "servers/VtduMgr.h"

#include <iterator>

QByteArray VtduText(const QString& text) {
  QByteArray bytes = text.toUtf8();
  if (bytes.size() <= kVtduTextMax)
    return bytes;
  // If a three-byte character fills bytes 258 to 260, byte 259 is a continuation byte, so the cut
  // moves back to 258.
  qsizetype end = kVtduTextMax;
  while (end > 0 && (quint8(bytes[end]) & 0xC0) == 0x80) // a continuation byte starts no character
    --end;
  return bytes.left(end);
}

VtduMgr& VtduMgr::Instance() {
  static VtduMgr registry;
  return registry;
}

int VtduMgr::AddVtdu(const VtduInfo& info) {
  std::lock_guard lock(mutex_);
  servers_.insert_or_assign(info.SvrID, info);
  return 0;
}

int VtduMgr::GetVtdu(int id, VtduInfo& out) const {
  std::lock_guard lock(mutex_);
  const auto it = servers_.find(id);
  if (it == servers_.end())
    return -1;
  out = it->second;
  return 0;
}

int VtduMgr::RemoveVtdu(int id) {
  std::lock_guard lock(mutex_);
  return servers_.erase(id) ? 0 : -1;
}

int VtduMgr::UpdateVtdu(int id, const VtduInfo& info) {
  std::lock_guard lock(mutex_);
  const auto it = servers_.find(id);
  if (it == servers_.end())
    return -1;
  it->second = info;
  return 0;
}

int VtduMgr::GetVtduByIndex(int index, VtduInfo& out) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || std::size_t(index) >= servers_.size())
    return -1;
  // Walks the map node by node, so the cost grows with the index.
  out = std::next(servers_.begin(), index)->second;
  return 0;
}

unsigned VtduMgr::GetCount() const {
  std::lock_guard lock(mutex_);
  return unsigned(servers_.size());
}

int VtduMgr::SetVtduTag(int id, int value) {
  std::lock_guard lock(mutex_);
  const auto it = servers_.find(id);
  if (it == servers_.end())
    return -1;
  it->second.Tag = value;
  return 0;
}
