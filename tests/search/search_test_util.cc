/*
 * Turns word lists into coded entries or a live dictionary through one shared builder helper, and
 * swaps that dictionary in and out of a global pointer, so fixtures that overlap must be destroyed
 * in reverse order of construction.
 */
#include "tests/search/search_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dictionary/entry_list_builder.h"
#include "platform/string_list.h"

namespace tessellon::search::testing {

namespace {

// A builder holding `words`; repeats are kept, as a file made elsewhere may hold them. A word
// the builder refuses fails the test.
dictionary::EntryListBuilder Filled(const std::vector<DicWord>& words) {
  dictionary::EntryListBuilder builder(dictionary::EntryListBuilder::Repeats::kKept);
  for (const DicWord& w : words) {
    // A refused word is reported but does not stop the loop, so later words are still added.
    EXPECT_TRUE(builder.Add(w.word, w.marks)) << "not after the word before it: " << w.word;
  }
  return builder;
}

}  // namespace

std::vector<std::string> CodedEntries(const std::vector<DicWord>& words) {
  const platform::CompactStringList list = Filled(words).Finish();
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < list.Count(); ++i) entries.emplace_back(list[i]);
  return entries;
}

TestDictionary::TestDictionary(const std::vector<DicWord>& words)
    : dic_(std::make_unique<dictionary::TDic>()), previous_(dictionary::PrimaryDic) {
  Filled(words).FinishInto(*dic_);
  dictionary::PrimaryDic = dic_.get();
}

// Runs before dic_ is freed, so the global never points at a destroyed dictionary.
TestDictionary::~TestDictionary() { dictionary::PrimaryDic = previous_; }

std::vector<DicWord> Words(const std::vector<std::string>& words) {
  std::vector<DicWord> result;
  for (const std::string& w : words) result.push_back({w, 0});
  return result;
}

std::vector<std::string> ReportWithoutRunTime(const std::vector<std::string>& lines) {
  if (lines.empty()) {
    ADD_FAILURE() << "empty report";
    return {};
  }
  // Searching backwards from position 0 can match only at the start, giving 0 or npos. The last
  // line is dropped even when this check fails.
  EXPECT_EQ(lines.back().rfind("Run time (HH:MM:SS) ", 0), 0u) << lines.back();
  return std::vector<std::string>(lines.begin(), lines.end() - 1);
}

}  // namespace tessellon::search::testing
