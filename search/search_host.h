#ifndef TESSELLON_SEARCH_SEARCH_HOST_H_
#define TESSELLON_SEARCH_SEARCH_HOST_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tessellon::search {

// What a search run needs of its window: the window implements it, and so do the
// command-line tool and the tests.
class SearchHost {
 public:
  virtual ~SearchHost() = default;

  // The current text of the first-word edit box, unchanged.
  virtual std::string EditText() = 0;
  // The report memo: remove all lines; append one line (an empty string appends an empty line).
  virtual void ClearMemo() = 0;
  virtual void AppendLine(std::string_view line) = 0;
  // The program-wide busy cursor on or off.
  virtual void SetBusyCursor(bool busy) = 0;
  // Shows or hides the stop panel and repaints it at once.
  virtual void ShowStopPanel(bool visible) = 0;
  // Lets pending window messages run (a Stop click among them) and returns when none is left.
  virtual void Yield() = 0;
  // The current time in milliseconds since an arbitrary fixed origin: the run takes it at its
  // start and end and shows the difference. Tests inject a clock here.
  virtual std::int64_t NowMilliseconds() = 0;
};

// A host's clock from the system. It is the monotonic clock, not the local date and time: the
// run only measures an interval, and a wall clock that is set back or moves for daylight
// saving in the middle of a run would show a run time off by that step.
std::int64_t SystemNowMilliseconds();

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_SEARCH_HOST_H_
