#ifndef TESSELLON_SEARCH_BULK_SEARCH_H_
#define TESSELLON_SEARCH_BULK_SEARCH_H_

// The command-line tool's searches: one first word, or every dictionary word of a length
// (--all), with the fast engine on any number of threads, in one of three output forms; of
// symmetric squares or of double squares (BulkOptions::double_squares), which differ only in
// how the engine is set up and in the report's opening lines.
//
// The work is cut into tasks that are numbered in output order (ordered_run.h, task_plan.h).
// One first word on one thread, or of fewer than 3 letters, is one task; on several threads
// its search is cut by the ways of filling its row 2 (rows 2 and 3 for 5 letters and more when
// row 2 has fewer than 16 fillings per thread and those of rows 2 and 3 take at most 4 MiB),
// consecutive fillings making a task, at most 64 tasks per thread. For --all each chosen first
// word (first_words.h) is a task, and for double squares on several threads each is 32 tasks
// of its row 2 fillings. The output is the single-thread output, byte for byte, and streams;
// each first word's lines come from its FirstWordReport (report.h).
//
// Stop (the flag that a signal sets): the tasks in progress end, the output ends with the
// squares found in order up to the first unfinished task, and the closing lines follow.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/word_levels.h"
#include "search/first_words.h"
#include "search/report.h"
#include "search/search_stats.h"
#include "search/tree_estimate.h"

namespace tessellon::search {

class SharedBound;

struct BulkOptions {
  OutputFormat format = OutputFormat::kReport;
  // At most this many threads (0: as many as the process's thread limit, which the tool's
  // --threads sets for loading and searching alike; more than the limit counts as the limit).
  int threads = 0;
  // --all only: the first words whose position (from 0) is shard_index modulo shard_count.
  std::uint64_t shard_index = 0;
  std::uint64_t shard_count = 1;
  // --all only: only the first words from `from` to `to` (inclusive, in the run's order;
  // empty: no bound).
  std::string from;
  std::string to;
  // --all only: each line begins with the position of its first word and a tab.
  bool positions = false;
  // Output is handed on square by square (a terminal watches), not in large pieces.
  bool square_by_square = false;
  // Double word squares: rows and columns all words, the first row the first word, the
  // squares in the order of their rows from the second down. With --all each square comes
  // once, as the one of it and its transpose whose first row is before its first column.
  bool double_squares = false;
  // With double_squares: a word may appear more than once (symmetric squares included).
  bool repeats = false;
  // Count the search's profile (search_stats.h) into BulkResult::profile; with --all and
  // profile_each, each first word's too.
  bool profile = false;
  bool profile_each = false;
  // --all only: weigh each first word's part of the run by an estimate of its tree (a few
  // probes of each at the start) and tell the sink the share done (BulkSink::WorkDone).
  bool weigh_progress = false;
};

// Where a run's output goes, in order, in whole lines, from one thread at a time.
class BulkSink {
 public:
  virtual ~BulkSink() = default;
  // Before the first Write: true when no byte of the output is 128 or above.
  virtual void SetPlain(bool plain) = 0;
  virtual void Write(std::string_view text) = 0;
  // After each piece of output (at least four times a second while a run goes on): the
  // tasks written of all (first words for --all) and the squares written so far.
  virtual void Progress(std::uint64_t /*tasks_done*/, std::uint64_t /*tasks*/,
                        std::uint64_t /*squares*/) {}
  // With BulkOptions::weigh_progress, before each Progress: the share of the run's estimated
  // work that the tasks ended so far hold (0 to 1; not in output order: the tasks run ahead).
  virtual void WorkDone(double /*share*/) {}
};

// What a search needs from outside: the dictionary (REQUIRES: not null; its letter index is
// built when stale), the stop flag and the clock that times each first word.
struct BulkContext {
  BulkContext() = default;
  BulkContext(dictionary::TDic* dictionary, const std::atomic<bool>* stop_flag,
              std::function<std::int64_t()> clock = {})
      : dic(dictionary), stop(stop_flag), now(std::move(clock)) {}

  dictionary::TDic* dic = nullptr;
  const std::atomic<bool>* stop = nullptr;  // may be null
  // Milliseconds since a fixed origin, called from any of the run's threads (empty: the
  // system's, SystemNowMilliseconds). Tests inject a clock here.
  std::function<std::int64_t()> now;
  // A bounded search (level_bound.h), for the best squares of double squares: the partial
  // squares that cannot become one of the best by these levels are dropped, and a square
  // found is written only when it still can be (the order of those written is kept). Both
  // null, or both set.
  const dictionary::WordLevels* levels = nullptr;
  SharedBound* bound = nullptr;
};

struct BulkResult {
  // False, nothing written, when the dictionary holds words that the fast engine cannot
  // take; the caller then runs the row-by-row search (one word) or gives up (--all).
  bool taken = false;
  // False when stopped before the end.
  bool complete = true;
  // --all, when stopped: the first word whose output is not whole, and its position.
  std::string resume_word;
  std::uint64_t resume_position = 0;
  // The squares written.
  std::uint64_t squares = 0;
  // With BulkOptions::profile: the counts of the search (for --all, of the first words whose
  // output is whole).
  RunProfile profile;
  // --all: the order of first words and the positions that the range takes in it.
  FirstWordOrder order;
};

// The parts that every bulk run shares (the grid shapes' runs too):
// the threads a run takes: the process's limit (the tool's --threads), lowered by
// options.threads;
int RunThreads(const BulkOptions& options);
// the dictionary, its letter index built when stale (REQUIRES: context.dic is not null);
const dictionary::TDic& RunDictionary(const BulkContext& context);
// the first words that the options choose (--all), and the order that they come from;
FirstWordChoice ChoiceOfFirstWords(const BulkOptions& options);
FirstWordOrder OrderOfFirstWords(const std::vector<const std::vector<std::string>*>& lists,
                                 const BulkOptions& options);
// the levels of a square of n letters a side in the profile (search_stats.h).
int ProfileLevels(int n, const BulkOptions& options);

// The search for one first word of 1..255 characters.
BulkResult BulkSearchWord(const BulkContext& context, std::string_view first_word,
                          const BulkOptions& options, BulkSink& out);

// Every usable dictionary word of `size` letters (1..255), in capitals and in dictionary
// order (alphabetical; a word held twice is taken once), as the first word.
BulkResult BulkSearchAll(const BulkContext& context, int size, const BulkOptions& options,
                         BulkSink& out);

// What an estimate of a run gives: `taken` as BulkResult's.
struct BulkEstimate {
  bool taken = false;
  TreeEstimate estimate;
};

// The estimate (tree_estimate.h) of the tree that BulkSearchAll walks with the same
// arguments, on estimate.threads threads, without searching it.
BulkEstimate EstimateAll(const BulkContext& context, int size, const BulkOptions& options,
                         const EstimateOptions& estimate);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_BULK_SEARCH_H_
