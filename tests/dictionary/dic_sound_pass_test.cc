// The compressed reader's fast pass over sound files (chunks read in parallel) against the
// general reader: whatever the bytes, both give the same entries and the same report, and
// the letter index that the fast pass learns on its way is the one BuildLetterIndex makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/entry_coding.h"
#include "dictionary/letter_index.h"
#include "platform/string_list.h"
#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sorted distinct words over a few letters, so that they share long prefixes (more than 15
// letters now and then), with one-letter words and words that extend the word before.
std::vector<std::string> RandomWords(std::mt19937& rng, std::size_t count) {
  std::set<std::string> words;
  const std::string letters = "abcz";
  while (words.size() < count) {
    std::string w(1 + rng() % (rng() % 4 == 0 ? 24 : 6), 'a');
    for (char& c : w) {
      c = letters[rng() % letters.size()];
    }
    words.insert(w);
  }
  return {words.begin(), words.end()};
}

// The lines of a compressed file of `words`, each with random markers.
std::vector<std::string> CodedLines(std::mt19937& rng, const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  std::string prev;
  for (const std::string& w : words) {
    lines.push_back(EncodeEntry(prev, w, rng() % 5 == 0, rng() % 7 == 0, rng() % 3 == 0));
    prev = w;
  }
  return lines;
}

// The lines joined with line breaks of every kind; the last break perhaps left out.
std::string Joined(std::mt19937& rng, const std::vector<std::string>& lines) {
  static const char* const kBreaks[] = {"\r\n", "\r\n", "\n", "\r"};
  std::string data;
  for (const std::string& line : lines) {
    data += line + kBreaks[rng() % 4];
  }
  if (!data.empty() && rng() % 3 == 0) {
    data.erase(data.find_last_not_of("\r\n") + 1);
  }
  return data;
}

struct ReadResult {
  std::vector<std::string> entries;
  CompressedReadReport report;
  std::size_t memory = 0;
};

ReadResult Read(std::string_view data, const CompressedReadOptions& options) {
  platform::CompactStringList list;
  ReadResult result;
  result.report = ReadCompressedEntries(data, list, options);
  result.entries = Entries(list);
  result.memory = list.MemoryBytes();
  return result;
}

CompressedReadOptions GeneralOnly() {
  CompressedReadOptions options;
  options.sound_pass = false;
  return options;
}

CompressedReadOptions SmallChunks(std::size_t chunk_bytes, bool worker_threads) {
  CompressedReadOptions options;
  options.parallel_bytes = 0;
  options.chunk_bytes = chunk_bytes;
  options.worker_threads = worker_threads;
  return options;
}

// The letter index that BuildLetterIndex makes of `entries`.
LetterIndex BuiltIndex(const std::vector<std::string>& entries) {
  TDic dic;
  dic.EntryList = ListOf(entries);
  dic.BuildLetterIndex();
  LetterIndex index;
  index.start = dic.LetterStart;
  index.longest = static_cast<std::size_t>(dic.MaxWordLength);
  return index;
}

// Reads `data` with the fast pass on and with the general reader alone and asserts the same
// result. Returns whether the fast pass took the file.
bool ExpectSameAsGeneral(std::string_view data, const CompressedReadOptions& options) {
  const ReadResult general = Read(data, GeneralOnly());
  const ReadResult fast = Read(data, options);
  EXPECT_EQ(fast.entries, general.entries);
  EXPECT_EQ(fast.report.skipped, general.report.skipped);
  EXPECT_EQ(fast.report.recoded, general.report.recoded);
  EXPECT_FALSE(general.report.letter_index.has_value());
  if (fast.report.letter_index) {
    EXPECT_FALSE(fast.report.Damaged());
    const LetterIndex built = BuiltIndex(fast.entries);
    EXPECT_EQ(fast.report.letter_index->start, built.start);
    EXPECT_EQ(fast.report.letter_index->longest, built.longest);
  }
  return fast.report.letter_index.has_value();
}

TEST(SoundPassTest, SoundFilesInChunksMatchTheGeneralReader) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 200; ++round) {
    const std::vector<std::string> lines = CodedLines(rng, RandomWords(rng, 1 + rng() % 60));
    const std::string data = Joined(rng, lines);
    for (const std::size_t chunk : {1, 2, 5, 16, 64, 1 << 20}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", chunks of " + std::to_string(chunk));
      ASSERT_TRUE(ExpectSameAsGeneral(data, SmallChunks(chunk, round % 2 == 0)));
      // A sound file is kept byte for byte.
      ASSERT_EQ(Read(data, SmallChunks(chunk, true)).entries, lines);
    }
  }
}

// Entries are copied 16 bytes at a time, testing for room only near a chunk's end: long
// entries (up to 80 letters) and short ones, in chunks of sizes around that bound, are kept
// byte for byte, and a cut entry or a stray byte anywhere still sends the file to the general
// reader.
TEST(SoundPassTest, LongAndShortEntriesAroundTheEndOfAChunk) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 60; ++round) {
    std::set<std::string> words;
    while (words.size() < 40) {
      std::string w(1 + rng() % (rng() % 3 == 0 ? 80 : 5), 'a');
      for (char& c : w) c = "abyz"[rng() % 4];
      words.insert(w);
    }
    const std::vector<std::string> lines = CodedLines(rng, {words.begin(), words.end()});
    const std::string data = Joined(rng, lines);
    for (const std::size_t chunk : {95, 96, 97, 128, 160, 1 << 20}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", chunks of " + std::to_string(chunk));
      ASSERT_TRUE(ExpectSameAsGeneral(data, SmallChunks(chunk, round % 2 == 0)));
      ASSERT_EQ(Read(data, SmallChunks(chunk, true)).entries, lines);
      // A stray byte 0 (never part of a sound file) at a random place.
      std::string damaged = data;
      damaged[rng() % damaged.size()] = '\0';
      EXPECT_FALSE(ExpectSameAsGeneral(damaged, SmallChunks(chunk, round % 2 == 0)));
    }
  }
}

// Damage of every kind at every place, with chunks so small that much of it falls on a
// chunk boundary or into the first entries of a chunk, whose checks wait for the chunk before.
TEST(SoundPassTest, DamagedFilesFallBackToTheGeneralReader) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines = CodedLines(rng, RandomWords(rng, 2 + rng() % 30));
    const std::size_t at = rng() % lines.size();
    const std::size_t other = rng() % lines.size();
    switch (rng() % 9) {
      case 0:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "");  // a blank line
        break;
      case 1:
        std::swap(lines[at], lines[other]);  // out of order
        break;
      case 2:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[other]);  // repeat
        break;
      case 3:
        lines[at][rng() % lines[at].size()] ^= static_cast<char>(1 << (rng() % 8));
        break;
      case 4:
        lines[at] = lines[at].substr(0, 1);  // a flag byte alone
        break;
      case 5:
        lines[at][0] = static_cast<char>(lines[at][0] & 0x7F);  // sound, bit 7 clear
        break;
      case 6:
        lines[at][0] = static_cast<char>((lines[at][0] & 0xF0) | 15);  // too long a count
        break;
      case 7:
        lines[at] += '\0';
        break;
      default:
        lines[at].insert(1 + rng() % lines[at].size(), 1, 'A');
        break;
    }
    const std::string data = Joined(rng, lines);
    for (const std::size_t chunk : {1, 3, 8, 1 << 20}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", chunks of " + std::to_string(chunk));
      ExpectSameAsGeneral(data, SmallChunks(chunk, round % 2 == 0));
    }
  }
}

// Cases whose fault only shows when the chunks are joined: the word before a chunk settles
// them. Each file is cut into chunks of about 8 bytes.
TEST(SoundPassTest, FaultsThatTheJoinFinds) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool damaged;  // for the general reader
  };
  const Case cases[] = {
      {"out of order across chunks",
       {E(0x80, "cat"), E(0x83, "s"), E(0x80, "dog"), E(0x80, "bee"), E(0x82, "ef")},
       true},
      {"a repeat across chunks", {E(0x80, "abcdefg"), E(0x87, "h"), E(0x80, "abcdefgh")}, true},
      {"lower after a fall of the count",
       {E(0x80, "ab"), E(0x80, "cdefgh"), E(0x85, "z"), E(0x82, "a"), E(0x81, "a")},
       true},
      {"first entry with a count", {E(0x83, "abcdefgh"), E(0x80, "z")}, true},
      // Kept byte for byte, with the letters there are: the fast pass leaves it to the
      // general reader.
      {"count above the length of the word before the chunk",
       {E(0x80, "ab"), E(0x80, "cd"), E(0x80, "ef"), E(0x85, "g")},
       false},
  };
  for (const Case& t : cases) {
    const std::string data = CompressedBytes(t.lines);
    EXPECT_FALSE(ExpectSameAsGeneral(data, SmallChunks(8, true))) << t.name;
    EXPECT_EQ(Read(data, GeneralOnly()).report.Damaged(), t.damaged) << t.name;
  }
  // The same words in order are taken at once.
  const std::string sound = CompressedBytes(
      {E(0x80, "ab"), E(0x80, "cdefgh"), E(0x85, "z"), E(0x82, "g"), E(0x81, "z"), E(0x80, "e")});
  EXPECT_TRUE(ExpectSameAsGeneral(sound, SmallChunks(8, true)));
}

// A file large enough for the parallel pass with the loader's own settings.
class LargeFileTest : public DicTest {
 protected:
  void SetUp() override {
    DicTest::SetUp();
    std::mt19937 rng(5);
    std::set<std::string> words;
    while (words.size() < 60000) {
      std::string w(2 + rng() % 12, 'a');
      for (char& c : w) {
        c = static_cast<char>('a' + rng() % 26);
      }
      words.insert(w);
    }
    lines_ = CodedLines(rng, {words.begin(), words.end()});
    data_ = CompressedBytes(lines_);
    ASSERT_GT(data_.size(), CompressedReadOptions().parallel_bytes);
  }

  std::vector<std::string> lines_;
  std::string data_;
};

TEST_F(LargeFileTest, SoundFileIsReadInParallelAsTheGeneralReaderReadsIt) {
  ASSERT_TRUE(ExpectSameAsGeneral(data_, CompressedReadOptions()));
  const ReadResult fast = Read(data_, CompressedReadOptions());
  EXPECT_EQ(fast.entries, lines_);
  // Exactly the room it needs: the bytes and 4 bytes per entry and one.
  EXPECT_EQ(fast.memory, data_.size() - 2 * lines_.size() + 4 * (lines_.size() + 1));

  auto dic = LoadFrom("big.dic", data_);
  EXPECT_EQ(CompressedFileBytes(dic->EntryList), data_);
  const LetterIndex built = BuiltIndex(lines_);
  EXPECT_EQ(dic->LetterStart, built.start);
  EXPECT_EQ(dic->MaxWordLength, static_cast<std::int32_t>(built.longest));
  EXPECT_FALSE(dic->IndexStale);
  EXPECT_THAT(toolkit_.messages, IsEmpty());
}

TEST_F(LargeFileTest, DamageInALateChunkGivesTheGeneralReadersResult) {
  struct Case {
    const char* name;
    std::size_t at;  // where in the data
    std::string replace;
  };
  const std::size_t late = data_.size() - data_.size() / 20;
  const std::size_t line_start = data_.find("\r\n", late) + 2;
  const std::size_t chunk = CompressedReadOptions().chunk_bytes;
  const std::size_t boundary = data_.find("\r\n", data_.size() / (data_.size() / chunk) * 7) + 2;
  const Case cases[] = {
      {"a blank line late", line_start, "\r\n"},
      {"a capital late", line_start + 1, "Q"},
      {"a repeat at a chunk boundary", boundary,
       std::string(lines_[0]) + "\r\n"},  // "aa..." again, far out of order
      {"a flag byte alone at a chunk boundary", boundary, "\x80\r\n"},
  };
  for (const Case& t : cases) {
    toolkit_.messages.clear();
    std::string damaged = data_;
    damaged.insert(t.at, t.replace);
    const ReadResult general = Read(damaged, GeneralOnly());
    ASSERT_TRUE(general.report.Damaged()) << t.name;
    EXPECT_FALSE(ExpectSameAsGeneral(damaged, CompressedReadOptions())) << t.name;
    auto dic = LoadFrom("big.dic", damaged);
    EXPECT_EQ(Entries(dic->EntryList), general.entries) << t.name;
    EXPECT_THAT(toolkit_.messages, ElementsAre(DamageMessage(Path("big.dic"), general.report)))
        << t.name;
    const LetterIndex built = BuiltIndex(general.entries);
    EXPECT_EQ(dic->LetterStart, built.start) << t.name;
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
