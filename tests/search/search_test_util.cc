#include "tests/search/search_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessellon::search::testing {

std::vector<std::string> CodedEntries(const std::vector<DicWord>& words) {
  std::vector<std::string> entries;
  std::string previous;
  for (const DicWord& w : words) {
    std::size_t shared = 0;
    while (shared < 15 && shared < w.word.size() && shared < previous.size() &&
           w.word[shared] == previous[shared]) {
      ++shared;
    }
    entries.push_back(std::string(1, static_cast<char>(0x80 | w.marks | shared)) +
                      w.word.substr(shared));
    previous = w.word;
  }
  return entries;
}

TestDictionary::TestDictionary(const std::vector<DicWord>& words)
    : dic_(std::make_unique<dictionary::TDic>()), previous_(dictionary::PrimaryDic) {
  for (const std::string& entry : CodedEntries(words)) dic_->EntryList.Add(entry);
  dic_->BuildLetterIndex();
  dictionary::PrimaryDic = dic_.get();
}

TestDictionary::~TestDictionary() { dictionary::PrimaryDic = previous_; }

std::vector<DicWord> Words(const std::vector<std::string>& words) {
  std::vector<DicWord> result;
  for (const std::string& w : words) result.push_back({w, 0});
  return result;
}

void RecordingHost::ClearMemo() {
  lines.clear();
  events.push_back("clear");
}

void RecordingHost::AppendLine(std::string_view line) {
  lines.emplace_back(line);
  events.push_back("line: " + std::string(line));
}

void RecordingHost::SetBusyCursor(bool busy) { events.push_back(busy ? "busy" : "normal"); }

void RecordingHost::ShowStopPanel(bool visible) {
  events.push_back(visible ? "panel on" : "panel off");
}

void RecordingHost::Yield() {
  ++yields;
  events.push_back("yield");
  if (on_yield) on_yield();
}

std::int64_t RecordingHost::NowMilliseconds() {
  if (clock.empty()) return 0;
  const std::int64_t now = clock.front();
  clock.pop_front();
  return now;
}

std::vector<std::string> ReportWithoutRunTime(const std::vector<std::string>& lines) {
  if (lines.empty()) {
    ADD_FAILURE() << "empty report";
    return {};
  }
  EXPECT_EQ(lines.back().rfind("Run time (HH:MM:SS) ", 0), 0u) << lines.back();
  return std::vector<std::string>(lines.begin(), lines.end() - 1);
}

}  // namespace tessellon::search::testing
