#ifndef TESSELLON_CLI_PROGRESS_LINE_H_
#define TESSELLON_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock_time.h"

namespace tessellon::cli {

// The progress of a long run on standard error: parts done of all (first words for --all),
// squares found, the time so far and an estimate of the time left, e.g.
//   tessellon-search: 1204 of 10230 first words, 3021877 squares, 00:00:05, about 00:00:38 left
// It appears once the run has taken a second, and is drawn at most four times a second: on a
// terminal as one line drawn over itself and cleared at the end, elsewhere one line per
// update.
class ProgressLine {
 public:
  ProgressLine(std::FILE* err, bool terminal, std::string program, std::string parts);

  void Update(std::uint64_t done, std::uint64_t total, std::uint64_t squares);
  // Takes the line off the terminal (before other output goes there, and at the end).
  void Hide();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstAfter{1000};
  static constexpr std::chrono::milliseconds kInterval{250};

  std::FILE* err_;
  bool terminal_;
  std::string program_;
  std::string parts_;
  Clock::time_point start_;
  Clock::time_point next_;
  bool shown_ = false;
};

using platform::ClockTime;

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_PROGRESS_LINE_H_
