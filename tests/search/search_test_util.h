#ifndef TESSELLON_TESTS_SEARCH_SEARCH_TEST_UTIL_H_
#define TESSELLON_TESTS_SEARCH_SEARCH_TEST_UTIL_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dictionary/dic.h"
#include "search/search_host.h"
#include "search/square_search.h"
#include "tests/support/recording_host.h"

namespace tessellon::search::testing {

// One dictionary word and the marker bits of its entry (0x40 MarkA, 0x20 MarkB, 0x10 MarkC).
struct DicWord {
  std::string word;
  unsigned char marks = 0;
};

// A dictionary of words given in dictionary order (repeats allowed), built by the
// dictionary's EntryListBuilder; it is PrimaryDic while the object lives.
class TestDictionary {
 public:
  explicit TestDictionary(const std::vector<DicWord>& words);
  ~TestDictionary();
  TestDictionary(const TestDictionary&) = delete;
  TestDictionary& operator=(const TestDictionary&) = delete;

  dictionary::TDic& dic() { return *dic_; }

 private:
  std::unique_ptr<dictionary::TDic> dic_;
  dictionary::TDic* previous_;
};

// The entries of `words`, in order, each coded against the word before it.
std::vector<std::string> CodedEntries(const std::vector<DicWord>& words);

// Plain words, no marks.
std::vector<DicWord> Words(const std::vector<std::string>& words);

// The recording host of the support library.
using tessellon::testing::RecordingHost;

// The report lines of a run, from the heading to the empty line before the run time; the
// run time line itself is checked to begin with "Run time (HH:MM:SS) " and dropped.
std::vector<std::string> ReportWithoutRunTime(const std::vector<std::string>& lines);

// A visitor of the fast engine's walk that keeps each grid (`bytes` of Grid()) and each
// prefix it is handed.
struct SquareCollector {
  static constexpr bool kCountOnly = false;
  bool Square(const char* grid) {
    found.emplace_back(grid, bytes);
    return false;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t* codes, int count) { prefixes.emplace_back(codes, codes + count); }
  bool Poll() { return false; }

  std::size_t bytes = 0;
  std::vector<std::string> found;
  std::vector<std::vector<std::uint8_t>> prefixes;
};

// The grids of an engine's search from each prefix of `count` levels that another engine
// lists, one after the other in a third (each set up by reset(engine)); the whole search's
// grids when the prefixes are right.
template <class Engine, class Reset>
std::vector<std::string> GridsFromPrefixes(int count, Reset reset) {
  Engine lister;
  reset(lister);
  SquareCollector prefixes;
  lister.EnumeratePrefixLevels(count, prefixes);
  Engine worker;
  reset(worker);
  SquareCollector pieces;
  pieces.bytes = worker.GridBytes();
  for (const std::vector<std::uint8_t>& prefix : prefixes.prefixes) {
    EXPECT_EQ(prefix.size(), static_cast<std::size_t>(count));
    if (prefix.size() != static_cast<std::size_t>(count)) break;
    worker.SearchFrom(prefix.data(), count, pieces);
  }
  return pieces.found;
}

// A visitor of the fast engine's walk that counts the squares (kCountOnly: the walk hands
// them over in numbers).
struct SquareCounter {
  static constexpr bool kCountOnly = true;
  bool Square(const char*) { return false; }
  void Count(int squares) { total += squares; }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
  long total = 0;
};

}  // namespace tessellon::search::testing

#endif  // TESSELLON_TESTS_SEARCH_SEARCH_TEST_UTIL_H_
