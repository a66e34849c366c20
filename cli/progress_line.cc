/*
 * Draws a long run's progress on a stdio stream at a bounded rate. Update drops its figures while
 * the next drawing is not yet due, and otherwise sends them through SecondsLeft and ProgressText
 * to the stream: on a terminal fitted to the width read for that drawing, elsewhere as a whole
 * line. Hide wipes the terminal's line and makes the next Update draw without waiting. Both change
 * the due time and the shown flag without a lock, so their calls must not overlap.
 */
#include "cli/progress_line.h"

#include <sys/ioctl.h>

#include <cmath>
#include <vector>

namespace tessellon::cli {

std::string ProgressText(const ProgressFigures& figures, std::size_t width) {
  const std::string done = std::to_string(figures.done);
  const std::string total = std::to_string(figures.total);
  const std::string squares = std::to_string(figures.squares) + " squares";
  const std::string elapsed = ClockTime(figures.elapsed_seconds);
  const bool estimate = figures.left_seconds >= 0;
  const std::string left = estimate ? ClockTime(figures.left_seconds) + " left" : "";
  const std::string of = done + " of " + total + " " + figures.parts;
  const std::string slash = done + "/" + total;
  // From the whole line to the shortest; the time so far gives way to the time left.
  const std::string whole =
      of + ", " + squares + ", " + elapsed + (estimate ? ", about " + left : "");
  // The first form that fits wins, so the order must stay from long to short. With the header's
  // example figures the first form has 91 characters and the second 73, so 80 columns get the
  // second and 40 columns the last, of 25.
  const std::vector<std::string> forms = {
      figures.program + ": " + whole,
      whole,
      slash + " " + figures.parts + ", " + squares + ", " + (estimate ? left : elapsed),
      slash + ", " + squares + ", " + (estimate ? left : elapsed),
      slash + ", " + (estimate ? left : elapsed),
  };
  if (width == 0) return forms.front();
  for (const std::string& form : forms) {
    if (form.size() < width) return form;
  }
  // The width is at least 1 here, so the subtraction cannot wrap; a width of 1 gives an empty
  // text.
  return forms.back().substr(0, width - 1);
}

std::size_t TerminalWidth(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

ProgressLine::ProgressLine(std::FILE* err, bool terminal, std::string program, std::string parts)
    : err_(err),
      terminal_(terminal),
      program_(std::move(program)),
      parts_(std::move(parts)),
      start_(Clock::now()),
      next_(start_ + kFirstAfter) {}

std::int64_t SecondsLeft(double elapsed, std::uint64_t done, std::uint64_t total, double share) {
  // A quarter of the work done in 10 seconds leaves 10 * 0.75 / 0.25 = 30. A share of 0 or -1
  // falls through to the counts.
  if (share > 0 && share <= 1) return std::llround(elapsed * (1 - share) / share);
  // The upper bound keeps the unsigned total - done from wrapping.
  if (done > 0 && done <= total) {
    return std::llround(elapsed * static_cast<double>(total - done) / static_cast<double>(done));
  }
  return -1;
}

void ProgressLine::Update(std::uint64_t done, std::uint64_t total, std::uint64_t squares,
                          double share) {
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  // Counted from this drawing, not from the time it was due, so updates after a pause do not come
  // in a burst.
  next_ = now + kInterval;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  ProgressFigures figures{.program = program_,
                          .parts = parts_,
                          .done = done,
                          .total = total,
                          .squares = squares,
                          .elapsed_seconds = static_cast<std::int64_t>(elapsed)};
  figures.left_seconds = SecondsLeft(elapsed, done, total, share);
  if (terminal_) {
    // A terminal that tells no width (a serial line) is taken to have the classic 80.
    std::size_t width = TerminalWidth(fileno(err_));
    if (width == 0) width = 80;
    std::fprintf(err_, "\r%s\033[K", ProgressText(figures, width).c_str());
  } else {
    std::fprintf(err_, "%s\n", ProgressText(figures, 0).c_str());
  }
  std::fflush(err_);
  shown_ = true;
}

void ProgressLine::Hide() {
  if (!shown_ || !terminal_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  shown_ = false;
  next_ = Clock::now();  // drawn again at the next update
}

}  // namespace tessellon::cli
