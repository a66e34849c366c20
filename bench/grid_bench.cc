// The grid engine against the square engine on the shapes both search, on one thread:
//   grid_bench --dic FILE --size N [--double] [--from WORD] [--to WORD] [--rounds R]
// counts the symmetric squares (or, with --double, the double squares with distinct words,
// both orientations) of order N whose first word lies from --from up to, not including, --to
// (capitals), once with each engine per round, the two in turn, and prints each round's times,
// the medians and their ratio. The counts must agree.
//   grid_bench --dic FILE --size N (--rows M [--sweep] | --cube | --include WORD) [--from WORD]
//              [--to WORD] | [--rows M] --pattern P) [--strategies S,S,...] [--rounds R]
// times the grid engine alone, its strategies (fixed: the cells in index order, later: with
// the later-line test, fewest: fewest candidates first; default fixed alone) side by side in
// interleaved rounds, and prints each one's median, its grids (which must agree) and the
// letters it placed: rectangles of M rows of N letters (distinct words), symmetric cubes of
// order N, symmetric squares of order N that hold WORD, each first word in turn; or the
// symmetric square (with --rows, the rectangle) of the pattern P (rows of N letters and '.',
// joined by '/'). --sweep fills a rectangle's cells row k from column k, then column k below
// it, for k = 1, 2, ... instead of row by row (the same grids, in another order).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/engine_bench_words.h"
#include "dictionary/dic.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "search/grid_engine.h"
#include "search/grid_shape.h"

namespace {

namespace bench = tessellon::bench;
namespace search = tessellon::search;
using bench::Counter;
using bench::Seconds;

// The shape with its cells filled in `order` (the old cells, in their new order): every line
// must still be read in order.
search::GridShape Reordered(const search::GridShape& shape, const std::vector<int>& order) {
  std::vector<int> position(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) position[order[k]] = static_cast<int>(k);
  search::GridShape out = shape;
  for (auto& line : out.lines) {
    for (int& cell : line) cell = position[cell];
  }
  for (auto& layer : out.layers) {
    for (auto& row : layer) {
      for (int& cell : row) cell = position[cell];
    }
  }
  return out;
}

// A rectangle's cells by the sweep that fills row k from column k on, then column k below it.
std::vector<int> SweepOrder(int rows, int columns) {
  std::vector<int> order;
  for (int k = 0; k < std::max(rows, columns); ++k) {
    for (int c = k; k < rows && c < columns; ++c) order.push_back(k * columns + c);
    for (int r = k + 1; k < columns && r < rows; ++r) order.push_back(r * columns + k);
  }
  return order;
}

// The grids of `shape` whose first line is each of words[first, last), by the grid engine.
std::uint64_t CountGrids(const search::GridShape& shape, const std::vector<std::string>& words,
                         std::pair<long, long> range,
                         const std::vector<const search::RowTrie*>& tries,
                         const search::FastAlphabet& alphabet, const search::GridRules& rules) {
  search::GridEngine engine;
  Counter counter;
  std::string fixed(static_cast<std::size_t>(shape.cells), '\0');
  for (long at = range.first; at < range.second; ++at) {
    const std::string& word = words[static_cast<std::size_t>(at)];
    for (std::size_t k = 0; k < word.size(); ++k) fixed[shape.lines[0][k]] = word[k];
    engine.Reset(shape, fixed, tries, alphabet, rules);
    engine.Search(counter);
  }
  return counter.total;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  bench::WordRun word_run;
  bool double_shape = false;
  int rounds = 5;
  int rectangle_rows = 0;
  bool sweep = false;
  bool cube = false;
  std::string pattern;
  std::string include;
  std::vector<std::string> strategies{"fixed"};
  const std::vector<bench::BenchOption> own = {
      {"--rounds", true, [&](const char* v) { rounds = std::max(1, std::atoi(v)); }},
      {"--rows", true, [&](const char* v) { rectangle_rows = std::atoi(v); }},
      {"--sweep", false, [&](const char*) { sweep = true; }},
      {"--cube", false, [&](const char*) { cube = true; }},
      {"--pattern", true, [&](const char* v) { pattern = v; }},
      {"--include", true, [&](const char* v) { include = v; }},
      {"--strategies", true,
       [&](const char* v) {
         strategies.clear();
         const std::string list = v;
         for (std::size_t at = 0; at <= list.size();) {
           const std::size_t comma = std::min(list.find(',', at), list.size());
           strategies.push_back(list.substr(at, comma - at));
           at = comma + 1;
         }
       }},
      {"--double", false, [&](const char*) { double_shape = true; }},
  };
  if (!bench::ReadWordRunArguments(
          argc, argv, "grid_bench",
          "grid_bench --dic FILE --size N [--double] [--from W] [--to W] [--rounds R]", word_run,
          own)) {
    return 2;
  }
  const int size = word_run.size;
  tessellon::dictionary::TDic dic;
  dic.LoadDicFile(word_run.dic_file);
  const std::vector<std::string> words = bench::CapitalWords(dic, size);
  search::FastAlphabet alphabet;
  alphabet.AddWords(words);
  if (rectangle_rows > 0 || cube || !pattern.empty() || !include.empty()) {
    // The grid engine alone, its strategies side by side.
    const int column_length = rectangle_rows > 0 ? rectangle_rows : size;
    const std::vector<std::string> columns =
        column_length != size ? bench::CapitalWords(dic, column_length) : words;
    alphabet.AddWords(columns);
    std::vector<search::RowTrie> built(2);
    std::vector<const search::RowTrie*> tries(
        static_cast<std::size_t>(std::max(size, column_length)) + 1);
    if (!alphabet.Finish() || !built[0].Build(words, size, alphabet) ||
        !built[1].Build(columns, column_length, alphabet)) {
      std::fprintf(stderr, "grid_bench: the words cannot be taken\n");
      return 1;
    }
    tries[static_cast<std::size_t>(size)] = &built[0];
    if (column_length != size) tries[static_cast<std::size_t>(column_length)] = &built[1];
    search::GridShape shape = cube                 ? search::CubeShape(size)
                              : rectangle_rows > 0 ? search::RectangleShape(rectangle_rows, size)
                                                   : search::SymmetricSquareShape(size);
    if (sweep && rectangle_rows > 0) shape = Reordered(shape, SweepOrder(rectangle_rows, size));
    // Rectangles (distinct words, as the tool's default), cubes and squares (words may
    // repeat), each first word from..to in turn; a pattern: its one grid search.
    const search::GridRules rules{.distinct = rectangle_rows > 0, .include = include};
    std::vector<std::string> fixed_cells;
    std::string label;
    if (!pattern.empty()) {
      std::string fixed(static_cast<std::size_t>(shape.cells), '\0');
      const std::size_t width = static_cast<std::size_t>(size) + 1;  // a row and its '/'
      for (std::size_t k = 0; k < pattern.size(); ++k) {
        const std::size_t r = k / width;
        const std::size_t c = k % width;
        if (r < shape.layers[0].size() && c < static_cast<std::size_t>(size) && pattern[k] != '.') {
          fixed[shape.layers[0][r][c]] = pattern[k];
        }
      }
      fixed_cells.push_back(fixed);
      label = "pattern " + pattern;
    } else {
      const std::pair<long, long> range = bench::FirstWordRange(words, word_run);
      for (long at = range.first; at < range.second; ++at) {
        const std::string& word = words[static_cast<std::size_t>(at)];
        std::string fixed(static_cast<std::size_t>(shape.cells), '\0');
        for (int k = 0; k < size; ++k) fixed[shape.lines[0][k]] = word[k];
        fixed_cells.push_back(fixed);
      }
      label = "first words " + word_run.from + ".." + word_run.to + ": " +
              std::to_string(fixed_cells.size());
    }
    std::printf("%s of %d x %d%s%s%s, %s\n",
                cube                 ? "cubes"
                : rectangle_rows > 0 ? "rectangles"
                                     : "symmetric squares",
                rectangle_rows > 0 ? rectangle_rows : size, size, cube ? " x n" : "",
                include.empty() ? "" : " with ", include.c_str(), label.c_str());
    struct Variant {
      std::string name;
      search::GridStrategy strategy;
      std::vector<double> times;
      std::uint64_t grids = 0;
      std::uint64_t placed = 0;
    };
    std::vector<Variant> variants;
    for (const std::string& name : strategies) {
      Variant variant;
      if (name == "later") {
        variant.strategy.later_lines = true;
        variant.name = "later-line test";
      } else if (name == "fewest") {
        variant.strategy.fewest_first = true;
        variant.name = "fewest candidates";
      } else if (name == "fixed") {
        variant.name = "fixed order";
      } else {
        std::fprintf(stderr, "grid_bench: unknown strategy %s\n", name.c_str());
        return 2;
      }
      variants.push_back(variant);
    }
    for (int round = 0; round < rounds; ++round) {
      std::printf("round %d:", round + 1);
      for (Variant& variant : variants) {
        const auto start = std::chrono::steady_clock::now();
        search::GridEngine engine;
        Counter counter;
        std::uint64_t placed = 0;
        for (const std::string& fixed : fixed_cells) {
          engine.Reset(shape, fixed, tries, alphabet, rules, variant.strategy);
          engine.Search(counter);
          placed += engine.Steps();
        }
        variant.times.push_back(Seconds(start));
        variant.grids = counter.total;
        variant.placed = placed;
        std::printf("  %s %.3f s", variant.name.c_str(), variant.times.back());
      }
      std::printf("\n");
    }
    for (const Variant& variant : variants) {
      const double ratio = Median(variant.times) / Median(variants[0].times);
      std::printf("  %-18s median %8.3f s (%.2f x the first), %llu grids, %llu letters placed%s\n",
                  variant.name.c_str(), Median(variant.times), ratio,
                  static_cast<unsigned long long>(variant.grids),
                  static_cast<unsigned long long>(variant.placed),
                  variant.grids == variants[0].grids ? "" : "  COUNTS DIFFER");
      if (variant.grids != variants[0].grids) return 1;
    }
    return 0;
  }
  search::RowTrie trie;
  std::vector<search::RowTrie> letter_tries;
  const bool taken = alphabet.Finish() && trie.Build(words, size, alphabet) &&
                     (double_shape || bench::BuildLetterTries(words, size, alphabet, letter_tries));
  if (!taken) {
    std::fprintf(stderr, "grid_bench: the words cannot be taken\n");
    return 1;
  }
  const std::pair<long, long> range = bench::FirstWordRange(words, word_run);
  const long first = range.first;
  const long last = range.second;
  std::printf("%zu words of %d letters, %s squares, first words %s..%s: %ld\n", words.size(), size,
              double_shape ? "double" : "symmetric", word_run.from.c_str(), word_run.to.c_str(),
              last - first);

  const search::GridShape shape =
      double_shape ? search::RectangleShape(size, size) : search::SymmetricSquareShape(size);
  std::vector<const search::RowTrie*> tries(static_cast<std::size_t>(size) + 1, nullptr);
  tries[static_cast<std::size_t>(size)] = &trie;
  const search::GridRules rules{.distinct = double_shape, .include = ""};
  auto square_engine = [&] {
    search::FastEngine engine;
    Counter counter;
    std::vector<const search::RowTrie*> rows(static_cast<std::size_t>(size - 1));
    for (long at = first; at < last; ++at) {
      const std::string& word = words[static_cast<std::size_t>(at)];
      if (double_shape) {
        engine.ResetDouble(word, trie, alphabet, '\n', {});
      } else {
        for (int k = 1; k < size; ++k) rows[k - 1] = &letter_tries[word[k] - 'A'];
        engine.Reset(word, rows, alphabet, '\n');
      }
      engine.Search(counter);
    }
    return counter.total;
  };
  auto grid_engine = [&] { return CountGrids(shape, words, range, tries, alphabet, rules); };
  std::vector<double> square_times;
  std::vector<double> grid_times;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    const std::uint64_t squares = square_engine();
    square_times.push_back(Seconds(start));
    start = std::chrono::steady_clock::now();
    const std::uint64_t grids = grid_engine();
    grid_times.push_back(Seconds(start));
    std::printf("round %d: square engine %.3f s (%llu), grid engine %.3f s (%llu)%s\n", round + 1,
                square_times.back(), static_cast<unsigned long long>(squares), grid_times.back(),
                static_cast<unsigned long long>(grids), squares == grids ? "" : "  COUNTS DIFFER");
    if (squares != grids) return 1;
  }
  const double square = Median(square_times);
  const double grid = Median(grid_times);
  std::printf("medians: square engine %.3f s, grid engine %.3f s: the grid engine takes %.2f x\n",
              square, grid, grid / square);
  return 0;
}
