/*
 * Splits a count of seconds into hours, minutes and seconds by division and remainder: 3725 gives
 * 01:02:05.
 */
#include "platform/clock_time.h"

#include <cstdio>

namespace tessellon::platform {

std::string ClockTime(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace tessellon::platform
