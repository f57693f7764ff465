/*
 * Keeps two process-wide atomic counts: devices serving now, which rises and falls, and devices
 * ever started, which only rises.
 */
#include "ServingDevices.h"

#include <atomic>

namespace {
std::atomic<int> g_serving{0};
std::atomic<std::uint64_t> g_started{0};
} // namespace

namespace devsim {

void NoteDeviceServing(bool serving) {
  if (serving) {
    ++g_started;
    ++g_serving;
  } else {
    --g_serving;
  }
}

int DevicesServing() { return g_serving.load(); }
std::uint64_t DevicesStarted() { return g_started.load(); }

} // namespace devsim
