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
// first rows that took longest; --no-single skips the one-thread run.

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

#include "dictionary/dic.h"
#include "search/fast_search-inl.h"
#include "search/fast_search.h"

namespace {

namespace search = tessellon::search;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Counter {
  static constexpr bool kCountOnly = true;
  bool Square(const char*) { return false; }
  void Count(int squares) { total += static_cast<std::uint64_t>(squares); }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }
  std::uint64_t total = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dic_file;
  int size = 0;
  std::string from;
  std::string to;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  search::DoubleRules rules{.one_orientation = true};
  bool symmetric = false;
  int slowest = 0;
  bool single = true;
  long shard_index = 0;
  long shard_count = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dic" && i + 1 < argc) {
      dic_file = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else if (arg == "--from" && i + 1 < argc) {
      from = argv[++i];
    } else if (arg == "--to" && i + 1 < argc) {
      to = argv[++i];
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--repeats") {
      rules.repeats = true;
    } else if (arg == "--shard" && i + 1 < argc) {
      std::sscanf(argv[++i], "%ld/%ld", &shard_index, &shard_count);
    } else if (arg == "--slowest" && i + 1 < argc) {
      slowest = std::atoi(argv[++i]);
    } else if (arg == "--no-single") {
      single = false;
    } else if (arg == "--symmetric") {
      symmetric = true;
    } else if (arg == "--no-popcnt") {
      search::FastEngine::AllowPopcnt(false);
    } else {
      std::fprintf(stderr, "double_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (dic_file.empty() || size < 2 || size > 255) {
    std::fprintf(stderr,
                 "usage: double_bench --dic FILE --size N [--from W] [--to W] [--threads N] "
                 "[--repeats] [--no-popcnt]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  tessellon::dictionary::TDic dic;
  dic.LoadDicFile(dic_file);
  const double load = Seconds(start);

  start = std::chrono::steady_clock::now();
  std::vector<std::string> words;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    dic.VisitRange(letter, static_cast<std::uint8_t>(size),
                   [&](std::string_view word, bool mark_a, bool mark_b, bool) {
                     if (mark_a || mark_b) return;
                     std::string upper(word);
                     for (char& c : upper) c = static_cast<char>(c & ~0x20);
                     if (words.empty() || words.back() != upper) words.push_back(upper);
                   });
  }
  search::FastAlphabet alphabet;
  alphabet.AddWords(words);
  search::RowTrie trie;
  // For symmetric squares: a tree per first letter.
  std::vector<search::RowTrie> letter_tries(26);
  bool taken = alphabet.Finish() && trie.Build(words, size, alphabet);
  for (int letter = 0; taken && symmetric && letter < 26; ++letter) {
    std::vector<std::string> list;
    for (const std::string& word : words) {
      if (word[0] == 'A' + letter) list.push_back(word);
    }
    taken = letter_tries[static_cast<std::size_t>(letter)].Build(list, size, alphabet);
  }
  if (!taken) {
    std::fprintf(stderr, "double_bench: the words cannot be taken\n");
    return 1;
  }
  const double build = Seconds(start);
  const auto first = std::lower_bound(words.begin(), words.end(), from) - words.begin();
  const auto last = to.empty() ? words.end() - words.begin()
                               : std::lower_bound(words.begin(), words.end(), to) - words.begin();
  std::printf("%zu words of %d letters, first rows %s..%s: %ld; load %.3f s, tree %.3f s%s\n",
              words.size(), size, from.c_str(), to.c_str(), static_cast<long>(last - first), load,
              build, search::FastEngine::UsesPopcnt() ? ", POPCNT" : "");

  std::mutex times_mutex;
  std::vector<std::pair<double, std::string>> times;
  auto run = [&](int count) {
    times.clear();
    std::atomic<long> next{first};
    std::atomic<std::uint64_t> total{0};
    const auto begin = std::chrono::steady_clock::now();
    auto work = [&] {
      search::FastEngine engine;
      Counter counter;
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
        if (slowest > 0) {
          const std::lock_guard lock(times_mutex);
          times.emplace_back(Seconds(word_start), word);
        }
      }
      total += counter.total;
    };
    std::vector<std::thread> team;
    for (int i = 1; i < count; ++i) team.emplace_back(work);
    work();
    for (std::thread& thread : team) thread.join();
    std::printf("%2d thread(s): %llu squares in %.3f s\n", count,
                static_cast<unsigned long long>(total.load()), Seconds(begin));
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
