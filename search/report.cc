#include "search/report.h"

#include <cstdio>

#include "platform/clock_time.h"

namespace tessellon::search {

void AppendDecimal(std::string& out, std::uint64_t value) {
  char digits[20];
  char* const end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(p, static_cast<std::size_t>(end - p));
}

void AppendHeading(std::string& line, std::string_view first_word) {
  line.append(kHeadingStart).append(first_word);
}

void AppendCount(std::string& line, std::size_t words, char letter) {
  line.append("Check ");
  AppendDecimal(line, words);
  line.append(" words starting with ").push_back(letter);
}

void AppendRowsCount(std::string& line, std::size_t words, std::size_t size) {
  line.append("Check ");
  AppendDecimal(line, words);
  line.append(" words for rows 2 to ");
  AppendDecimal(line, size);
}

void AppendSquareNumber(std::string& line, std::uint64_t number) {
  line.push_back('#');
  AppendDecimal(line, number);
}

void AppendRunTime(std::string& line, std::int64_t elapsed_milliseconds) {
  line.append(kRunTimeStart).append(FormatRunTime(elapsed_milliseconds));
}

std::string FormatRunTime(std::int64_t elapsed_milliseconds) {
  constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;
  return platform::ClockTime(
      elapsed_milliseconds < 0 ? 0 : (elapsed_milliseconds / 1000) % kSecondsPerDay);
}

}  // namespace tessellon::search
