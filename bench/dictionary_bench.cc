// Figures for the dictionary: memory of the entry list per word, loading a plain-text word
// list, and loading its compressed form against reading the same bytes into memory.
//
//   dictionary_bench [WORD_LIST] [--runs N]
//
// Each time is the median of N runs (default 7) on a warm file cache.
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/text_reader.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "platform/thread_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time of `work`, run `runs` times in a row on whatever state it captures. The middle of the
// sorted times is taken, and for an even number the upper of the two: 4 runs give index 2, the
// third smallest. `runs` must be at least 1, since an empty list has no middle; main sees to that.
template <typename Work>
double MedianMilliseconds(int runs, Work&& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The calling thread's processor time in milliseconds (user and system): on a machine shared
// with other work it changes less than the wall time.
double ThreadCpuMilliseconds() {
  // Seconds and nanoseconds are joined into milliseconds: 1 s and 500,000,000 ns give 1500.0. Time
  // spent by other threads on behalf of this one is not included.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The median of `runs` runs of `work` in the calling thread's processor time.
template <typename Work>
double MedianCpuMilliseconds(int runs, Work&& work) {
  // Same choice of the middle as in MedianMilliseconds. Work handed to pool threads would be
  // missing from the figure, so main pairs it with the one-thread build.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = ThreadCpuMilliseconds();
    work();
    times.push_back(ThreadCpuMilliseconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using tessellon::dictionary::TDic;
  std::string word_list = "/usr/share/dict/british-english-insane";
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is no number, and max turns that and negative values into one
      // run, which keeps the medians defined.
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      // Anything else is the word list's path; of several, the last one counts.
      word_list = arg;
    }
  }
  if (!tessellon::platform::FileExists(word_list)) {
    std::fprintf(stderr, "dictionary_bench: no file %s\n", word_list.c_str());
    // Status 2 means that nothing was measured; status 1 is kept for a compressed load that does
    // not match.
    return 2;
  }
  // The process id in the name keeps two benchmarks running at once from writing the same file.
  const std::string compressed = (std::filesystem::temp_directory_path() /
                                  ("dictionary_bench_" + std::to_string(::getpid()) + ".dic"))
                                     .string();

  TDic dic;
  // `dic` keeps what the last run loaded; the lines below take its count and memory and save it as
  // the compressed file that the later measurements read.
  const double plain_ms = MedianMilliseconds(runs, [&] { dic.LoadDicFile(word_list); });
  const std::size_t words = dic.EntryList.Count();
  const std::size_t memory = dic.EntryList.MemoryBytes();
  dic.SaveDicFile(compressed);

  const double text_read_ms =
      MedianMilliseconds(runs, [&] { tessellon::platform::ReadWholeFile(word_list); });
  // The file's bytes read as a load reads them (into memory of their own), and the same with
  // the plain-text reader after the read, on one thread and on all.
  const double large_read_ms =
      MedianMilliseconds(runs, [&] { tessellon::platform::ReadWholeFileLarge(word_list); });
  // The same read in processor time, so that the one-thread build's processor time is divided by a
  // figure of its own kind.
  const double large_read_cpu_ms =
      MedianCpuMilliseconds(runs, [&] { tessellon::platform::ReadWholeFileLarge(word_list); });
  // The result includes the read, so a ratio of 1.5 to the read alone means that building adds
  // half as much again. The text is read anew in each run because BuildEntriesFromText gets a
  // writable span of it. `text` is declared before `list` and therefore outlives it.
  const auto read_and_build = [&](int threads, bool cpu) {
    const auto work = [&] {
      auto text = tessellon::platform::ReadWholeFileLarge(word_list);
      tessellon::platform::CompactStringList list;
      tessellon::dictionary::TextReadOptions options;
      options.threads = threads;
      tessellon::dictionary::BuildEntriesFromText(std::span<char>(text.data(), text.size()), list,
                                                  nullptr, options);
    };
    return cpu ? MedianCpuMilliseconds(runs, work) : MedianMilliseconds(runs, work);
  };
  const double build_one_ms = read_and_build(1, false);
  const double build_one_cpu_ms = read_and_build(1, true);
  // A thread count of 0 stands for all threads, and the result is printed beside the shared pool's
  // limit.
  const double build_all_ms = read_and_build(0, false);
  const double read_ms =
      MedianMilliseconds(runs, [&] { tessellon::platform::ReadWholeFile(compressed); });
  // A second object, so that its entry count comes from the compressed file and can be held
  // against `words` from the plain one.
  TDic loaded;
  // The first compressed load of the process also starts the reader's worker threads.
  const double first_ms = MedianMilliseconds(1, [&] { loaded.LoadDicFile(compressed); });
  // Must come after the single first load, or the start of the threads would fall into one of
  // these runs.
  const double compressed_ms = MedianMilliseconds(runs, [&] { loaded.LoadDicFile(compressed); });
  // Read once outside the timing, so the two measurements that follow cover the splitting and
  // checks without any file access.
  const std::string bytes = tessellon::platform::ReadWholeFile(compressed);
  const double split_ms = MedianMilliseconds(runs, [&] {
    tessellon::platform::CompactStringList list;
    tessellon::dictionary::ReadCompressedEntries(bytes, list);
  });
  tessellon::dictionary::CompressedReadOptions one_thread;
  // Keeps the work on the calling thread, which shows what the worker threads bring.
  one_thread.worker_threads = false;
  const double one_thread_ms = MedianMilliseconds(runs, [&] {
    tessellon::platform::CompactStringList list;
    tessellon::dictionary::ReadCompressedEntries(bytes, list, one_thread);
  });
  // Compares the number of entries, not their texts; the exit status follows from it.
  const bool same = loaded.EntryList.Count() == words;
  // The file is no longer needed: its size is printed from `bytes`, which is still in memory.
  std::filesystem::remove(compressed);

  std::printf("word list:                   %s (%zu bytes)\n", word_list.c_str(),
              static_cast<std::size_t>(std::filesystem::file_size(word_list)));
  std::printf("words (entries):             %zu\n", words);
  // Both operands are converted to double first, so an empty word list prints nan or inf here and
  // does not stop the program.
  std::printf("entry bytes:                 %zu (%.2f per entry)\n", dic.EntryList.DataBytes(),
              static_cast<double>(dic.EntryList.DataBytes()) / static_cast<double>(words));
  // 6,000,000 bytes for 1,000,000 words would print 6.00. The limits in this line and in the
  // compressed load's are there for the reader; exceeding them does not change the exit status.
  std::printf("EntryList memory:            %zu bytes = %.2f bytes per word (limit 8)\n", memory,
              static_cast<double>(memory) / static_cast<double>(words));
  std::printf("plain-text load:             %.2f ms (reading its bytes: %.2f ms)\n", plain_ms,
              text_read_ms);
  std::printf("reading as a load reads:     %.2f ms\n", large_read_ms);
  // For example, 30 ms against a read of 20 ms prints 1.50 x.
  std::printf("read and build, one thread:  %.2f ms = %.2f x that reading\n", build_one_ms,
              build_one_ms / large_read_ms);
  std::printf("the same in processor time:  %.2f ms = %.2f x reading's %.2f ms\n", build_one_cpu_ms,
              build_one_cpu_ms / large_read_cpu_ms, large_read_cpu_ms);
  std::printf("read and build, %2u threads:  %.2f ms = %.2f x that reading\n",
              tessellon::platform::ThreadPool::Shared().ThreadLimit(), build_all_ms,
              build_all_ms / large_read_ms);
  std::printf("compressed file:             %zu bytes\n", bytes.size());
  std::printf("reading its bytes:           %.3f ms\n", read_ms);
  // The divisor is the plain ReadWholeFile of the compressed file, not of the word list, so both
  // sides handle the same bytes.
  std::printf("compressed load:             %.3f ms = %.2f x reading (limit 5)\n", compressed_ms,
              compressed_ms / read_ms);
  // Measured in separate runs, so the compressed load minus this figure gives the file's share
  // only roughly.
  std::printf(
      "  of which splitting/checks: %.3f ms (on the calling thread alone: %.3f ms; %u "
      "threads)\n",
      split_ms, one_thread_ms, tessellon::platform::ThreadPool::Shared().ThreadLimit());
  std::printf("first compressed load:       %.3f ms (starts the worker threads)\n", first_ms);
  // Divided by the plain list's word count, which makes it comparable with the EntryList figure
  // above.
  std::printf("memory after that load:      %.2f bytes per word\n",
              static_cast<double>(loaded.EntryList.MemoryBytes()) / static_cast<double>(words));
  std::printf("compressed load matches:     %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
