// Fuzzing harness: the splitter of the word lists that edits read (standard input, --from).
//
// Input: byte 0 is the size of the pieces the list is given in (plus one); the rest is the
// list.
//
// Checks: against a model that splits the whole list at once at blanks, tabs and line breaks
// and keeps each token that lowers (A to Z) to the letters a to z: the same words, sorted and
// each once; the same first refused tokens, in order, and the same count of them; whatever the
// pieces.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic_edit.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessellon::dictionary::EditWordSplitter;
  if (size == 0) return 0;
  const std::size_t piece = data[0] + 1U;
  const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::size_t kNamed = 3;

  std::set<std::string> words;
  std::vector<std::string> refused;
  std::size_t refused_count = 0;
  std::size_t longest = 0;
  constexpr std::string_view kBlanks(" \t\r\n\v\f");
  for (std::size_t at = 0; (at = list.find_first_not_of(kBlanks, at)) != std::string_view::npos;) {
    const std::size_t end = std::min(list.find_first_of(kBlanks, at), list.size());
    const std::string_view token = list.substr(at, end - at);
    longest = std::max(longest, token.size());
    std::string lowered;
    bool letters = true;
    for (const char c : token) {
      const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
      letters = letters && l >= 'a' && l <= 'z';
      lowered.push_back(l);
    }
    if (letters) {
      words.insert(lowered);
    } else {
      ++refused_count;
      if (refused.size() < kNamed) refused.emplace_back(token);
    }
    at = end;
  }
  FUZZ_CHECK(longest <= EditWordSplitter::kMaxWordBytes);

  EditWordSplitter splitter(kNamed);
  for (std::size_t at = 0; at < list.size(); at += piece) {
    FUZZ_CHECK(splitter.Feed(list.substr(at, piece)));
  }
  splitter.Finish();
  FUZZ_CHECK(!splitter.too_long());
  FUZZ_CHECK(std::vector<std::string>(words.begin(), words.end()) == splitter.words());
  FUZZ_CHECK(splitter.refused() == refused);
  FUZZ_CHECK(splitter.refused_count() == refused_count);
  return 0;
}
