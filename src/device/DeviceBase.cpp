#include "device/DeviceBase.h"

#include <type_traits>

namespace {
constexpr int kTriggerKinds = int(std::extent_v<decltype(_tagDEV_DATA::TriggerID)>);
bool IsTriggerKind(int kind) { return kind >= 0 && kind < kTriggerKinds; }
} // namespace

UINT CDeviceBase::GetAlarmTriggerID(int kind) const {
  return IsTriggerKind(kind) ? m_data.TriggerID[kind] : 0;
}

int CDeviceBase::SetAlarmTriggerID(int kind, UINT id) {
  if (!IsTriggerKind(kind))
    return 0;
  m_data.TriggerID[kind] = id;
  return 1;
}
