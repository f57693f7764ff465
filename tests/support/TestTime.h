#pragma once
// How much slower than an idle machine this run may be. The sanitizers slow every step several
// times and the suite runs on two busy cores, so every time-out that bounds a wait for an event,
// and every deadline a test hands the code under test, is scaled by it. VZ_TEST_TIME_SCALE
// (a whole number) overrides it.

int TimeScale();

// ms on this run's clock.
inline int Scaled(int ms) { return ms * TimeScale(); }
