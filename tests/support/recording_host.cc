/*
 * Logs the calls made on it and plays back a clock and a yield callback that the test sets through
 * the public fields.
 */
#include "tests/support/recording_host.h"

namespace tessellon::testing {

void RecordingHost::ClearMemo() {
  // Only `lines` is emptied; `events` still holds the text of the earlier lines.
  lines.clear();
  events.push_back("clear");
}

void RecordingHost::AppendLine(std::string_view line) {
  lines.emplace_back(line);
  events.push_back("line: " + std::string(line));
}

void RecordingHost::SetBusyCursor(bool busy) { events.push_back(busy ? "busy" : "normal"); }

void RecordingHost::ShowStopPanel(bool visible) {
  events.push_back(visible ? "panel on" : "panel off");
}

void RecordingHost::Yield() {
  ++yields;
  if (record_yields) events.push_back("yield");
  // Runs last, so the callback sees this yield already counted; calling an empty std::function
  // would throw.
  if (on_yield) on_yield();
}

std::int64_t RecordingHost::NowMilliseconds() {
  if (clock.empty()) return 0;
  const std::int64_t now = clock.front();
  clock.pop_front();
  return now;
}

}  // namespace tessellon::testing
