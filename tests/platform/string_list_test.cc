/*
 * Checks a list that packs its strings into one run of bytes plus 32-bit end offsets, through
 * reads by index, byte counts and memory use. Lists are filled either by appending or by writing
 * straight into the room PrepareFill hands out, and both ways must read back the same. A random
 * run compares the list with a plain vector of strings.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <random>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace tessellon::platform {
namespace {

TEST(CompactStringListTest, KeepsStringsInAppendOrder) {
  CompactStringList list;
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Count(), 0u);
  // The literal is split because a hex escape takes every hex digit after it and would swallow the
  // "ca" of "cat".
  list.Add(
      "\x80"
      "cat");
  list.Add("");
  list.Add(std::string_view("\x83s\0x", 4));
  list.Add(
      "\x80"
      "cat");  // repeats are kept
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(list[0],
            "\x80"
            "cat");
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[2], std::string_view("\x83s\0x", 4));
  EXPECT_EQ(list[3],
            "\x80"
            "cat");
  // 4 + 0 + 4 + 4 bytes: the empty string adds none, and the NUL inside the third counts.
  EXPECT_EQ(list.DataBytes(), 12u);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.DataBytes(), 0u);
  list.Add("dog");
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0], "dog");
}

TEST(CompactStringListTest, MatchesAVectorOfStrings) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  CompactStringList list;
  std::vector<std::string> model;
  for (int i = 0; i < 5000; ++i) {
    // Lengths run from 0 to 8 and bytes over all 256 values, so empty strings and embedded NULs
    // turn up.
    std::string s(random() % 9, '\0');
    for (char& c : s) {
      c = static_cast<char>(random() % 256);
    }
    list.Add(s);
    model.push_back(s);
  }
  list.ShrinkToFit();
  ASSERT_EQ(list.Count(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(list[i], model[i]) << "index " << i;
  }
}

TEST(CompactStringListTest, MemoryIsBytesPlusFourPerStringAfterShrinking) {
  CompactStringList list;
  const std::size_t empty_bytes = list.MemoryBytes();
  EXPECT_LE(empty_bytes, 64u);
  list.Reserve(100000, 1000000);
  EXPECT_GE(list.MemoryBytes(), 1000000u + 4u * 100000u);
  for (int i = 0; i < 10000; ++i) {
    list.Add(
        "\x83"
        "ab");
  }
  EXPECT_GE(list.MemoryBytes(), 1000000u);
  list.ShrinkToFit();
  EXPECT_EQ(list.DataBytes(), 30000u);
  // One offset more than there are strings: 30000 + 4 * 10001 = 70004 bytes.
  EXPECT_EQ(list.MemoryBytes(), 30000u + 4u * 10001u);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(list[static_cast<std::size_t>(i)],
              "\x83"
              "ab");
  }
  list.Clear();
  // Clear must give the buffers back, not just reset the count.
  EXPECT_LE(list.MemoryBytes(), empty_bytes);
}

TEST(CompactStringListTest, FilledInPlaceFromSeveralWriters) {
  const std::vector<std::string> strings = {
      "\x80"
      "cat",
      "", "\x83s", std::string(300, 'q'), "x"};
  std::size_t bytes = 0;
  for (const std::string& s : strings) {
    bytes += s.size();
  }
  CompactStringList list;
  list.Reserve(1000, 100000);  // empty, with room to spare: the fill gives exactly the room
  list.Add("old");
  list.Clear();
  const CompactStringList::FillTarget target = list.PrepareFill(strings.size(), bytes);
  // Written back to front, as writers in parallel may.
  std::size_t end = bytes;
  for (std::size_t i = strings.size(); i-- > 0;) {
    // Each entry is the offset just past its string. With sizes 4, 0, 2, 300 and 1 the ends are 4,
    // 4, 6, 306 and 307; the empty string repeats the end before it.
    target.ends[i] = static_cast<std::uint32_t>(end);
    end -= strings[i].size();
    std::copy(strings[i].begin(), strings[i].end(), target.bytes + end);
  }
  ASSERT_EQ(list.Count(), strings.size());
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(list[i], strings[i]) << i;
  }
  EXPECT_EQ(list.DataBytes(), bytes);
  EXPECT_EQ(list.MemoryBytes(), bytes + 4 * (strings.size() + 1));
  list.Add("more");  // an ordinary list from here on
  EXPECT_EQ(list[strings.size()], "more");

  CompactStringList none;
  none.PrepareFill(0, 0);
  EXPECT_TRUE(none.Empty());
  CompactStringList huge;
  // 5 GiB is more than a 32-bit end offset can reach, so the call must throw and leave the list
  // empty.
  EXPECT_THROW(huge.PrepareFill(1, std::size_t{5} << 30), IoError);
  EXPECT_TRUE(huge.Empty());
}

}  // namespace
}  // namespace tessellon::platform
