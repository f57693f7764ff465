#pragma once
// The rights mask of a user: one bit per right, and the check boxes that set bits 0 to 11 in the
// add-user dialog and on the user information page.

#include <array>

using UserRights = int;

// Every right, bits 0 to 14: what the first administrator receives.
inline constexpr UserRights kAllUserRights = 0x7FFF;
// The level of an administrator; ordinary users have 2.
inline constexpr int kAdministratorLevel = 1;
inline constexpr int kOrdinaryUserLevel = 2;

inline constexpr UserRights kRightDeviceManagement = 0x1;
inline constexpr UserRights kRightRecordSchedule = 0x2;
inline constexpr UserRights kRightAlarmPlan = 0x4;
inline constexpr UserRights kRightUserManagement = 0x8;
inline constexpr UserRights kRightMap = 0x10;
inline constexpr UserRights kRightConfigTransfer = 0x20;
inline constexpr UserRights kRightLogQuery = 0x80;
inline constexpr UserRights kRightPlayback = 0x100;
// The boxes of a new user as the add-user dialog opens: colour, playback, PTZ and preview.
inline constexpr UserRights kNewUserRights = 0x740;

// The playback right's own label: the bottom bar's "Live View" tab keeps text 10916.
inline constexpr int kPlaybackRightText = 13570;

struct RightCheck {
  int controlId;
  int textId;
};
// Bit n is set by the box of entry n.
inline constexpr std::array<RightCheck, 12> kRightChecks = {{{1612, 10992},
                                                             {1613, 10993},
                                                             {1614, 10994},
                                                             {1615, 10995},
                                                             {1616, 10996},
                                                             {1617, 10997},
                                                             {1618, 11010},
                                                             {1619, 10029},
                                                             {1620, kPlaybackRightText},
                                                             {1622, 10025},
                                                             {1273, 10024},
                                                             {1623, 10031}}};
// The user-management box is shown and never enabled.
inline constexpr int kUserManagementCheckId = 1615;

inline constexpr bool HasRight(UserRights mask, UserRights right) { return (mask & right) != 0; }
