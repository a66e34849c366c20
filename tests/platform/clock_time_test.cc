/*
 * Checks how ClockTime turns whole seconds into text, at the edges of each field and beyond.
 */
#include "platform/clock_time.h"

#include <gtest/gtest.h>

namespace tessellon::platform {
namespace {

TEST(ClockTimeTest, HoursMinutesSecondsOfWholeSeconds) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  // Hours run past a day unwrapped, 360000 / 3600 = 100; negative counts give zeros.
  const Case cases[] = {
      {0, "00:00:00"},    {59, "00:00:59"},     {60, "00:01:00"},    {3599, "00:59:59"},
      {3600, "01:00:00"}, {86399, "23:59:59"},  {86400, "24:00:00"}, {360000, "100:00:00"},
      {-1, "00:00:00"},   {-86400, "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockTime(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace tessellon::platform
