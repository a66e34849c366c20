/*
 * Reads the steady clock and cuts its time since the epoch to whole milliseconds.
 */
#include "search/search_host.h"

#include <chrono>

namespace tessellon::search {

std::int64_t SystemNowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tessellon::search
