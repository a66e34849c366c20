// The grid engine against the square engine on the shapes both search, on one thread:
//   grid_bench --dic FILE --size N [--double] [--from WORD] [--to WORD] [--rounds R]
//   grid_bench --dic FILE --size N --rows M [--sweep] | --cube [--from WORD] [--to WORD]
// counts the symmetric squares (or, with --double, the double squares with distinct words,
// both orientations) of order N whose first word lies from --from up to, not including, --to
// (capitals), once with each engine per round, the two in turn, and prints each round's times,
// the medians and their ratio. The counts must agree. With --rows M (rectangles of M rows of
// N letters, distinct words) or --cube (symmetric cubes of order N) it times the grid engine
// alone, once, and prints the count; --sweep fills a rectangle's cells row k from column k,
// then column k below it, for k = 1, 2, ... instead of row by row (the same grids, in another
// order).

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
  const std::vector<bench::BenchOption> own = {
      {"--rounds", true, [&](const char* v) { rounds = std::max(1, std::atoi(v)); }},
      {"--rows", true, [&](const char* v) { rectangle_rows = std::atoi(v); }},
      {"--sweep", false, [&](const char*) { sweep = true; }},
      {"--cube", false, [&](const char*) { cube = true; }},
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
  if (rectangle_rows > 0 || cube) {
    // The grid engine alone.
    const std::vector<std::string> columns =
        rectangle_rows > 0 ? bench::CapitalWords(dic, rectangle_rows) : words;
    alphabet.AddWords(columns);
    std::vector<search::RowTrie> built(2);
    std::vector<const search::RowTrie*> tries(
        static_cast<std::size_t>(std::max(size, rectangle_rows)) + 1);
    if (!alphabet.Finish() || !built[0].Build(words, size, alphabet) ||
        !built[1].Build(columns, rectangle_rows > 0 ? rectangle_rows : size, alphabet)) {
      std::fprintf(stderr, "grid_bench: the words cannot be taken\n");
      return 1;
    }
    tries[static_cast<std::size_t>(size)] = &built[0];
    if (rectangle_rows > 0 && rectangle_rows != size)
      tries[static_cast<std::size_t>(rectangle_rows)] = &built[1];
    search::GridShape shape =
        cube ? search::CubeShape(size) : search::RectangleShape(rectangle_rows, size);
    if (sweep && !cube) shape = Reordered(shape, SweepOrder(rectangle_rows, size));
    const std::pair<long, long> range = bench::FirstWordRange(words, word_run);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t grids =
        CountGrids(shape, words, range, tries, alphabet, {.distinct = !cube, .include = ""});
    std::printf("%s, first words %s..%s: %ld; %llu grids in %.3f s\n",
                cube ? "cubes" : "rectangles", word_run.from.c_str(), word_run.to.c_str(),
                range.second - range.first, static_cast<unsigned long long>(grids), Seconds(start));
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
