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
#include <vector>

#include "dictionary/dic.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"
#include "search/grid_engine.h"
#include "search/grid_shape.h"

namespace {

namespace search = tessellon::search;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Counter {
  static constexpr bool kCountOnly = true;
  bool Square(const char*) { return false; }
  bool Grid(const char*) { return false; }
  void Count(int squares) { total += static_cast<std::uint64_t>(squares); }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
  std::uint64_t total = 0;
};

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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string dic_file;
  int size = 0;
  std::string from;
  std::string to;
  bool double_shape = false;
  int rounds = 5;
  int rectangle_rows = 0;
  bool sweep = false;
  bool cube = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dic" && i + 1 < argc) {
      dic_file = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else if (arg == "--from" && i + 1 < argc) {
      from = argv[++i];
    } else if (arg == "--to" && i + 1 < argc) {
      to = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--rows" && i + 1 < argc) {
      rectangle_rows = std::atoi(argv[++i]);
    } else if (arg == "--sweep") {
      sweep = true;
    } else if (arg == "--cube") {
      cube = true;
    } else if (arg == "--double") {
      double_shape = true;
    } else {
      std::fprintf(stderr, "grid_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (dic_file.empty() || size < 2 || size > 255) {
    std::fprintf(stderr,
                 "usage: grid_bench --dic FILE --size N [--double] [--from W] [--to W] "
                 "[--rounds R]\n");
    return 2;
  }
  tessellon::dictionary::TDic dic;
  dic.LoadDicFile(dic_file);
  auto words_of = [&](int length) {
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
  };
  const std::vector<std::string> words = words_of(size);
  search::FastAlphabet alphabet;
  alphabet.AddWords(words);
  if (rectangle_rows > 0 || cube) {
    // The grid engine alone.
    const std::vector<std::string> columns = rectangle_rows > 0 ? words_of(rectangle_rows) : words;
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
    const auto first = std::lower_bound(words.begin(), words.end(), from) - words.begin();
    const auto last = to.empty() ? words.end() - words.begin()
                                 : std::lower_bound(words.begin(), words.end(), to) - words.begin();
    const auto start = std::chrono::steady_clock::now();
    search::GridEngine engine;
    Counter counter;
    std::string fixed(static_cast<std::size_t>(shape.cells), '\0');
    for (long at = first; at < last; ++at) {
      const std::string& word = words[static_cast<std::size_t>(at)];
      for (int k = 0; k < size; ++k) fixed[shape.lines[0][k]] = word[k];
      engine.Reset(shape, fixed, tries, alphabet, {.distinct = !cube, .include = ""});
      engine.Search(counter);
    }
    std::printf("%s, first words %s..%s: %ld; %llu grids in %.3f s\n",
                cube ? "cubes" : "rectangles", from.c_str(), to.c_str(),
                static_cast<long>(last - first), static_cast<unsigned long long>(counter.total),
                Seconds(start));
    return 0;
  }
  search::RowTrie trie;
  std::vector<search::RowTrie> letter_tries(26);
  bool taken = alphabet.Finish() && trie.Build(words, size, alphabet);
  for (int letter = 0; taken && !double_shape && letter < 26; ++letter) {
    std::vector<std::string> list;
    for (const std::string& word : words) {
      if (word[0] == 'A' + letter) list.push_back(word);
    }
    taken = letter_tries[static_cast<std::size_t>(letter)].Build(list, size, alphabet);
  }
  if (!taken) {
    std::fprintf(stderr, "grid_bench: the words cannot be taken\n");
    return 1;
  }
  const auto first = std::lower_bound(words.begin(), words.end(), from) - words.begin();
  const auto last = to.empty() ? words.end() - words.begin()
                               : std::lower_bound(words.begin(), words.end(), to) - words.begin();
  std::printf("%zu words of %d letters, %s squares, first words %s..%s: %ld\n", words.size(), size,
              double_shape ? "double" : "symmetric", from.c_str(), to.c_str(),
              static_cast<long>(last - first));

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
  auto grid_engine = [&] {
    search::GridEngine engine;
    Counter counter;
    std::string fixed(static_cast<std::size_t>(shape.cells), '\0');
    for (long at = first; at < last; ++at) {
      const std::string& word = words[static_cast<std::size_t>(at)];
      for (int k = 0; k < size; ++k) fixed[shape.lines[0][k]] = word[k];
      engine.Reset(shape, fixed, tries, alphabet, rules);
      engine.Search(counter);
    }
    return counter.total;
  };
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
