// The square engine's walk on its own, without the tool around it:
//   double_bench --dic FILE --size N [--from WORD] [--to WORD] [--threads N] [--repeats]
//                [--shard I/M] [--symmetric] [--no-popcnt] [--slowest K] [--no-single]
// counts the double squares of order N whose first row lies from --from up to, not
// including, --to (capitals; defaults: every word; --shard: those whose position among them
// is I modulo M), one orientation of each (the first row
// before the first column), or with --symmetric the symmetric squares of those first words,
// and prints the dictionary's load time, the time to make the trees, and the search's time
// and count on one thread and on --threads threads. --no-popcnt counts bits without the
// instruction, for a side-by-side measurement of what it brings; --slowest K lists the K
// first rows that took longest; --no-single skips the one-thread run. Each run also prints
// the letters its walks placed, a measure of the work that does not depend on the load.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/engine_bench_words.h"
#include "dictionary/dic.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"

namespace bench = tessellon::bench;
namespace search = tessellon::search;
using bench::Counter;
using bench::Seconds;

int main(int argc, char** argv) {
  bench::WordRun word_run;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  search::DoubleRules rules{.one_orientation = true};
  bool symmetric = false;
  int slowest = 0;
  bool single = true;
  long shard_index = 0;
  long shard_count = 1;
  const std::vector<bench::BenchOption> own = {
      {"--threads", true, [&](const char* v) { threads = std::max(1, std::atoi(v)); }},
      {"--repeats", false, [&](const char*) { rules.repeats = true; }},
      {"--shard", true,
       [&](const char* v) { std::sscanf(v, "%ld/%ld", &shard_index, &shard_count); }},
      {"--slowest", true, [&](const char* v) { slowest = std::atoi(v); }},
      {"--no-single", false, [&](const char*) { single = false; }},
      {"--symmetric", false, [&](const char*) { symmetric = true; }},
      {"--no-popcnt", false, [](const char*) { search::FastEngine::AllowPopcnt(false); }},
  };
  if (!bench::ReadWordRunArguments(argc, argv, "double_bench",
                                   "double_bench --dic FILE --size N [--from W] [--to W] "
                                   "[--threads N] [--repeats] [--no-popcnt]",
                                   word_run, own)) {
    return 2;
  }
  const int size = word_run.size;
  auto start = std::chrono::steady_clock::now();
  tessellon::dictionary::TDic dic;
  dic.LoadDicFile(word_run.dic_file);
  const double load = Seconds(start);

  start = std::chrono::steady_clock::now();
  const std::vector<std::string> words = bench::CapitalWords(dic, size);
  search::FastAlphabet alphabet;
  alphabet.AddWords(words);
  search::RowTrie trie;
  // For symmetric squares: a tree per first letter.
  std::vector<search::RowTrie> letter_tries;
  const bool taken = alphabet.Finish() && trie.Build(words, size, alphabet) &&
                     (!symmetric || bench::BuildLetterTries(words, size, alphabet, letter_tries));
  if (!taken) {
    std::fprintf(stderr, "double_bench: the words cannot be taken\n");
    return 1;
  }
  const double build = Seconds(start);
  const std::pair<long, long> range = bench::FirstWordRange(words, word_run);
  const long first = range.first;
  const long last = range.second;
  std::printf("%zu words of %d letters, first rows %s..%s: %ld; load %.3f s, tree %.3f s%s\n",
              words.size(), size, word_run.from.c_str(), word_run.to.c_str(), last - first, load,
              build, search::FastEngine::UsesPopcnt() ? ", POPCNT" : "");

  std::mutex times_mutex;
  std::vector<std::pair<double, std::string>> times;
  auto run = [&](int count) {
    times.clear();
    std::atomic<long> next{first};
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> letters{0};
    const auto begin = std::chrono::steady_clock::now();
    auto work = [&] {
      search::FastEngine engine;
      Counter counter;
      std::uint64_t placed = 0;
      std::vector<const search::RowTrie*> rows(static_cast<std::size_t>(size - 1));
      for (long at; (at = next.fetch_add(1)) < last;) {
        if ((at - first) % shard_count != shard_index) continue;
        const std::string& word = words[static_cast<std::size_t>(at)];
        if (symmetric) {
          for (int k = 1; k < size; ++k) rows[k - 1] = &letter_tries[word[k] - 'A'];
          engine.Reset(word, rows, alphabet, '\n');
        } else {
          engine.ResetDouble(word, trie, alphabet, '\n', rules);
        }
        const auto word_start = std::chrono::steady_clock::now();
        engine.Search(counter);
        placed += engine.Steps();
        if (slowest > 0) {
          const std::lock_guard lock(times_mutex);
          times.emplace_back(Seconds(word_start), word);
        }
      }
      total += counter.total;
      letters += placed;
    };
    std::vector<std::thread> team;
    for (int i = 1; i < count; ++i) team.emplace_back(work);
    work();
    for (std::thread& thread : team) thread.join();
    std::printf("%2d thread(s): %llu squares, %llu letters placed, in %.3f s\n", count,
                static_cast<unsigned long long>(total.load()),
                static_cast<unsigned long long>(letters.load()), Seconds(begin));
    double summed = 0;
    for (const auto& time : times) summed += time.first;
    if (slowest > 0) std::printf("   first rows' times add up to %.1f s\n", summed);
    std::sort(times.rbegin(), times.rend());
    for (int i = 0; i < slowest && i < static_cast<int>(times.size()); ++i) {
      std::printf("   %s %.3f s\n", times[static_cast<std::size_t>(i)].second.c_str(),
                  times[static_cast<std::size_t>(i)].first);
    }
    return Seconds(begin);
  };
  const double one = single || threads == 1 ? run(1) : 0;
  if (threads > 1 && !single) {
    run(threads);
  } else if (threads > 1) {
    const double all = run(threads);
    std::printf("speed-up %.2fx on %d threads (%.2fx per thread)\n", one / all, threads,
                one / all / threads);
  }
  return 0;
}
