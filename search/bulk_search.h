#ifndef TESSELLON_SEARCH_BULK_SEARCH_H_
#define TESSELLON_SEARCH_BULK_SEARCH_H_

// The command-line tool's searches: one first word, or every dictionary word of a length
// (--all), with the fast engine on any number of threads, in one of three output forms.
//
// The work is cut into tasks that are numbered in output order: for one first word, the ways
// of filling its rows 2 and 3 (or row 2 for small squares); for --all, the first words. Worker
// threads take the tasks in turn and each writes its task's output into a buffer of its own;
// the calling thread writes the buffers strictly in task order as they complete, so the
// output is the single-thread output, byte for byte, and streams. Workers run at most a fixed
// number of tasks ahead of the writer, which bounds the memory held in buffers.
//
// Stop (the flag set by Ctrl-C): the tasks in progress end, the output ends with the squares
// found in order up to the first unfinished task, and the closing lines follow.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/dic.h"
#include "search/console_host.h"

namespace tessellon::search {

enum class OutputFormat {
  kReport,   // the window's report, line for line (per first word with --all)
  kSquares,  // one square per line: its rows, first word first, joined by single spaces
  kCount,    // one line per first word: the word, a tab, the number of its squares
};

struct BulkOptions {
  OutputFormat format = OutputFormat::kReport;
  int threads = 1;
  // --all only: the first words whose position (from 0) is shard_index modulo shard_count.
  std::uint64_t shard_index = 0;
  std::uint64_t shard_count = 1;
  // --all only: each line begins with the position of its first word and a tab.
  bool positions = false;
};

// Bytes to a file descriptor through a large buffer; the words' bytes (Latin-1) are turned
// into the terminal's encoding on the way unless set_plain(true) says none is 128 or above.
class BulkOutput {
 public:
  BulkOutput(int fd, TerminalEncoding encoding);
  void set_plain(bool plain) { plain_ = plain; }
  void Write(std::string_view bytes);
  // Throws OutputClosed on a closed pipe and platform::IoError on any other write error.
  void Flush();

 private:
  static constexpr std::size_t kBufferBytes = 1 << 22;
  static constexpr std::size_t kDirectBytes = 1 << 18;
  void WriteOut(const char* data, std::size_t size);

  int fd_;
  TerminalEncoding encoding_;
  bool plain_ = false;
  std::string buffer_;
};

// What a search needs from outside: the dictionary, the stop flag and the clock.
struct BulkContext {
  dictionary::TDic* dic = nullptr;
  const std::atomic<bool>* stop = nullptr;  // may be null
};

// The search for one first word of 1..255 characters. Returns false, having written
// nothing, when the dictionary holds words that the fast engine cannot take; the caller then
// runs the row-by-row search.
bool BulkSearchWord(const BulkContext& context, std::string_view first_word,
                    const BulkOptions& options, BulkOutput& out);

// Every usable dictionary word of `size` letters (1..255), in capitals and in dictionary
// order (alphabetical; a word held twice is taken once), as the first word. Returns false as
// BulkSearchWord does.
bool BulkSearchAll(const BulkContext& context, int size, const BulkOptions& options,
                   BulkOutput& out);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_BULK_SEARCH_H_
