// The two search engines side by side on a dictionary file:
//   engine_bench --dic FILE [--no-reference] [--threads N] [--repeat N] WORD...
// prints the dictionary's load time (the process's first load and a warm one), then per first
// word the time of each engine (the search alone: candidate lists, trees and search, loading
// excluded), their ratio, the all-core time and its ratio to the warm load, and whether every
// report is the reference's, line for line (the run time aside). With --no-reference the fast
// engine's reports are compared with each other only. The tool's times are the median of
// --repeat runs (5 by default).

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/fd_output.h"
#include "dictionary/dic.h"
#include "platform/cpu_count.h"
#include "platform/thread_pool.h"
#include "search/bulk_search.h"
#include "search/search_host.h"
#include "search/square_search.h"
#include "tests/support/memory_file.h"

namespace {

namespace search = tessellon::search;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A host that keeps the report as text, one line feed after each line, and does nothing else:
// its cost is timed with the engine's (the tests' recording host also logs every call).
class TextHost : public search::SearchHost {
 public:
  explicit TextHost(std::string word) : word_(std::move(word)) {}
  std::string EditText() override { return word_; }
  void ClearMemo() override { text.clear(); }
  void AppendLine(std::string_view line) override {
    text.append(line);
    text.push_back('\n');
  }
  void SetBusyCursor(bool) override {}
  void ShowStopPanel(bool) override {}
  void Yield() override {}
  std::int64_t NowMilliseconds() override { return search::SystemNowMilliseconds(); }

  std::string text;

 private:
  std::string word_;
};

// The report without the figure of its last line.
std::string WithoutRunTime(std::string text) {
  const std::size_t at = text.rfind("Run time (HH:MM:SS) ");
  if (at != std::string::npos) text.resize(at);
  return text;
}

struct Timed {
  double seconds = 0;
  std::string report;
};

Timed RunWindowEngine(const std::string& word, search::Engine engine) {
  TextHost host(word);
  search::SquareSearch run;
  run.engine = engine;
  const auto start = std::chrono::steady_clock::now();
  run.SearchBtnClick(host);
  return {Seconds(start), WithoutRunTime(host.text)};
}

// The tool's run: BulkSearchWord into an in-memory file.
Timed RunToolOnce(const std::string& word, int threads) {
  const tessellon::testing::MemoryFile report("report");
  tessellon::cli::FdOutput out(report.fd(), tessellon::cli::TerminalEncoding::Bytes(), false);
  search::BulkOptions options;
  options.threads = threads;
  search::BulkContext context;
  context.dic = tessellon::dictionary::PrimaryDic;
  const auto start = std::chrono::steady_clock::now();
  search::BulkSearchWord(context, word, options, out);
  out.Flush();
  Timed timed{Seconds(start), {}};
  timed.report = WithoutRunTime(report.Contents());
  return timed;
}

// The tool's run `repeat` times: the median time, and the report of the first run unless a
// later one differs (then the differing one, so that the comparison shows it).
Timed RunTool(const std::string& word, int threads, int repeat) {
  Timed first = RunToolOnce(word, threads);
  std::vector<double> times{first.seconds};
  for (int i = 1; i < repeat; ++i) {
    Timed again = RunToolOnce(word, threads);
    times.push_back(again.seconds);
    if (again.report != first.report) first.report = std::move(again.report);
  }
  std::sort(times.begin(), times.end());
  first.seconds = times[times.size() / 2];
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dic_file;
  bool reference = true;
  int repeat = 5;
  int threads = tessellon::platform::UsableCpuCount();
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dic" && i + 1 < argc) {
      dic_file = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-reference") {
      reference = false;
    } else {
      words.emplace_back(arg);
    }
  }
  if (dic_file.empty() || words.empty()) {
    std::fprintf(
        stderr,
        "usage: engine_bench --dic FILE [--no-reference] [--threads N] [--repeat N] WORD...\n");
    return 2;
  }
  tessellon::platform::ThreadPool::Shared().SetThreadLimit(threads);
  tessellon::dictionary::MakeDictionaries();
  auto* dic = tessellon::dictionary::PrimaryDic;
  const auto load_start = std::chrono::steady_clock::now();
  dic->LoadDicFile(dic_file);
  const double load = Seconds(load_start);
  if (!dic->Loaded) return 1;
  // Loads once the process has loaded: the search's goal is to cost less than one.
  std::vector<double> reloads;
  for (int i = 0; i < 5; ++i) {
    const auto reload_start = std::chrono::steady_clock::now();
    dic->LoadDicFile(dic_file);
    reloads.push_back(Seconds(reload_start));
  }
  std::sort(reloads.begin(), reloads.end());
  const double warm_load = reloads[reloads.size() / 2];
  std::printf("%s: %zu words, loaded in %.4f s (first load), %.4f s (warm, median of 5)\n",
              dic_file.c_str(), static_cast<std::size_t>(dic->EntryList.Count()), load, warm_load);
  std::printf("%-10s %9s %12s %10s %10s %9s %12s %9s %s\n", "word", "squares", "reference s",
              "fast s", "ratio", "tool 1t s", "tool all s", "all/load", "identical");
  double reference_total = 0;
  double fast_total = 0;
  for (const std::string& word : words) {
    const Timed fast = RunWindowEngine(word, search::Engine::kFast);
    const Timed tool_one = RunTool(word, 1, repeat);
    const Timed tool_all = RunTool(word, threads, repeat);
    Timed slow;
    if (reference) slow = RunWindowEngine(word, search::Engine::kReference);
    const std::string& truth = reference ? slow.report : fast.report;
    const bool identical =
        fast.report == truth && tool_one.report == truth && tool_all.report == truth;
    std::size_t squares = 0;
    for (std::size_t at = 0; (at = truth.find("\n#", at)) != std::string::npos; ++at) ++squares;
    char ratio[32] = "-";
    char slow_text[32] = "skipped";
    if (reference) {
      std::snprintf(ratio, sizeof ratio, "%.0fx", slow.seconds / fast.seconds);
      std::snprintf(slow_text, sizeof slow_text, "%.3f", slow.seconds);
    }
    std::printf("%-10s %9zu %12s %10.4f %10s %9.4f %12.4f %9.2f %s\n", word.c_str(), squares,
                slow_text, fast.seconds, ratio, tool_one.seconds, tool_all.seconds,
                tool_all.seconds / warm_load, identical ? "yes" : "NO");
    std::fflush(stdout);
    reference_total += slow.seconds;
    fast_total += fast.seconds;
  }
  if (reference && words.size() > 1) {
    std::printf("over the set: reference %.3f s, fast %.4f s, %.0fx\n", reference_total, fast_total,
                reference_total / fast_total);
  }
  return 0;
}
