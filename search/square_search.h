#ifndef TESSELLON_SEARCH_SQUARE_SEARCH_H_
#define TESSELLON_SEARCH_SQUARE_SEARCH_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/candidate_list.h"
#include "search/report.h"
#include "search/search_host.h"

namespace tessellon::dictionary {
class TDic;
}

namespace tessellon::search {

// Which backtracking engine fills the rows. Both give the same report; kReference is the
// literal row-by-row search that the fast one is checked against.
enum class Engine { kReference, kFast };

// The largest square: the run hands the word length to the dictionary's range as one byte.
inline constexpr int kMaxWordSize = 255;

// The report lines of a first word that is not searched.
inline constexpr std::string_view kNoFirstWordLine = "No first word given: nothing to search";
// Followed by the length and kTooLongLineEnd.
inline constexpr std::string_view kTooLongLineStart = "First word too long: ";
inline constexpr std::string_view kTooLongLineEnd = " characters, at most 255";

// The search state that the main window owns, and the run. The window class derives from it,
// so these fields are the window's own; the tool and the tests use it as it is.
//
// A run (SearchBtnClick) finds every symmetric square whose first row, and so first column,
// is the first word W of n characters: row k must begin with letter k of W. It builds one
// sorted candidate list per row 2..n from the dictionary (words of n letters beginning with
// that letter, MarkA and MarkB words left out, in capitals), then backtracks depth first:
// TryRow(k) places each candidate of row k in list order and goes on to row k + 1 when the
// first k letters of the row equal column k read down rows 1..k. The report:
//   "Check for word squares starting with " W
//   "Check %d words starting with %s"        one line per row 2..n
//   ""
//   "" "#N" and the n rows                   per square, in the order found
//   "No solutions found"                     only when there is none
//   ""
//   "Run time (HH:MM:SS) " hh:nn:ss
// The host yields (lets a Stop click in) at the top of every candidate iteration while
// CallCount is a multiple of 4096, and after each square. After Stop every TryRow returns at
// once; loops in progress still finish, so squares of the last row still appear.
//
// First words outside 2..255 characters: one character is a 1 x 1 square by itself (the
// report shows it as square #1); an empty word, or one of more than 255 characters, is not
// searched: after the heading the report holds kNoFirstWordLine or the too-long line and
// nothing else, and the search state is emptied (WordSize 0, no rows, no lists).
class SquareSearch {
 public:
  SquareSearch();
  virtual ~SquareSearch();

  // One whole run on host.EditText(), drawing words from `dic` (dictionary::PrimaryDic when
  // not given; none: no words) and writing the report through `host`. A call while a run is
  // in progress (from one of its yields) is refused and changes nothing.
  void SearchBtnClick(SearchHost& host);
  void SearchBtnClick(SearchHost& host, dictionary::TDic* dic);
  // Asks the run in progress to stop at its next yield.
  void StopPanelClick() { Tag = 1; }
  bool Running() const { return running_; }

  // The engine of the next run.
  Engine engine = Engine::kFast;

  // The run's state, in declaration order.
  std::int32_t WordSize = 0;
  std::vector<std::string> Rows;          // entry 0 unused; 1..WordSize
  std::vector<CandidateList> Candidates;  // entry k-2 is row k's list
  std::int64_t CallCount = 0;
  std::int32_t SolutionCount = 0;
  // The stop flag: 0 go on, 1 Stop was clicked.
  int Tag = 0;

 private:
  // The steps of a run; host_ is set while one is in progress.
  void BuildCandidates();
  void SearchSquares();  // from row 2 on; a 1 x 1 square is complete at once
  void TryRow(std::int32_t k);
  std::string ColumnWord(std::int32_t k) const;
  std::string RowPrefix(std::int32_t k) const;
  void ShowSolution();
  void FreeCandidates();
  // Appends the lines of `text` (each ended by a line feed) to the memo, and empties it.
  void HandOn(std::string& text);

  bool running_ = false;
  FirstWordReport* report_ = nullptr;  // the report of the run in progress
  SearchHost* host_ = nullptr;
  dictionary::TDic* dic_ = nullptr;
};

// Adds to `list` the words of `dic` that a run takes for a row whose first letter is
// `letter`: those of `size` letters beginning with it (without regard to case), MarkA and
// MarkB words left out, in capitals (a to z changed, every other byte kept). No dictionary
// gives none.
void FillCandidateList(dictionary::TDic* dic, char letter, std::uint8_t size, CandidateList& list);

// What the first-word edit box does to typed text: every letter becomes a capital, the
// letters a to z and the Latin-1 letters from U+00E0 to U+00FE (except the division sign
// U+00F7); U+00DF and U+00FF have no capital in Latin-1 and stay. Text is one byte per character.
std::string EditBoxUpperCase(std::string_view text);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_SQUARE_SEARCH_H_
