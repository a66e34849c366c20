/*
 * Adds up search counts level by level and turns them into the profile's tab-separated text.
 * Profiles of different depths can be merged or compared, because a level that one side lacks
 * counts as zeros. ProfileText writes the run's facts and totals first, then repeats the same
 * count lines for each first word with its position in front. Totals are summed anew on each call,
 * so no stored sum has to be kept in step.
 */
#include "search/search_stats.h"

#include <algorithm>
#include <cstdio>

#include "search/report.h"

namespace tessellon::search {

void SearchProfile::Add(const SearchProfile& other) {
  // Grows to the deeper of the two and never shrinks: adding 5 levels to 3 gives 5, while adding 3
  // to 5 leaves levels 4 and 5 unchanged.
  if (levels_.size() < other.levels_.size()) levels_.resize(other.levels_.size());
  for (std::size_t k = 0; k < other.levels_.size(); ++k) levels_[k].Add(other.levels_[k]);
}

LevelCounts SearchProfile::Totals() const {
  LevelCounts totals;
  for (const LevelCounts& level : levels_) totals.Add(level);
  return totals;
}

// Only the tail goes: an empty level before a tried one stays, since the index is what gives a
// level its number.
void SearchProfile::DropEmptyLevels() {
  while (!levels_.empty() && levels_.back().tried == 0) levels_.pop_back();
}

bool SearchProfile::SameCounts(const SearchProfile& other) const {
  const std::size_t most = std::max(levels_.size(), other.levels_.size());
  for (std::size_t k = 0; k < most; ++k) {
    const LevelCounts mine = k < levels_.size() ? levels_[k] : LevelCounts{};
    const LevelCounts theirs = k < other.levels_.size() ? other.levels_[k] : LevelCounts{};
    if (!(mine == theirs)) return false;
  }
  return true;
}

std::string SquareLevelsText(bool double_square, int n) {
  if (n < 2) return "no level: the first row is the whole grid";
  const std::string last = std::to_string(n);
  if (double_square) return "a level is a letter of rows 2 to " + last + ", row by row";
  return "a level is a letter of rows 2 to " + last + " from the diagonal on, row by row";
}

std::string CubeLevelsText(int n) {
  if (n < 2) return "no level: the first word is the whole cube";
  const std::string last = std::to_string(n);
  return "a level is a letter of lines (1, 2) to (" + last + ", " + last +
         ") from the diagonal on, line by line";
}

namespace {

void Line(std::string& out, std::string_view prefix, std::string_view key, std::uint64_t value) {
  out.append(prefix).append(key).push_back('\t');
  AppendDecimal(out, value);
  out.push_back('\n');
}

// The counts of `profile`: the totals, then each level reached.
void CountLines(std::string& out, std::string_view prefix, const SearchProfile& profile) {
  const LevelCounts totals = profile.Totals();
  Line(out, prefix, "nodes", totals.nodes);
  Line(out, prefix, "tried", totals.tried);
  Line(out, prefix, "cut", totals.cut);
  // The profile is const, so the empty tail is skipped here, not dropped: tried counts of 7, 2, 0,
  // 0 leave reached at 2.
  std::size_t reached = profile.levels().size();
  while (reached > 0 && profile.levels()[reached - 1].tried == 0) --reached;
  for (std::size_t k = 0; k < reached; ++k) {
    const LevelCounts& level = profile.levels()[k];
    const std::string number = std::to_string(k + 1);
    Line(out, prefix, "nodes." + number, level.nodes);
    Line(out, prefix, "tried." + number, level.tried);
    Line(out, prefix, "cut." + number, level.cut);
  }
}

}  // namespace

std::string ProfileText(const RunProfile& profile, const ProfileFacts& facts) {
  std::string out = "# " + facts.heading + "\n";
  if (facts.all) Line(out, "", "first_words", profile.first_words);
  Line(out, "", "squares", facts.squares);
  Line(out, "", "levels", static_cast<std::uint64_t>(profile.levels));
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", facts.seconds);
  out.append("seconds\t").append(seconds).push_back('\n');
  CountLines(out, "", profile.all);
  for (const FirstWordProfile& first_word : profile.by_first_word) {
    // The prefix ends in its own tab, so at position 12 the key nodes.3 follows 12 as a separate
    // column.
    std::string prefix;
    AppendDecimal(prefix, first_word.position);
    prefix.push_back('\t');
    out.append(prefix).append("word\t").append(first_word.word).push_back('\n');
    CountLines(out, prefix, first_word.profile);
  }
  return out;
}

}  // namespace tessellon::search
