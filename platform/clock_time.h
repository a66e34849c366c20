#ifndef TESSELLON_PLATFORM_CLOCK_TIME_H_
#define TESSELLON_PLATFORM_CLOCK_TIME_H_

#include <cstdint>
#include <string>

namespace tessellon::platform {

// "hh:mm:ss" of whole seconds, each part two digits at least (hours may pass 99); a negative
// time is 00:00:00. The one formatter of the report's run time and the progress line's times.
std::string ClockTime(std::int64_t seconds);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_CLOCK_TIME_H_
