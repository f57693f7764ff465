/*
 * Settles the factor once, at the first call: a positive VZ_TEST_TIME_SCALE, otherwise 4 under the
 * thread sanitizer, 2 under the address sanitizer and 1 in a plain build.
 */
#include "support/TestTime.h"

#include <QtGlobal>

#if defined(__SANITIZE_THREAD__)
#define VZ_TEST_SANITIZED 4
#elif defined(__SANITIZE_ADDRESS__)
#define VZ_TEST_SANITIZED 2
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VZ_TEST_SANITIZED 4
#elif __has_feature(address_sanitizer)
#define VZ_TEST_SANITIZED 2
#endif
#endif
#ifndef VZ_TEST_SANITIZED
#define VZ_TEST_SANITIZED 1
#endif

int TimeScale() {
  static const int scale = [] {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VZ_TEST_TIME_SCALE", &ok);
    return ok && asked > 0 ? asked : VZ_TEST_SANITIZED;
  }();
  return scale;
}
