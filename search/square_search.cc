/*
 * Runs one word-square search from start to end: the first word comes from the host, each later
 * row gets a candidate list from the dictionary, and the rows are filled by the fast engine or by
 * the recursive TryRow. Both paths leave a finished square in Rows and call ShowSolution. Report
 * text is gathered in a string and HandOn passes it to the host a line at a time. The steps share
 * the object's fields, so their order matters: Rows[1] and WordSize are set before the lists are
 * built, and the lists before the search.
 */
#include "search/square_search.h"

#include <cstdio>
#include <string>

#include "dictionary/dic.h"
#include "platform/ascii.h"
#include "search/fast_search.h"
#include "search/report.h"

namespace tessellon::search {

namespace {

// The run yields while CallCount has these low bits all zero (a multiple of 4096).
constexpr std::int64_t kYieldMask = 4096 - 1;

// The candidates are capital copies: only a to z change.
std::string UpperCaseLetters(std::string_view word) { return platform::UpperAscii(word); }

}  // namespace

SquareSearch::SquareSearch() = default;
SquareSearch::~SquareSearch() = default;

void SquareSearch::SearchBtnClick(SearchHost& host) {
  SearchBtnClick(host, dictionary::PrimaryDic);
}

void SquareSearch::SearchBtnClick(SearchHost& host, dictionary::TDic* dic) {
  // A nested call from a yield would resize Candidates while TryRow holds a reference to one of
  // its lists, so it leaves before touching a field.
  if (running_) return;
  // Marks the run in progress until this call returns, however it returns.
  struct InProgress {
    explicit InProgress(SquareSearch& s, SearchHost& h, dictionary::TDic* d) : search(s) {
      search.running_ = true;
      search.host_ = &h;
      search.dic_ = d;
    }
    ~InProgress() {
      search.running_ = false;
      search.host_ = nullptr;
      search.dic_ = nullptr;
      // The report is a local of the try block below and is already destroyed here, so the pointer
      // must not be kept.
      search.report_ = nullptr;
    }
    SquareSearch& search;
  } in_progress(*this, host, dic);
  bool busy_shown = false;
  try {
    const std::string word = host.EditText();
    SolutionCount = 0;
    // A stop left over from an earlier run would make TryRow(2) return at once.
    Tag = 0;
    host.ClearMemo();

    const std::size_t length = word.size();
    FirstWordReport report(OutputFormat::kReport, word);
    std::string text;
    // BuildCandidates narrows the length to one byte, where 256 would turn into 0.
    if (length == 0 || length > static_cast<std::size_t>(kMaxWordSize)) {
      WordSize = 0;
      Rows.clear();
      Candidates.clear();
      report.Heading(text);
      if (length == 0) {
        text.append(kNoFirstWordLine);
      } else {
        text.append(kTooLongLineStart).append(std::to_string(length)).append(kTooLongLineEnd);
      }
      text.push_back('\n');
      HandOn(text);
      return;
    }

    WordSize = static_cast<std::int32_t>(length);
    // A word of 4 letters gets 3 lists, entries 0 to 2 for rows 2 to 4, and 5 entries in Rows.
    Candidates.resize(WordSize - 1);
    Rows.resize(WordSize + 1);
    Rows[1] = word;
    FreeCandidates();  // each row starts with a new, empty list

    report_ = &report;
    report.Heading(text);
    HandOn(text);
    host.SetBusyCursor(true);
    host.ShowStopPanel(true);
    busy_shown = true;
    const std::int64_t start = host.NowMilliseconds();
    CallCount = 0;

    BuildCandidates();
    report.EndOfHead(text);
    HandOn(text);
    SearchSquares();

    host.SetBusyCursor(false);
    host.ShowStopPanel(false);
    busy_shown = false;
    // The time includes building the lists, since start was read before BuildCandidates.
    const std::int64_t end = host.NowMilliseconds();
    report.Close(text, end - start);
    HandOn(text);
    FreeCandidates();
  } catch (...) {
    // A host that fails (the tool's output closed, say) ends the run; it leaves no busy
    // cursor, no stop panel and no lists behind, and the next run may start.
    FreeCandidates();
    if (busy_shown) {
      // A second failure here is dropped, so that the exception passed on is the first one.
      try {
        host.SetBusyCursor(false);
        host.ShowStopPanel(false);
      } catch (...) {
      }
    }
    throw;
  }
}

void SquareSearch::BuildCandidates() {
  const std::string& word = Rows[1];
  const auto size = static_cast<std::uint8_t>(WordSize);
  std::string text;
  for (std::int32_t k = 2; k <= WordSize; ++k) {
    const char letter = word[k - 1];
    CandidateList& list = Candidates[k - 2];
    FillCandidateList(dic_, letter, size, list);
    report_->Count(text, list.Count(), letter);
    HandOn(text);
  }
}

// Words are added to what the list already holds, so a run empties its lists first. The walk moves
// the dictionary's own cursor, so two walks of this kind must not overlap.
void FillCandidateList(dictionary::TDic* dic, char letter, std::uint8_t size, CandidateList& list) {
  if (dic == nullptr) return;
  dic->SetRange(letter, size, letter, size);
  std::string entry_word;
  std::int32_t entry_index = 0;
  bool mark_a = false;
  bool mark_b = false;
  bool mark_c = false;
  while (dic->GetNextWord(entry_word, entry_index, mark_a, mark_b, mark_c)) {
    if (mark_a || mark_b) continue;
    list.Add(UpperCaseLetters(entry_word));
  }
}

void SquareSearch::SearchSquares() {
  // A single letter has no candidate lists, so TryRow(2) would index an empty vector.
  if (WordSize == 1) {
    ShowSolution();
    return;
  }
  // The fast engine finds the same squares in the same order; it declines lists it cannot
  // take, which the row-by-row search then handles.
  if (engine == Engine::kFast &&
      FastSearchLists(
          Rows[1], Candidates,
          [this](const char* grid) {
            // Rows lie WordSize + 1 bytes apart in the grid: with 4 letters, row 3 starts at byte
            // 10. Row 1 is in Rows already.
            for (std::int32_t k = 2; k <= WordSize; ++k) {
              Rows[k].assign(grid + static_cast<std::size_t>(k - 1) * (WordSize + 1), WordSize);
            }
            ShowSolution();
          },
          [this] { host_->Yield(); }, Tag)) {
    return;
  }
  TryRow(2);
}

void SquareSearch::TryRow(std::int32_t k) {
  if (Tag != 0) return;
  ++CallCount;
  const CandidateList& list = Candidates[k - 2];
  const std::size_t count = list.Count();
  for (std::size_t i = 0; i < count; ++i) {
    if ((CallCount & kYieldMask) == 0) host_->Yield();
    Rows[k] = list[i];
    // With CARD and AREA placed, REAR fits row 3: column 3 reads R, E, A and the row begins REA.
    // Rows[k] must be set first, as both sides read it; their last letter is the same cell. No
    // undo is needed, because the next candidate overwrites the row.
    if (ColumnWord(k) == RowPrefix(k)) {
      if (k == WordSize) {
        ShowSolution();
      } else {
        TryRow(k + 1);
      }
    }
  }
}

std::string SquareSearch::ColumnWord(std::int32_t k) const {
  std::string column;
  column.reserve(k);
  for (std::int32_t row = 1; row <= k; ++row) column += Rows[row][k - 1];
  return column;
}

std::string SquareSearch::RowPrefix(std::int32_t k) const { return Rows[k].substr(0, k); }

void SquareSearch::ShowSolution() {
  ++SolutionCount;
  std::string grid;
  for (std::int32_t row = 1; row <= WordSize; ++row) grid.append(Rows[row]).push_back('\n');
  std::string text;
  report_->Square(text, grid);
  HandOn(text);
  host_->Yield();
}

void SquareSearch::HandOn(std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    // Each line must end in a line feed: without one, find gives npos, end + 1 wraps to 0 and the
    // loop starts again.
    const std::size_t end = text.find('\n', at);
    host_->AppendLine(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  text.clear();
}

void SquareSearch::FreeCandidates() {
  // The slots stay and their lists are replaced by empty ones, so BuildCandidates can still index
  // them.
  for (CandidateList& list : Candidates) list = CandidateList();
}

std::string EditBoxUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Where char is signed, bytes from 0x80 up are negative, so the range test needs the unsigned
    // value. Capitals lie 0x20 lower in both ranges: 0xE9 becomes 0xC9.
    const auto byte = static_cast<unsigned char>(c);
    if (platform::IsAsciiLower(c) || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
      c = static_cast<char>(byte - 0x20);
    }
  }
  return upper;
}

}  // namespace tessellon::search
