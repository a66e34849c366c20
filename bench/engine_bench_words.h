#ifndef TESSELLON_BENCH_ENGINE_BENCH_WORDS_H_
#define TESSELLON_BENCH_ENGINE_BENCH_WORDS_H_

// What the engine's benchmark (double_bench) takes from its command line and builds: the
// common part of its command lines, the words of one length as the engine takes them, the
// range of first words, the trees of the words by first letter, a counting visitor and a
// clock in seconds.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dic.h"
#include "search/fast_search.h"

namespace tessellon::bench {

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts what the engine finds.
struct Counter {
  static constexpr bool kCountOnly = true;
  bool Square(const char*) { return false; }
  bool Grid(const char*) { return false; }
  void Count(int squares) { total += static_cast<std::uint64_t>(squares); }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
  std::uint64_t total = 0;
};

// The options every engine benchmark takes: --dic FILE, --size N (2 to 255), --from WORD and
// --to WORD (capitals).
struct WordRun {
  std::string dic_file;
  int size = 0;
  std::string from;
  std::string to;
};

// An option of one benchmark's own: its name ("--threads"), whether a value follows it, and
// what it does with that value (nullptr for an option without one).
struct BenchOption {
  std::string_view name;
  bool takes_value;
  std::function<void(const char* value)> take;
};

// Reads the command line: the common options into `run`, the others by `own`. False, having
// said why on standard error ("PROGRAM: unknown argument ARG", or "usage: USAGE" when --dic or
// --size is missing), when the line is wrong.
inline bool ReadWordRunArguments(int argc, char** argv, const char* program, const char* usage,
                                 WordRun& run, std::vector<BenchOption> own) {
  own.push_back({"--dic", true, [&](const char* v) { run.dic_file = v; }});
  own.push_back({"--size", true, [&](const char* v) { run.size = std::atoi(v); }});
  own.push_back({"--from", true, [&](const char* v) { run.from = v; }});
  own.push_back({"--to", true, [&](const char* v) { run.to = v; }});
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto option = std::find_if(own.begin(), own.end(), [&](const BenchOption& o) {
      return o.name == arg && (!o.takes_value || i + 1 < argc);
    });
    if (option == own.end()) {
      std::fprintf(stderr, "%s: unknown argument %s\n", program, argv[i]);
      return false;
    }
    option->take(option->takes_value ? argv[++i] : nullptr);
  }
  if (run.dic_file.empty() || run.size < 2 || run.size > 255) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
  }
  return true;
}

// The words of `length` letters without marker A or B, in capitals, each once, in order.
inline std::vector<std::string> CapitalWords(const dictionary::TDic& dic, int length) {
  std::vector<std::string> words;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    dic.VisitRange(letter, static_cast<std::uint8_t>(length),
                   [&](std::string_view word, bool mark_a, bool mark_b, bool) {
                     if (mark_a || mark_b) return;
                     std::string upper(word);
                     for (char& c : upper) c = static_cast<char>(c & ~0x20);
                     if (words.empty() || words.back() != upper) words.push_back(upper);
                   });
  }
  return words;
}

// The positions [first, last) in `words` of those from run.from up to, not including,
// run.to (no --to: to the end).
inline std::pair<long, long> FirstWordRange(const std::vector<std::string>& words,
                                            const WordRun& run) {
  const auto first = std::lower_bound(words.begin(), words.end(), run.from) - words.begin();
  const auto last = run.to.empty()
                        ? words.end() - words.begin()
                        : std::lower_bound(words.begin(), words.end(), run.to) - words.begin();
  return {static_cast<long>(first), static_cast<long>(last)};
}

// The tree of the words that begin with each letter A to Z (the rows of symmetric squares).
// False when a list cannot be taken.
inline bool BuildLetterTries(const std::vector<std::string>& words, int size,
                             const search::FastAlphabet& alphabet,
                             std::vector<search::RowTrie>& tries) {
  tries.assign(26, search::RowTrie());
  for (int letter = 0; letter < 26; ++letter) {
    std::vector<std::string> list;
    for (const std::string& word : words) {
      if (word[0] == 'A' + letter) list.push_back(word);
    }
    if (!tries[static_cast<std::size_t>(letter)].Build(list, size, alphabet)) return false;
  }
  return true;
}

}  // namespace tessellon::bench

#endif  // TESSELLON_BENCH_ENGINE_BENCH_WORDS_H_
