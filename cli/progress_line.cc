#include "cli/progress_line.h"

#include <cmath>

namespace tessellon::cli {

ProgressLine::ProgressLine(std::FILE* err, bool terminal, std::string program, std::string parts)
    : err_(err),
      terminal_(terminal),
      program_(std::move(program)),
      parts_(std::move(parts)),
      start_(Clock::now()),
      next_(start_ + kFirstAfter) {}

void ProgressLine::Update(std::uint64_t done, std::uint64_t total, std::uint64_t squares) {
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + kInterval;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string left = "";
  if (done > 0 && done <= total) {
    const double rest = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    left = ", about " + ClockTime(std::llround(rest)) + " left";
  }
  std::fprintf(err_, "%s%s: %llu of %llu %s, %llu squares, %s%s%s", terminal_ ? "\r" : "",
               program_.c_str(), static_cast<unsigned long long>(done),
               static_cast<unsigned long long>(total), parts_.c_str(),
               static_cast<unsigned long long>(squares),
               ClockTime(static_cast<std::int64_t>(elapsed)).c_str(), left.c_str(),
               terminal_ ? "\033[K" : "\n");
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
