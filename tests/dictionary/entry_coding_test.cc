/*
 * Checks the byte format of dictionary entries in both directions, then the scanner that takes
 * words out of plain text. An entry holds a flag byte and the letters that follow the prefix
 * shared with the previous word, so decoding needs that same previous word. The low four bits
 * count the shared letters, and 0x40, 0x20 and 0x10 carry a, b and c: "bead" to "beer" with a set
 * gives 0x80 + 0x40 + 2 = 0xC2, then "er".
 */
#include "dictionary/entry_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary {
namespace {

using testing::E;

struct EncodeCase {
  const char* prev;
  const char* word;
  bool a, b, c;
  // Owns its bytes, because E returns a temporary string that a pointer would outlive.
  std::string entry;
};

TEST(EncodeEntryTest, Table) {
  const std::string w20a = "abcdefghijklmnopqrst";
  const std::string w20b = "abcdefghijklmnopqrxy";  // shares 18 letters
  const EncodeCase cases[] = {
      {"", "cat", false, false, false, E(0x80, "cat")},
      {"cat", "cats", false, false, false, E(0x83, "s")},
      {"cats", "dog", false, false, false, E(0x80, "dog")},
      {"bead", "beer", true, false, false, E(0xC2, "er")},
      {"cat", "dog", true, true, true, E(0xF0, "dog")},
      {"", "", false, false, false, E(0x80, "")},
      {"cat", "cat", false, false, false, E(0x83, "")},   // identical: flag alone
      {"cats", "cat", false, false, false, E(0x83, "")},  // prev begins with the word
      {"abcdefghijklmnop", "abcdefghijklmnop", false, false, false, E(0x8F, "p")},  // 16 letters
      {"Cat", "cat", false, false, false, E(0x80, "cat")},  // bytes compare exactly
  };
  for (const EncodeCase& t : cases) {
    EXPECT_EQ(EncodeEntry(t.prev, t.word, t.a, t.b, t.c), t.entry) << t.prev << " -> " << t.word;
  }
  // The shared count stops at 15, the most four bits can hold, so the suffix starts at offset 15
  // and repeats "pqr" although both words have it.
  EXPECT_EQ(EncodeEntry(w20a, w20b, false, false, false), E(0x8F, "pqrxy"));
}

TEST(DecodeEntryTest, Table) {
  struct Case {
    const char* prev;
    std::string entry;
    const char* word;
    bool a, b, c;
  };
  const Case cases[] = {
      {"", E(0x80, "cat"), "cat", false, false, false},
      {"cat", E(0x83, "s"), "cats", false, false, false},
      {"cats", E(0x80, "dog"), "dog", false, false, false},
      {"abc", E(0x85, "xy"), "abcxy", false, false, false},  // count above the length of prev
      {"bead", E(0xC2, "er"), "beer", true, false, false},
      {"x", E(0xF0, "dog"), "dog", true, true, true},
      {"x", E(0x70, "dog"), "dog", true, true, true},  // bit 7 is not examined
      {"ab", E(0xA1, "q"), "aq", false, true, false},
      {"ab", E(0x91, "q"), "aq", false, false, true},
      {"abcdefghijklmnopqrst", E(0x8F, "pqrxy"), "abcdefghijklmnopqrxy", false, false, false},
      {"cat", "", "", false, false, false},  // no flag byte
  };
  for (const Case& t : cases) {
    // Each flag starts as the opposite of the expected value, so a decode that leaves one unset
    // fails, even where false is expected.
    bool a = !t.a;
    bool b = !t.b;
    bool c = !t.c;
    std::string word = "junk";
    DecodeEntry(t.prev, t.entry, a, b, c, word);
    EXPECT_EQ(word, t.word) << t.prev;
    EXPECT_EQ(a, t.a) << t.word;
    EXPECT_EQ(b, t.b) << t.word;
    EXPECT_EQ(c, t.c) << t.word;
  }
}

TEST(EntryCodingTest, LongSharedPrefixRoundTrips) {
  // The words share 24 letters; the entry counts 15 and stores the other nine again before "zz".
  const std::string first = "abcdefghijklmnopqrstuvwxyz";
  const std::string second = "abcdefghijklmnopqrstuvwxzz";
  const std::string entry = EncodeEntry(first, second, false, false, false);
  EXPECT_EQ(static_cast<unsigned char>(entry[0]), 0x8F);
  EXPECT_EQ(entry.substr(1), second.substr(15));
  bool a, b, c;
  std::string word;
  DecodeEntry(first, entry, a, b, c, word);
  EXPECT_EQ(word, second);
}

// Positions count from 1. A found word moves the position past the one separator that ends it,
// with the line's end counting as one: "dog" fills 6 to 8 of "cat, dog", so the next is 10. When
// no word is left, the position becomes 0.
TEST(NextTextWordTest, Table) {
  struct Case {
    const char* line;
    std::int32_t pos;
    const char* word;
    std::int32_t next;
  };
  const Case cases[] = {
      {"cat, dog", 1, "cat", 5},
      {"cat, dog", 5, "dog", 10},
      {"cat, dog", 10, "", 0},
      {"cat, dog", 11, "", 0},  // beyond the end
      {"cat, dog", 2, "at", 5},
      {"cat,", 1, "cat", 5},
      {"cat,", 5, "", 0},
      {"123 45  ", 1, "", 0},
      {"", 1, "", 1},     // empty line: position unchanged
      {"cat", 0, "", 0},  // position 0: unchanged
      {"hello-world", 1, "hello", 7},
      {"hello-world", 7, "world", 13},
      {"a", 1, "a", 3},
      {"cat a", 5, "a", 7},
      {"don't", 1, "don", 5},
      {"don't", 5, "t", 7},
      {"caf\xC3\xA9s", 1, "caf", 5},  // bytes of 128 and above separate words
      {"caf\xC3\xA9s", 5, "s", 8},
      {"CAT dog", 1, "dog", 9},  // only lowercase letters count
  };
  for (const Case& t : cases) {
    std::int32_t pos = t.pos;
    // Filled beforehand to show that the word is cleared when none is found.
    std::string word = "junk";
    NextTextWord(t.line, pos, word);
    EXPECT_EQ(word, t.word) << '"' << t.line << "\" from " << t.pos;
    EXPECT_EQ(pos, t.next) << '"' << t.line << "\" from " << t.pos;
  }
}

}  // namespace
}  // namespace tessellon::dictionary
