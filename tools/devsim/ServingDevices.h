#pragma once
// How many simulated devices of this process serve now, and how many ever began to: a test's
// checks ask whether it used one. Kept apart from the devices so that asking links nothing else.

#include <cstdint>

namespace devsim {
void NoteDeviceServing(bool serving);
int DevicesServing();
std::uint64_t DevicesStarted();
} // namespace devsim
