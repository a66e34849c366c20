#ifndef TESSELLON_CLI_CONSOLE_HOST_H_
#define TESSELLON_CLI_CONSOLE_HOST_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/fd_output.h"
#include "search/search_host.h"
#include "search/square_search.h"

namespace tessellon::cli {

// The search host of the command-line tool's row-by-row run. The edit box's text is the word
// given; the memo is the tool's output, which receives each line and a line feed in the
// terminal's encoding (see FdOutput for when it is written); the cursor and the stop panel
// do nothing; a yield hands on what waited long enough and turns a stop request (the flag
// that the tool's signal handler sets) into StopPanelClick.
class ConsoleHost : public search::SearchHost {
 public:
  ConsoleHost(search::SquareSearch& search, std::string first_word, FdOutput& out,
              const std::atomic<bool>* stop_requested);

  std::string EditText() override { return first_word_; }
  void ClearMemo() override {}
  void AppendLine(std::string_view line) override { out_.AppendLine(line); }
  void SetBusyCursor(bool) override {}
  void ShowStopPanel(bool) override {}
  void Yield() override;
  std::int64_t NowMilliseconds() override { return search::SystemNowMilliseconds(); }

 private:
  search::SquareSearch& search_;
  std::string first_word_;
  FdOutput& out_;
  const std::atomic<bool>* stop_requested_;
};

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_CONSOLE_HOST_H_
