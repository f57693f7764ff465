#pragma once
// How long each soak test runs: VZ_SOAK_SECONDS, a minute when it is not set. The full test run
// shortens them all alike through it.

#include <QtGlobal>

inline int SoakSeconds() {
  const int seconds = qEnvironmentVariableIntValue("VZ_SOAK_SECONDS");
  return seconds > 0 ? seconds : 60;
}
