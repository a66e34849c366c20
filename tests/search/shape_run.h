#ifndef TESSELLON_TESTS_SEARCH_SHAPE_RUN_H_
#define TESSELLON_TESTS_SEARCH_SHAPE_RUN_H_

// The tool's shape searches run in a test: a dictionary made of the brute force's words, a
// run's text, and a comparison of outputs that names the first difference.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "search/shape_search.h"
#include "tests/search/grid_brute_force.h"
#include "tests/search/search_test_util.h"
#include "tests/support/recording_host.h"

namespace tessellon::search::grid_testing {

struct ShapeRun {
  std::string text;
  BulkResult result;
};

// Runs the request, which must be taken and run to its end.
inline ShapeRun RunShape(dictionary::TDic& dic, const ShapeRequest& request,
                         const BulkOptions& options) {
  tessellon::testing::TextSink out;
  const BulkContext context{&dic, nullptr};
  ShapeRun run;
  run.result = ShapeSearch(context, request, options, out);
  run.text = out.text;
  EXPECT_TRUE(run.result.taken);
  EXPECT_TRUE(run.result.complete);
  return run;
}

// The dictionary of `words` (capitals) in small letters, in order, and the words as the
// brute force takes them.
struct ShapeDictionary {
  explicit ShapeDictionary(const std::vector<std::string>& list) : words(list) {
    std::vector<std::string> lower = words.sorted;
    for (std::string& word : lower) {
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    dic = std::make_unique<testing::TestDictionary>(testing::Words(lower));
  }
  dictionary::TDic& Dic() const { return dic->dic(); }

  Words words;
  std::unique_ptr<testing::TestDictionary> dic;
};

// Where two outputs first differ: the line of each there, for a failure's message.
inline std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const std::size_t start = got.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  auto line = [&](const std::string& text) {
    return text.substr(from, text.find('\n', from) - from);
  };
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
         " / " + std::to_string(expected.size()) + ": \"" + line(got) + "\" against \"" +
         line(expected) + "\"";
}

// The same text, or a failure naming the first difference.
inline ::testing::AssertionResult SameOutput(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << FirstDifference(got, expected);
}

}  // namespace tessellon::search::grid_testing

#endif  // TESSELLON_TESTS_SEARCH_SHAPE_RUN_H_
