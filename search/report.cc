/*
 * Builds output text by appending to a string the caller owns; nothing is written to a stream
 * here. The free Append functions leave the line feed to their caller, while the FirstWordReport
 * members add it and first check the format, so a call that does not apply leaves the string
 * unchanged. Close reads the count that Square and Counted have built up, so it must come after
 * the last of them.
 */
#include "search/report.h"

#include <cstdio>

#include "platform/clock_time.h"

namespace tessellon::search {

void AppendDecimal(std::string& out, std::uint64_t value) {
  // Enough for the largest 64-bit value, 18446744073709551615, which has 20 digits; no terminator
  // is stored.
  char digits[20];
  char* const end = digits + sizeof digits;
  char* p = end;
  // Digits come out last first, so they fill the buffer from its end: 407 stores 7, 0, 4 and reads
  // 407 from p. Testing after the first digit makes zero give "0".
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

void FirstWordReport::Heading(std::string& out, SquareKind kind) const {
  if (format_ != OutputFormat::kReport) return;
  switch (kind) {
    case SquareKind::kSymmetric:
      out.append(kHeadingStart);
      break;
    case SquareKind::kDouble:
      out.append(kDoubleHeadingStart);
      break;
    case SquareKind::kDoubleRepeats:
      out.append(kDoubleRepeatsHeadingStart);
      break;
  }
  out.append(first_word_).push_back('\n');
}

void FirstWordReport::Count(std::string& out, std::size_t words, char letter) const {
  if (format_ == OutputFormat::kReport) ReportText(out).Count(words, letter);
}

void FirstWordReport::RowsCount(std::string& out, std::size_t words, std::size_t size) const {
  if (format_ != OutputFormat::kReport) return;
  AppendRowsCount(out, words, size);
  out.push_back('\n');
}

void FirstWordReport::EndOfHead(std::string& out) const {
  if (format_ == OutputFormat::kReport) ReportText(out).EmptyLine();
}

void FirstWordReport::Close(std::string& out, std::int64_t elapsed_milliseconds, bool whole) const {
  if (format_ == OutputFormat::kReport) {
    ReportText(out).Closing(squares_, elapsed_milliseconds);
  } else if (format_ == OutputFormat::kCount && whole) {
    // A word with no squares still gets its line, with 0 after the tab.
    out.append(first_word_).push_back('\t');
    AppendDecimal(out, squares_);
    out.push_back('\n');
  }
}

std::string FormatRunTime(std::int64_t elapsed_milliseconds) {
  constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;
  // 90061000 ms is 90061 s, and modulo 86400 leaves 3661, shown as 01:01:01.
  return platform::ClockTime(
      elapsed_milliseconds < 0 ? 0 : (elapsed_milliseconds / 1000) % kSecondsPerDay);
}

}  // namespace tessellon::search
