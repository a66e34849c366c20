/*
 * Lets a running search, whenever it yields, push out waiting output and notice a request to stop.
 */
#include "cli/console_host.h"

namespace tessellon::cli {

ConsoleHost::ConsoleHost(search::SquareSearch& search, std::string first_word, FdOutput& out,
                         const std::atomic<bool>* stop_requested)
    : search_(search),
      first_word_(std::move(first_word)),
      out_(out),
      stop_requested_(stop_requested) {}

void ConsoleHost::Yield() {
  out_.Tick();
  // The flag is not cleared here, so later yields repeat the click; a null pointer means no stop
  // flag.
  if (stop_requested_ != nullptr && stop_requested_->load()) search_.StopPanelClick();
}

}  // namespace tessellon::cli
