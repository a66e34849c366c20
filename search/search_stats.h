#ifndef TESSELLON_SEARCH_SEARCH_STATS_H_
#define TESSELLON_SEARCH_SEARCH_STATS_H_

// The profile of a search (--stats): how many partial grids the engine walked through at
// each level, the letters it tried there and those it dropped at once.
//
// A level is a number of letters placed by the walk, from 1: for a symmetric square the
// letters below the first row from the diagonal on, row by row ((2, 2), (2, 3) .. (2, n),
// (3, 3) ..); for a double square, and a rectangle of M rows, every letter of rows 2 to n (M),
// row by row (with a pattern, a word to include or distinct words too; a pattern's fixed
// letters below row 1 are levels); for a cube the letters of its lines (1, 2) to (n, n), each
// from the diagonal on, line by line. At level L:
//   tried  the letters the walk tried there (those that the look-ahead let through);
//   nodes  the tried letters that passed the tests of the letter (a repeated word, the one
//          orientation of a square and its transpose, a word to include): the partial grids
//          of L letters;
//   cut    the tried letters dropped at once: they failed those tests, or they left the next
//          letter no candidate.
// A grid is a node of the last level. The counts are the same on any number of threads and
// in every output form: each engine counts into the profile its visitor carries (one per
// task, no sharing), and the runs add the tasks' profiles up in output order.
//
// An engine's walk counts when its visitor says so (kProfile, and a `profile` pointer to
// fill); for every other visitor the counting code is not compiled in.

#include <cstdint>
#include <string>
#include <vector>

namespace tessellon::search {

struct LevelCounts {
  std::uint64_t tried = 0;
  std::uint64_t nodes = 0;
  std::uint64_t cut = 0;

  void Add(const LevelCounts& other) {
    tried += other.tried;
    nodes += other.nodes;
    cut += other.cut;
  }
  bool operator==(const LevelCounts&) const = default;
};

class SearchProfile {
 public:
  // The counts of levels 1..levels (level 1 at [0]), with room made for them.
  LevelCounts* Levels(int levels) {
    if (levels_.size() < static_cast<std::size_t>(levels)) {
      levels_.resize(static_cast<std::size_t>(levels));
    }
    return levels_.data();
  }
  // Level 1 first; the levels after the last one reached may be missing.
  const std::vector<LevelCounts>& levels() const { return levels_; }

  void Add(const SearchProfile& other);
  LevelCounts Totals() const;
  // The counts without the levels at the end where nothing was tried.
  void DropEmptyLevels();
  // Equal counts at every level (a missing level counts as none).
  bool SameCounts(const SearchProfile& other) const;

 private:
  std::vector<LevelCounts> levels_;
};

// Whether an engine's walk counts for `Visitor`.
template <class Visitor>
inline constexpr bool kProfiled = requires {
  requires Visitor::kProfile;
};

// A run's profile: the counts over every first word searched to its end (for one first word,
// over its whole search), and with --positions the counts of each of them by its position.
struct FirstWordProfile {
  std::uint64_t position = 0;
  std::string word;
  SearchProfile profile;
};
struct RunProfile {
  SearchProfile all;
  std::vector<FirstWordProfile> by_first_word;  // in position order
  std::uint64_t first_words = 0;                // the first words counted (--all)
  int levels = 0;                               // the levels of the shape
};

// What a level is for a shape, as the profile's heading says it (a grid of one row has none).
std::string SquareLevelsText(bool double_square, int n);
// A cube's on the row walk: the letters of its lines (a, b), a <= b, in order from (1, 2),
// each from position b on (its letters before b are on the lines before it).
std::string CubeLevelsText(int n);

// The profile as text: a heading line "# ...", then KEY<TAB>VALUE lines: `first_words` (with
// --all), `squares`, `nodes`, `tried`, `cut`, `levels`, `seconds` (the run time), then
// `nodes.L`, `tried.L` and `cut.L` for each level L from 1 to the last one reached; then for
// each first word by position, the same counts as POSITION<TAB>KEY<TAB>VALUE lines (`word`,
// `nodes`, `tried`, `cut` and the levels reached).
struct ProfileFacts {
  std::string heading;  // the run, and what a level is
  std::uint64_t squares = 0;
  double seconds = 0;
  bool all = false;  // --all: first_words is told
};
std::string ProfileText(const RunProfile& profile, const ProfileFacts& facts);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_SEARCH_STATS_H_
