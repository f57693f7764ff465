#include "servers/VtduMgr.h"

VtduMgr& VtduMgr::Instance() {
  static VtduMgr registry;
  return registry;
}

int VtduMgr::AddVtdu(const VtduInfo& info) {
  std::lock_guard lock(mutex_);
  servers_[info.Id] = info;
  return 0;
}

std::optional<VtduInfo> VtduMgr::FindVtdu(int id) const {
  std::lock_guard lock(mutex_);
  const auto it = servers_.find(id);
  if (it == servers_.end())
    return std::nullopt;
  return it->second;
}

int VtduMgr::Count() const {
  std::lock_guard lock(mutex_);
  return int(servers_.size());
}

void VtduMgr::Clear() {
  std::lock_guard lock(mutex_);
  servers_.clear();
}
