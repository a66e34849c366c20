#ifndef TESSELLON_BENCH_ENGINE_BENCH_WORDS_H_
#define TESSELLON_BENCH_ENGINE_BENCH_WORDS_H_

// What the engines' benchmarks (double_bench, grid_bench) share: the common part of their
// command lines, the words of one length as the engines take them, the range of first words,
// the trees of the words by first letter, a counting visitor and a clock in seconds.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Counts what either engine finds.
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

// Reads the command line: the common options into `run`, every other argument through
// own(arg, value), which returns false for an argument it does not know; value() takes the
// argument after it, or is nullptr when there is none. False, having said why on standard
// error ("PROGRAM: unknown argument ARG", or "usage: USAGE" when --dic or --size is missing),
// when the line is wrong.
template <class Own>
bool ReadWordRunArguments(int argc, char** argv, const char* program, const char* usage,
                          WordRun& run, Own&& own) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* given = nullptr;
    if (arg == "--dic" && (given = value()) != nullptr) {
      run.dic_file = given;
    } else if (arg == "--size" && (given = value()) != nullptr) {
      run.size = std::atoi(given);
    } else if (arg == "--from" && (given = value()) != nullptr) {
      run.from = given;
    } else if (arg == "--to" && (given = value()) != nullptr) {
      run.to = given;
    } else if (!own(arg, value)) {
      std::fprintf(stderr, "%s: unknown argument %.*s\n", program, static_cast<int>(arg.size()),
                   arg.data());
      return false;
    }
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
