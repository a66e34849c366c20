#ifndef TESSELLON_CLI_SEARCH_OPTIONS_H_
#define TESSELLON_CLI_SEARCH_OPTIONS_H_

// tessellon-search's command line: what it asks for, its options' table, and its help.
//
// An option is one entry of the table in search_options.cc (name, letter, value, help text,
// and what it sets here); one that depends on others adds its test to the checks after the
// table, in the same file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/fold_options.h"
#include "cli/options.h"
#include "cli/shape_options.h"
#include "search/bulk_search.h"
#include "search/square_search.h"

namespace tessellon::cli {

struct SearchOptions {
  std::string dic_file;  // empty: the window's dictionary
  FoldChoice fold;       // --fold, --encoding
  bool exact = false;
  search::Engine engine = search::Engine::kFast;
  std::vector<std::string> words;  // as given, in the terminal's encoding
  int all_size = 0;                // --all N; 0: the WORDs
  std::string from;                // as given
  std::string to;
  int threads = 0;  // 0: the pool's default
  std::optional<bool> progress;
  search::BulkOptions bulk;
  bool format_given = false;  // --format given
  ShapeOptions shapes;        // --rows, --pattern, --include, --distinct, --cube
  std::string levels;         // --levels SOURCE; empty: none
  int max_level = -1;         // --max-level L; -1: no bound
  std::size_t best = 0;       // --best K; 0: every square
  // --stats[=FILE]: the run's profile on standard error (FILE empty) or into FILE.
  std::optional<std::string> stats;
  std::string certificate;            // --certificate FILE; empty: none
  bool check_certificates = false;    // --check-certificates: the WORDs are certificates
  std::string merged_output;          // --output MERGED, with --check-certificates
  bool estimate = false;              // --estimate
  std::uint64_t probes = 0;           // --probes N; 0: the default
  std::optional<std::uint64_t> seed;  // --seed N
};

// What the command line asks for.
enum class SearchAction { kRun, kHelp, kVersion };

// The options' table; each entry's apply writes into `options`.
std::vector<Option> SearchOptionTable(SearchOptions& options);

// Reads the command line into `options`. Throws UsageError for a wrong one.
SearchAction ParseSearchArguments(int argc, char** argv, SearchOptions& options);

// What `--help` prints: the usage lines, then the help.
std::string SearchHelp();

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_SEARCH_OPTIONS_H_
