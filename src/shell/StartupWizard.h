#pragma once
// Whether the setup wizard opens over the main window at start-up: the configuration asks for it,
// the command line does not refuse it ("--no-wizard"), and the user may manage devices, without
// which every step of the wizard would be refused.

#include "users/UserRights.h"

inline constexpr bool OffersWizardAtStartUp(bool configured, bool refusedByCommandLine,
                                            UserRights rights) {
  return configured && !refusedByCommandLine && HasRight(rights, kRightDeviceManagement);
}
