#pragma once
// The rights mask of a user: one bit per right.

using UserRights = int;

// Every right, bits 0 to 14: what the first administrator receives.
inline constexpr UserRights kAllUserRights = 0x7FFF;
// The level of an administrator; ordinary users have 2.
inline constexpr int kAdministratorLevel = 1;
