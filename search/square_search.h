#ifndef TESSELLON_SEARCH_SQUARE_SEARCH_H_
#define TESSELLON_SEARCH_SQUARE_SEARCH_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/candidate_list.h"
#include "search/search_host.h"

namespace tessellon::search {

// Which backtracking engine fills the rows. Both give the same report; kReference is the
// literal row-by-row search that the fast one is checked against.
enum class Engine { kReference, kFast };

// The search state that the main window owns, and the run. The window class derives from it,
// so these fields are the window's own; the tool and the tests use it as it is.
class SquareSearch {
 public:
  SquareSearch();
  virtual ~SquareSearch();

  // One whole run on host.EditText(), drawing words from dictionary::PrimaryDic and writing
  // the report through `host`. A call while a run is in progress (from one of its yields) is
  // refused and changes nothing.
  void SearchBtnClick(SearchHost& host);
  // Asks the run in progress to stop at its next yield.
  void StopPanelClick() { Tag = 1; }
  bool Running() const { return running_; }

  Engine engine = Engine::kFast;

  // The run's state, in declaration order.
  std::int32_t WordSize = 0;
  std::vector<std::string> Rows;           // entry 0 unused; 1..WordSize
  std::vector<CandidateList> Candidates;   // entry k-2 is row k's list
  std::int64_t CallCount = 0;
  std::int32_t SolutionCount = 0;
  // The stop flag: 0 go on, 1 Stop was clicked.
  int Tag = 0;

 private:
  bool running_ = false;
};

// The run time as "hh:nn:ss": whole days and the fraction of a second dropped.
std::string FormatRunTime(std::int64_t elapsed_milliseconds);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_SQUARE_SEARCH_H_
