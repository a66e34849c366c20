#ifndef TESSELLON_SEARCH_BULK_SEARCH_H_
#define TESSELLON_SEARCH_BULK_SEARCH_H_

// The command-line tool's searches: one first word, or every dictionary word of a length
// (--all), with the fast engine on any number of threads, in one of three output forms; of
// symmetric squares or of double squares (BulkOptions::double_squares), which differ only in
// how the engine is set up and in the report's opening lines.
//
// The work is cut into tasks that are numbered in output order (ordered_run.h): for one
// first word, the ways of filling its rows 2 and 3 (or row 2 for small squares); for --all,
// the first words, and for double squares on several threads each first word's search in
// pieces of its row 2 fillings. The output is the single-thread output, byte for byte, and
// streams.
//
// Stop (the flag that a signal sets): the tasks in progress end, the output ends with the
// squares found in order up to the first unfinished task, and the closing lines follow.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/dic.h"

namespace tessellon::search {

enum class OutputFormat {
  kReport,   // the window's report, line for line (per first word with --all)
  kSquares,  // one square per line: its rows, first word first, joined by single spaces
  kCount,    // one line per first word: the word, a tab, the number of its squares
};

struct BulkOptions {
  OutputFormat format = OutputFormat::kReport;
  int threads = 1;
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
};

// What a search needs from outside: the dictionary and the stop flag.
struct BulkContext {
  dictionary::TDic* dic = nullptr;
  const std::atomic<bool>* stop = nullptr;  // may be null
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
};

// The search for one first word of 1..255 characters.
BulkResult BulkSearchWord(const BulkContext& context, std::string_view first_word,
                          const BulkOptions& options, BulkSink& out);

// Every usable dictionary word of `size` letters (1..255), in capitals and in dictionary
// order (alphabetical; a word held twice is taken once), as the first word.
BulkResult BulkSearchAll(const BulkContext& context, int size, const BulkOptions& options,
                         BulkSink& out);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_BULK_SEARCH_H_
