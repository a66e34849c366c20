#ifndef TESSELLON_TESTS_SEARCH_GRID_BRUTE_FORCE_H_
#define TESSELLON_TESTS_SEARCH_GRID_BRUTE_FORCE_H_

// Brute-force enumerators of word grids (symmetric squares, rectangles, symmetric cubes) for
// the shape searches' tests, with the small dictionaries they run on. Each enumerator states
// its shape in grid terms (rows, columns, places of a cube), not in the engine's levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search/fast_search.h"

namespace tessellon::search::grid_testing {

using Rows = std::vector<std::string>;

// Words of several lengths with their alphabet and a tree per length.
struct Words {
  explicit Words(std::vector<std::string> list) : sorted(std::move(list)) {
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    alphabet.AddWords(sorted);
    EXPECT_TRUE(alphabet.Finish());
    std::map<std::size_t, std::vector<std::string>> by_length;
    for (const std::string& word : sorted) by_length[word.size()].push_back(word);
    tries.assign(by_length.empty() ? 1 : by_length.rbegin()->first + 1, nullptr);
    built.resize(tries.size());
    for (const auto& [length, words] : by_length) {
      EXPECT_TRUE(built[length].Build(words, static_cast<int>(length), alphabet));
      tries[length] = &built[length];
      of_length[length] = words;
    }
  }
  bool Holds(const std::string& word) const {
    return std::binary_search(sorted.begin(), sorted.end(), word);
  }
  const std::vector<std::string>& OfLength(std::size_t m) const {
    static const std::vector<std::string> none;
    const auto found = of_length.find(m);
    return found == of_length.end() ? none : found->second;
  }

  std::vector<std::string> sorted;
  FastAlphabet alphabet;
  std::vector<RowTrie> built;
  std::vector<const RowTrie*> tries;
  std::map<std::size_t, std::vector<std::string>> of_length;
};

// Random words of `length` over the first `letters` capitals.
inline std::vector<std::string> RandomWords(std::mt19937& random, int count, int length,
                                            int letters) {
  std::vector<std::string> words;
  std::uniform_int_distribution<int> letter(0, letters - 1);
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (int p = 0; p < length; ++p) word.push_back(static_cast<char>('A' + letter(random)));
    words.push_back(word);
  }
  return words;
}

// A grid as the tests write it: rows joined by spaces, layers by " / ".
inline std::string Line(const std::vector<Rows>& layers) {
  std::string out;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    if (l > 0) out += " / ";
    for (std::size_t r = 0; r < layers[l].size(); ++r) {
      if (r > 0) out += ' ';
      out += layers[l][r];
    }
  }
  return out + '\n';
}

inline bool Matches(const std::string& word, const std::string& pattern) {
  for (std::size_t p = 0; p < word.size(); ++p) {
    if (pattern[p] != '.' && pattern[p] != word[p]) return false;
  }
  return true;
}

inline Rows Columns(const Rows& rows) {
  Rows columns(rows[0].size(), std::string(rows.size(), ' '));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) columns[c][r] = rows[r][c];
  }
  return columns;
}

inline bool Distinct(const Rows& words) {
  return std::set(words.begin(), words.end()).size() == words.size();
}

inline bool Holds(const Rows& words, const std::string& word) {
  return word.empty() || std::find(words.begin(), words.end(), word) != words.end();
}

// Every rectangle of pattern's shape: rows drawn from the words in every way, in order, kept
// when every column is a word (and all different, and the word to include there).
inline std::vector<std::string> BruteRectangles(const Words& words, const Rows& pattern,
                                                bool distinct, const std::string& include) {
  std::vector<std::string> out;
  Rows rows;
  auto fill = [&](auto&& self) -> void {
    if (rows.size() == pattern.size()) {
      Rows all = rows;
      for (const std::string& column : Columns(rows)) {
        if (!words.Holds(column)) return;
        all.push_back(column);
      }
      if (distinct && !Distinct(all)) return;
      if (!Holds(all, include)) return;
      out.push_back(Line({rows}));
      return;
    }
    for (const std::string& word : words.OfLength(pattern[0].size())) {
      if (!Matches(word, pattern[rows.size()])) continue;
      rows.push_back(word);
      self(self);
      rows.pop_back();
    }
  };
  fill(fill);
  return out;
}

// Every symmetric square of the pattern: row r's letters before the diagonal are the rows
// above's letter r.
inline std::vector<std::string> BruteSquares(const Words& words, const Rows& pattern, bool distinct,
                                             const std::string& include) {
  std::vector<std::string> out;
  Rows rows;
  const std::size_t n = pattern.size();
  auto fill = [&](auto&& self) -> void {
    const std::size_t r = rows.size();
    if (r == n) {
      if ((!distinct || Distinct(rows)) && Holds(rows, include)) out.push_back(Line({rows}));
      return;
    }
    for (const std::string& word : words.OfLength(n)) {
      if (!Matches(word, pattern[r])) continue;
      bool fits = true;
      for (std::size_t j = 0; j < r && fits; ++j) fits = word[j] == rows[j][r];
      if (!fits) continue;
      rows.push_back(word);
      self(self);
      rows.pop_back();
    }
  };
  fill(fill);
  return out;
}

// The lines (a, b), a <= b, in order: the cube's distinct lines.
inline std::vector<std::pair<int, int>> CubeLines(int n) {
  std::vector<std::pair<int, int>> lines;
  for (int a = 0; a < n; ++a) {
    for (int b = a; b < n; ++b) lines.emplace_back(a, b);
  }
  return lines;
}

// Every symmetric cube on `first`: a word for each line (a, b) in order, kept when it agrees
// with the letters the lines before it set (each letter set at all six orders of its place).
inline std::vector<std::string> BruteCubes(const Words& words, int n, const std::string& first,
                                           bool distinct) {
  std::vector<std::string> out;
  const auto lines = CubeLines(n);
  std::vector<char> cube(static_cast<std::size_t>(n * n * n), 0);
  auto at = [&](int i, int j, int k) -> char& { return cube[(i * n + j) * n + k]; };
  Rows chosen;
  auto fill = [&](auto&& self) -> void {
    const std::size_t l = chosen.size();
    if (l == lines.size()) {
      if (distinct && !Distinct(chosen)) return;
      std::vector<Rows> layers(n, Rows(n, std::string(n, ' ')));
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          for (int k = 0; k < n; ++k) layers[i][j][k] = at(i, j, k);
        }
      }
      out.push_back(Line(layers));
      return;
    }
    const auto [a, b] = lines[l];
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const std::string& word : words.OfLength(n)) {
      if (l == 0 && word != first) continue;
      // The word's letter k is the letter of the place (a, b, k) in each of its orders (a
      // place of its own for each k): it fits where those places are empty or hold it.
      bool fits = true;
      for (int k = 0; k < n && fits; ++k) {
        const int p[3] = {a, b, k};
        for (const auto& o : orders) {
          const char cell = at(p[o[0]], p[o[1]], p[o[2]]);
          if (cell != 0 && cell != word[k]) fits = false;
        }
      }
      if (!fits) continue;
      std::vector<char*> set;  // the empty places it fills, emptied again after
      for (int k = 0; k < n; ++k) {
        const int p[3] = {a, b, k};
        for (const auto& o : orders) {
          char& cell = at(p[o[0]], p[o[1]], p[o[2]]);
          if (cell == 0) set.push_back(&cell);
          cell = word[k];
        }
      }
      chosen.push_back(word);
      self(self);
      chosen.pop_back();
      for (char* cell : set) *cell = 0;
    }
  };
  fill(fill);
  return out;
}

// The grid of a line of output, by layers and rows.
inline std::vector<Rows> Parse(const std::string& line) {
  std::vector<Rows> layers(1);
  std::string word;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\n') {
      if (!word.empty()) layers.back().push_back(word);
      word.clear();
    } else if (c == '/') {
      layers.emplace_back();
    } else {
      word.push_back(c);
    }
  }
  return layers;
}

// Checks a cube of the output on its own: n layers of n rows of n letters, the letter at
// (i, j, k) the same in every order, every line along each axis a word, line (0, 0) the
// first word, and with `distinct` its n (n + 1) / 2 lines different.
inline void CheckCube(const std::string& line, const Words& words, int n, const std::string& first,
                      bool distinct) {
  const std::vector<Rows> layers = Parse(line);
  ASSERT_EQ(layers.size(), static_cast<std::size_t>(n)) << line;
  for (const Rows& layer : layers) {
    ASSERT_EQ(layer.size(), static_cast<std::size_t>(n)) << line;
    for (const std::string& row : layer) ASSERT_EQ(row.size(), static_cast<std::size_t>(n));
  }
  auto at = [&](int i, int j, int k) { return layers[i][j][k]; };
  EXPECT_EQ(layers[0][0], first) << line;
  std::set<std::string> different;
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      std::string along[3];
      for (int k = 0; k < n; ++k) {
        along[0].push_back(at(a, b, k));
        along[1].push_back(at(a, k, b));
        along[2].push_back(at(k, a, b));
        EXPECT_EQ(at(a, b, k), at(b, a, k)) << line;
        EXPECT_EQ(at(a, b, k), at(k, b, a)) << line;
      }
      for (const std::string& word : along) EXPECT_TRUE(words.Holds(word)) << line;
      if (a <= b) different.insert(along[0]);
    }
  }
  if (distinct) {
    EXPECT_EQ(different.size(), static_cast<std::size_t>(n * (n + 1) / 2)) << line;
  }
}

// Whether a cube of the output has `word` as a line (each line of the cube is a row of some
// layer).
inline bool CubeHolds(const std::string& line, const std::string& word) {
  for (const Rows& layer : Parse(line)) {
    for (const std::string& row : layer) {
      if (row == word) return true;
    }
  }
  return false;
}

}  // namespace tessellon::search::grid_testing

#endif  // TESSELLON_TESTS_SEARCH_GRID_BRUTE_FORCE_H_
