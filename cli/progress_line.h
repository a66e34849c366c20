#ifndef TESSELLON_CLI_PROGRESS_LINE_H_
#define TESSELLON_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock_time.h"

namespace tessellon::cli {

// The progress of a long run on standard error: parts done of all (first words for --all),
// squares found, the time so far and an estimate of the time left, e.g.
//   tessellon-search: 1204 of 10230 first words, 3021877 squares, 00:00:05, about 00:00:38 left
// It appears once the run has taken a second, and is drawn at most four times a second: on a
// terminal as one line drawn over itself, fitted to the terminal's width as it is at each
// drawing (so a resized terminal is followed at the next one) and cleared at the end;
// elsewhere one whole line per update.
class ProgressLine {
 public:
  ProgressLine(std::FILE* err, bool terminal, std::string program, std::string parts);

  // `share`: the share of the run's work done, when the run weighs it (else -1).
  void Update(std::uint64_t done, std::uint64_t total, std::uint64_t squares, double share = -1);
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

// What a progress line tells.
struct ProgressFigures {
  std::string program;  // "tessellon-search"
  std::string parts;    // "first words"
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint64_t squares = 0;
  std::int64_t elapsed_seconds = 0;
  std::int64_t left_seconds = -1;  // -1: no estimate yet
};

// The progress line's text in at most `width` - 1 columns (the last one stays free, so that
// no terminal wraps the line and a carriage return goes back to its start), or whole when
// `width` is 0: the longest of its forms that fits, from the whole line down to
// "1204/10230, 00:00:38 left", and that one cut to the width when none fits.
std::string ProgressText(const ProgressFigures& figures, std::size_t width);

// The seconds left after `elapsed`: from the share of the work done when it is known
// (above 0), else from the parts done of all; -1 when neither tells.
std::int64_t SecondsLeft(double elapsed, std::uint64_t done, std::uint64_t total, double share);

// The width in columns of the terminal that `fd` is, or 0 when it tells none.
std::size_t TerminalWidth(int fd);

using platform::ClockTime;

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_PROGRESS_LINE_H_
