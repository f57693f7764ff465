// The rules of the recording settings that the settings pages share: the limits of the space kept
// free and of the file length, and disk sizes as the lists show them and read them back.

#include "events/RecordSettingRules.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordSettingRules, LimitsAndSizes) {
  const struct {
    unsigned reserve, minutes;
    int refusal;
  } limits[] = {{10239, 30, 10823}, {10240, 30, 0}, {10240, 9, 10824}, {10240, 61, 10824},
                {10240, 10, 0},     {10240, 60, 0}, {0, 0, 10823}};
  for (const auto& c : limits)
    EXPECT_EQ(RecordLimitsRefusal(c.reserve, c.minutes), c.refusal)
        << c.reserve << " " << c.minutes;
  const struct {
    double bytes;
    const char* text;
    qint64 megabytes;
  } sizes[] = {{250.5 * 1024 * 1024 * 1024, "250.50 GB", 250 * 1024},
               {0.5 * 1024 * 1024 * 1024, "512.00 M", 512},
               {1024.0 * 1024 * 1024, "1.00 GB", 1024},
               {0, "0.00 M", 0}};
  for (const auto& c : sizes) {
    EXPECT_EQ(DiskSizeText(c.bytes), c.text);
    EXPECT_EQ(MegabytesOfSizeText(c.text), c.megabytes) << c.text;
  }
}

} // namespace
