/*
 * Keeps one copy of the settings behind a mutex, written and read whole, so readers never see half
 * an update.
 */
#include "devadmin/LanSearchSettings.h"

#include <mutex>

namespace {

std::mutex g_mutex;
LAN_SEARCH_SETTINGS g_settings;

} // namespace

void SetLanSearchSettings(const LAN_SEARCH_SETTINGS& settings) {
  std::lock_guard lock(g_mutex);
  g_settings = settings;
}

LAN_SEARCH_SETTINGS GetLanSearchSettings() {
  std::lock_guard lock(g_mutex);
  return g_settings;
}
