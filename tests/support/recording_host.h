#ifndef TESSELLON_TESTS_SUPPORT_RECORDING_HOST_H_
#define TESSELLON_TESTS_SUPPORT_RECORDING_HOST_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/bulk_search.h"
#include "search/search_host.h"

namespace tessellon::testing {

// A search host that records the report lines and, in `events`, every call in order
// ("clear", "busy", "normal", "panel on", "panel off", "yield" unless record_yields is false,
// and "line: TEXT"). The clock returns the queued times in turn (0 when none is left);
// `on_yield` runs at each yield.
class RecordingHost : public search::SearchHost {
 public:
  explicit RecordingHost(std::string text) : edit_text(std::move(text)) {}

  std::string EditText() override { return edit_text; }
  void ClearMemo() override;
  void AppendLine(std::string_view line) override;
  void SetBusyCursor(bool busy) override;
  void ShowStopPanel(bool visible) override;
  void Yield() override;
  std::int64_t NowMilliseconds() override;

  std::string edit_text;
  std::vector<std::string> lines;
  std::vector<std::string> events;
  std::deque<std::int64_t> clock;
  std::function<void()> on_yield;
  bool record_yields = true;
  int yields = 0;
};

// What a bulk run writes, kept as text.
struct TextSink : search::BulkSink {
  void SetPlain(bool) override {}
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_RECORDING_HOST_H_
