#pragma once
// Which right each page and dialog needs that edits what a right guards, and how it meets a user
// without that right: refused with the rights box, or shown with its changes refused by the page
// itself. Every road to a page (bottom tab, preview tab, settings panel button, command, the
// buttons of other pages) asks here.

#include "users/UserRights.h"

#include <array>
#include <cstddef>

enum class GuardedPage {
  // The pages of the device-management container, in its page order.
  Devices,
  AlarmLinkage,
  ViewGroups,
  Paths,
  RecordSchedules,
  Users,
  Logs,
  // Dialogs.
  DeviceManager,
  TimeSchedules,
  AlarmPlan,
  Map,
  Playback,
  LogQuery,
  ConfigTransfer,
};

struct PageGuard {
  UserRights right = 0; // 0: every user
  // The page opens for everybody and refuses each change itself (the device form, the log query).
  bool readOnly = false;
};

constexpr PageGuard GuardOf(GuardedPage page) {
  switch (page) {
  case GuardedPage::Devices: return {kRightDeviceManagement, true};
  case GuardedPage::AlarmLinkage:
  case GuardedPage::AlarmPlan: return {kRightAlarmPlan};
  case GuardedPage::RecordSchedules:
  case GuardedPage::TimeSchedules: return {kRightRecordSchedule};
  case GuardedPage::Logs: return {kRightLogQuery, true};
  case GuardedPage::DeviceManager: return {kRightDeviceManagement};
  case GuardedPage::Map: return {kRightMap};
  case GuardedPage::Playback: return {kRightPlayback};
  case GuardedPage::LogQuery: return {kRightLogQuery};
  case GuardedPage::ConfigTransfer: return {kRightConfigTransfer};
  case GuardedPage::ViewGroups:
  case GuardedPage::Paths:
  case GuardedPage::Users: return {};
  }
  return {};
}

// The page of the device-management container with that number; Devices for an unknown one.
constexpr GuardedPage ManagementPage(int number) {
  constexpr std::array<GuardedPage, 7> pages = {
      GuardedPage::Devices, GuardedPage::AlarmLinkage,    GuardedPage::ViewGroups,
      GuardedPage::Paths,   GuardedPage::RecordSchedules, GuardedPage::Users,
      GuardedPage::Logs};
  return number >= 0 && number < int(pages.size()) ? pages[std::size_t(number)]
                                                   : GuardedPage::Devices;
}

// Whether the page opens for a user with these rights without the refusal.
constexpr bool MayOpen(GuardedPage page, UserRights rights) {
  const PageGuard guard = GuardOf(page);
  return guard.right == 0 || guard.readOnly || HasRight(rights, guard.right);
}
