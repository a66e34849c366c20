// Fuzzing harness: the square search on a small dictionary built from arbitrary bytes.
//
// Input: byte 0 gives the size n of the square (1..6), byte 1 the number of letters in play
// (1..26, from 'a' on), byte 2 the square after which Stop is clicked (below 64: never);
// then n bytes make the first word (capitals of the letters in play, now and then a digit, a
// hyphen, a small letter or a Latin-1 capital), and the rest makes the dictionary: records of
// a head byte (length 1..7, and with bit 7 the marker bits 0x70) and that many letters (now
// and then a byte that is no small letter, never first). At most 200 words; repeats stay.
//
// The run goes through SquareSearch::SearchBtnClick twice, with the row-by-row engine and the
// fast one, on hosts that record every call. Checks: both reports and the calls other than
// the yields are identical; the count lines are those of candidate lists made here from the
// words (n letters, first letter without regard to case, MarkA and MarkB words left out,
// capitals, repeats once); the squares are exactly those a plain backtracking over those
// lists finds, with the Stop rule (after a stop no row is begun, the rows in progress run
// out); the report has the fixed lines in their places. Without Stop, the command-line
// tool's search of the same first word (on 1 to 3 threads as byte 0 says, in the output form
// byte 2 gives: report, squares or count) gives the same squares.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "fuzz/fuzz_check.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "search/bulk_search.h"
#include "search/candidate_list.h"
#include "search/search_host.h"
#include "search/square_search.h"
#include "tests/support/recording_host.h"

namespace tessellon::search {
namespace {

constexpr std::size_t kMaxWords = 200;

struct DicWord {
  std::string text;
  unsigned char marks = 0;
};

// A host that records every call but the yields (the two engines yield at different
// steps), and clicks Stop at the first yield after `stop_after` squares (0: never).
struct Host : tessellon::testing::RecordingHost {
  Host(SquareSearch& search, std::string word, int stop_after) : RecordingHost(std::move(word)) {
    record_yields = false;
    on_yield = [this, &search, stop_after] {
      for (; counted_ < lines.size(); ++counted_) {
        squares_ += !lines[counted_].empty() && lines[counted_][0] == '#';
      }
      if (stop_after > 0 && squares_ >= stop_after) search.StopPanelClick();
    };
  }

 private:
  std::size_t counted_ = 0;
  int squares_ = 0;
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct FoldedLess {
  bool operator()(const std::string& x, const std::string& y) const {
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto a = static_cast<unsigned char>(platform::LowerAscii(x[i]));
      const auto b = static_cast<unsigned char>(platform::LowerAscii(y[i]));
      if (a != b) {
        return a < b;
      }
    }
    return x.size() < y.size();
  }
};

// The candidate list of a row whose first letter is `letter`, made from the words.
std::vector<std::string> ModelList(const std::vector<DicWord>& words, char letter, std::size_t n) {
  const bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  std::set<std::string, FoldedLess> list;
  for (const DicWord& w : words) {
    if (is_letter && w.text.size() == n && w.text[0] == platform::LowerAscii(letter) &&
        (w.marks & (dictionary::kMarkABit | dictionary::kMarkBBit)) == 0) {
      std::string upper = w.text;
      std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
      list.insert(upper);
    }
  }
  return {list.begin(), list.end()};
}

// Plain backtracking with the Stop rule, writing the squares as the report does.
struct ModelSearch {
  const std::vector<std::vector<std::string>>* lists;  // [k - 2] for row k
  std::vector<std::string> rows;                       // [1..n]
  std::size_t n = 0;
  int stop_after = 0;
  int squares = 0;
  bool stopped = false;
  std::vector<std::string> out;
  std::string square_lines;  // one line per square: the rows joined by blanks
  // Candidates the search may place (the row-by-row engine places as many): an input that
  // needs more is passed over, so that every input takes milliseconds.
  long budget = 20000;

  void Square() {
    std::string line;
    for (std::size_t r = 1; r <= n; ++r) {
      line += rows[r] + (r < n ? " " : "\n");
    }
    square_lines += line;
    out.emplace_back("");
    ++squares;
    out.push_back(std::string(1, '#').append(std::to_string(squares)));
    for (std::size_t r = 1; r <= n; ++r) {
      out.push_back(rows[r]);
    }
    if (stop_after > 0 && squares >= stop_after) {
      stopped = true;
    }
  }
  void Row(std::size_t k) {
    if (stopped) {
      return;
    }
    for (const std::string& candidate : (*lists)[k - 2]) {
      if (--budget < 0) {
        return;  // too much work for one input: the run is not checked
      }
      rows[k] = candidate;
      bool fits = true;
      for (std::size_t r = 1; r < k && fits; ++r) {
        fits = rows[r][k - 1] == candidate[r - 1];
      }
      if (!fits) {
        continue;
      }
      if (k == n) {
        Square();
      } else {
        Row(k + 1);
      }
    }
  }
};

// The command-line tool's search of one first word (threads 1..3, one of its three output
// forms), and what it wrote; false when it declined the words (the tool then runs the
// row-by-row search).
bool ToolSearch(dictionary::TDic& dic, const std::string& word, OutputFormat format, int threads,
                std::string& text) {
  tessellon::testing::TextSink out;
  BulkContext context;
  context.dic = &dic;
  BulkOptions options;
  options.format = format;
  options.threads = threads;
  const bool taken = BulkSearchWord(context, word, options, out).taken;
  text = out.text;
  if (!taken) FUZZ_CHECK(text.empty());
  return taken;
}

char FirstWordChar(unsigned char byte, int letters) {
  if (byte < 0xF0) {
    return static_cast<char>('A' + byte % letters);
  }
  static constexpr char kOdd[] = {'-', '3', 'e', '\xC9'};
  return kOdd[byte % 4];
}

char DicChar(unsigned char byte, int letters, bool first) {
  if (byte < 0xF8 || first) {
    return static_cast<char>('a' + byte % letters);
  }
  static constexpr char kOdd[] = {'-', 'E', '\xE9', '0'};
  return kOdd[byte % 4];
}

}  // namespace
}  // namespace tessellon::search

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::search;
  using tessellon::dictionary::TDic;
  if (size < 3) {
    return 0;
  }
  static const bool folder_set = [] {
    tessellon::platform::SetProgramFolderForTesting(tessellon::fuzz::ScratchFolder());
    return true;
  }();
  static_cast<void>(folder_set);

  const std::size_t n = 1 + data[0] % 6;
  const int letters = 1 + data[1] % 26;
  const int stop_after = data[2] < 64 ? 0 : data[2] - 63;
  std::size_t at = 3;
  std::string first_word;
  while (first_word.size() < n && at < size) {
    first_word += FirstWordChar(data[at++], letters);
  }
  if (first_word.size() < n) {
    return 0;
  }
  std::vector<DicWord> words;
  while (at < size && words.size() < kMaxWords) {
    const unsigned char head = data[at++];
    DicWord w;
    w.marks = (head & 0x80) != 0 ? head & 0x70 : 0;
    const std::size_t length = 1 + head % 7;
    while (w.text.size() < length && at < size) {
      w.text += DicChar(data[at++], letters, w.text.empty());
    }
    if (w.text.size() == length) {
      words.push_back(w);
    }
  }
  std::stable_sort(words.begin(), words.end(),
                   [](const DicWord& x, const DicWord& y) { return x.text < y.text; });

  // The report by the model.
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> expected = {"Check for word squares starting with " + first_word};
  for (std::size_t k = 2; k <= n; ++k) {
    lists.push_back(ModelList(words, first_word[k - 1], n));
    expected.push_back("Check " + std::to_string(lists.back().size()) + " words starting with " +
                       std::string(1, first_word[k - 1]));
  }
  expected.emplace_back("");
  ModelSearch model;
  model.lists = &lists;
  model.rows.assign(n + 1, std::string());
  model.rows[1] = first_word;
  model.n = n;
  model.stop_after = stop_after;
  if (n == 1) {
    model.Square();
  } else {
    model.Row(2);
  }
  expected.insert(expected.end(), model.out.begin(), model.out.end());
  if (model.budget < 0) {
    return 0;
  }
  if (model.squares == 0) {
    expected.emplace_back("No solutions found");
  }
  expected.emplace_back("");
  expected.emplace_back("Run time (HH:MM:SS) 00:00:00");
  TDic dic;
  std::string previous;
  for (const DicWord& w : words) {
    dic.EntryList.Add(tessellon::dictionary::EncodeEntry(
        previous, w.text, (w.marks & 0x40) != 0, (w.marks & 0x20) != 0, (w.marks & 0x10) != 0));
    previous = w.text;
  }
  dic.BuildLetterIndex();
  TDic* const saved_primary = tessellon::dictionary::PrimaryDic;
  tessellon::dictionary::PrimaryDic = &dic;

  SquareSearch reference;
  reference.engine = Engine::kReference;
  Host reference_host(reference, first_word, stop_after);
  reference.SearchBtnClick(reference_host);
  SquareSearch fast;
  fast.engine = Engine::kFast;
  Host fast_host(fast, first_word, stop_after);
  fast.SearchBtnClick(fast_host);
  tessellon::dictionary::PrimaryDic = saved_primary;

  FUZZ_CHECK(reference_host.events == fast_host.events);
  FUZZ_CHECK(!reference.Running() && !fast.Running());

  if (reference_host.lines != expected) {
    std::string detail;
    for (std::size_t i = 0; i < std::max(expected.size(), reference_host.lines.size()); ++i) {
      const std::string got = i < reference_host.lines.size() ? reference_host.lines[i] : "-";
      const std::string want = i < expected.size() ? expected[i] : "-";
      if (got != want) {
        detail = "line " + std::to_string(i + 1) + ": " + tessellon::fuzz::Quoted(got) +
                 " != model " + tessellon::fuzz::Quoted(want);
        break;
      }
    }
    tessellon::fuzz::Fail(__FILE__, __LINE__, "report == model", detail);
  }
  FUZZ_CHECK(reference.SolutionCount == model.squares);
  FUZZ_CHECK(fast.SolutionCount == model.squares);

  // The tool's search (which has no Stop here) gives the same squares.
  if (stop_after == 0) {
    const int threads = 1 + data[0] / 6 % 3;
    const auto format = static_cast<OutputFormat>(data[2] % 3);
    std::string text;
    if (ToolSearch(dic, first_word, format, threads, text)) {
      std::string want;
      if (format == OutputFormat::kReport) {
        for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
          want += expected[i] + "\n";
        }
        FUZZ_CHECK(text.size() > want.size());
        FUZZ_CHECK_SAME(std::string_view(text).substr(0, want.size()), want);
        const std::string_view last = std::string_view(text).substr(want.size());
        FUZZ_CHECK(last.rfind("Run time (HH:MM:SS) ", 0) == 0 && last.back() == '\n' &&
                   last.find('\n') + 1 == last.size());
      } else if (format == OutputFormat::kSquares) {
        FUZZ_CHECK_SAME(text, model.square_lines);
      } else {
        FUZZ_CHECK_SAME(text, first_word + "\t" + std::to_string(model.squares) + "\n");
      }
    } else {
      FUZZ_CHECK(text.empty());
    }
  }
  return 0;
}
