/*
 * Holds the process-wide event callback and channel look-up, both atomic so that threads can read
 * them while they are being set. Events go out through the callback, their texts first copied into
 * a ring of slots.
 */
#include "adapters/DeviceEvents.h"

#include "device/IDevice.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

std::atomic<DEVICE_MESSAGE_CALLBACK> g_callback{nullptr};
std::atomic<ChannelIdLookup> g_lookup{nullptr};

std::mutex g_textMutex;
std::array<QByteArray, kKeptEventTexts> g_texts;
size_t g_nextText = 0;

// A copy of the text that outlives the call; its bytes end with a NUL.
const char* KeepText(const QByteArray& text) {
  std::lock_guard lock(g_textMutex);
  QByteArray& slot = g_texts[g_nextText];
  g_nextText = (g_nextText + 1) % g_texts.size();
  slot = text;
  // Gives the slot bytes of its own, so the pointer does not depend on the caller's array.
  slot.detach();
  return slot.constData();
}

} // namespace

void SetDeviceMessageCallback(DEVICE_MESSAGE_CALLBACK callback) { g_callback = callback; }

void RaiseDeviceEvent(void* handle, long code, unsigned long user, const QByteArray* text) {
  const DEVICE_MESSAGE_CALLBACK callback = g_callback;
  if (!callback)
    return;
  void* data = text ? const_cast<char*>(KeepText(*text)) : nullptr;
  callback(handle, code, data, reinterpret_cast<void*>(std::uintptr_t(user)));
}

void SetChannelIdLookup(ChannelIdLookup lookup) { g_lookup = lookup; }

unsigned long ChannelGlobalId(const CIDevice* device, long channel) {
  // An id of 0 counts as not found.
  if (const ChannelIdLookup lookup = g_lookup)
    if (const unsigned long id = lookup(device, channel))
      return id;
  return device->GetGlobalID();
}
