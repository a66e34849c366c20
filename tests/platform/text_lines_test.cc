/*
 * Checks two ways of cutting text into lines against tables of inputs and expected lines: a reader
 * called until it returns false, and a splitter that hands each line to a callback. ReadAll and
 * SplitAll gather the lines into the same vector type, so both tables share one row type. The two
 * rule sets differ: the reader drops a lone carriage return, stops at Ctrl-Z and keeps byte 0,
 * while the splitter breaks at a lone carriage return, stops at byte 0 and keeps Ctrl-Z.
 */
#include "platform/text_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessellon::platform {
namespace {

using Lines = std::vector<std::string>;

Lines ReadAll(const std::string& text) {
  TextLineReader reader(text);
  Lines lines;
  // The same string serves every call, so a ReadLine that appended, or skipped clearing it for an
  // empty line, would leak old text into the result.
  std::string line = "stale contents that must be overwritten";
  while (reader.ReadLine(line)) {
    lines.push_back(line);
  }
  // Once ReadLine has returned false the end must hold: asking again gives false again.
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadLine(line));
  return lines;
}

Lines SplitAll(const std::string& data) {
  Lines lines;
  SplitCompressedLines(data, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

struct LineCase {
  std::string text;
  Lines lines;
};

TEST(TextLineReaderTest, FollowsThePlainTextLineRules) {
  // Some literals are cut after \x1a because a hex escape takes in every hex digit that follows,
  // such as the e of emu.
  const LineCase cases[] = {
      {"", {}},
      {"cat", {"cat"}},
      {"cat\n", {"cat"}},
      {"cat\r\n", {"cat"}},
      {"cat\r\ndog\r\n", {"cat", "dog"}},
      {"cat\ndog", {"cat", "dog"}},
      {"cat\r\ndog\nemu", {"cat", "dog", "emu"}},
      {"\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"cat\n\ndog\n", {"cat", "", "dog"}},
      {"cat\n\n", {"cat", ""}},
      // A lone carriage return is dropped, it does not end the line.
      {"cat\rdog\n", {"catdog"}},
      {"cat\r", {"cat"}},
      {"\r", {""}},
      {"a\r\r\nb", {"a", "b"}},
      {"\rcat\r\r", {"cat"}},
      // Ctrl-Z ends the text.
      {"cat\ndog\x1a"
       "emu\n",
       {"cat", "dog"}},
      {"cat\n\x1a", {"cat"}},
      {"\x1a"
       "cat\n",
       {}},
      {"ca\x1at", {"ca"}},
      // Other bytes, byte 0 included, stay in the line.
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"caf\xe9 \t1\n", {"caf\xe9 \t1"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(ReadAll(c.text), c.lines) << "text: " << ::testing::PrintToString(c.text);
  }
}

TEST(TextLineReaderTest, LongLinesAndManyLines) {
  std::string text;
  Lines expected;
  for (int i = 0; i < 1000; ++i) {
    // Lengths run from 0 to 96, and since 97 is not a multiple of 3, each length meets both line
    // endings.
    expected.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    text += expected.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  EXPECT_EQ(ReadAll(text), expected);
}

TEST(TextLineReaderTest, EmptyViewWithoutStorage) {
  // A default view holds no pointer at all (the sanitizer build checks that none is handed on).
  TextLineReader reader{std::string_view()};
  std::string line = "unchanged";
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "unchanged");
}

TEST(SplitCompressedLinesTest, FollowsTheCompressedLineRules) {
  // Only CR LF in that order is one break: "a\n\r" has two and gives "a" and "", and in "a\r\r\nb"
  // the first CR ends "a" while the CR LF ends an empty line.
  const LineCase cases[] = {
      {"", {}},
      {"\x80"
       "cat",
       {"\x80"
        "cat"}},
      {"\x80"
       "cat\r\n\x83s\r\n",
       {"\x80"
        "cat",
        "\x83s"}},
      {"\x80"
       "cat\n\x83s\n",
       {"\x80"
        "cat",
        "\x83s"}},
      {"\x80"
       "cat\r\x83s\r",
       {"\x80"
        "cat",
        "\x83s"}},
      {"\x80"
       "cat\r\n\x83s\n\x80"
       "dog\r\x81o",
       {"\x80"
        "cat",
        "\x83s",
        "\x80"
        "dog",
        "\x81o"}},
      {"a\n\r", {"a", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      // Empty lines inside are delivered; only one final break adds nothing.
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"\r\n", {""}},
      // Byte 0 ends the data.
      {std::string("a\r\nb\0c\r\n", 8), {"a", "b"}},
      {std::string("a\r\n\0b", 5), {"a"}},
      {std::string("\0a", 2), {}},
      // Ctrl-Z is an ordinary byte here.
      {"a\x1a"
       "b\n",
       {"a\x1a"
        "b"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(SplitAll(c.text), c.lines) << "data: " << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace tessellon::platform
