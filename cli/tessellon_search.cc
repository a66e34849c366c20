// tessellon-search: the search report for first words on standard output, line for line
// what the window's memo shows, or the squares of every first word of a length (--all). The
// runs live in search/; this file reads the options, finds and loads the dictionary, and
// connects the runs to the terminal, the signals and the exit status.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console_host.h"
#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "cli/progress_line.h"
#include "cli/search_options.h"
#include "cli/search_records.h"
#include "cli/streams.h"
#include "cli/terminal_encoding.h"
#include "cli/tool_levels.h"
#include "cli/tool_main.h"
#include "dictionary/dic.h"
#include "dictionary/dic_ini.h"
#include "dictionary/dic_load.h"
#include "dictionary/dic_places.h"
#include "dictionary/word_levels.h"
#include "platform/ascii.h"
#include "platform/console_toolkit.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/io_error.h"
#include "platform/shown_text.h"
#include "platform/thread_pool.h"
#include "platform/toolkit.h"
#include "platform/version.h"
#include "search/best_squares.h"
#include "search/bulk_search.h"
#include "search/candidate_list.h"
#include "search/certificate.h"
#include "search/search_host.h"
#include "search/shape_search.h"
#include "search/square_search.h"

namespace tessellon::cli {
namespace {

constexpr char kProgram[] = "tessellon-search";

bool IsFolder(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(name, error);
}

// The signal that stopped the run (0: none); its handler asks the run to stop.
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal_number) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal_number);
  stop_requested.store(true);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Not reset after the first: a stopped run winds down within moments, and a second signal
  // (timeout(1) sends one to the program and one to its group) must not cut the report.
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// Loads the dictionary into PrimaryDic: `dic_file`, or the window's large dictionary, whose
// name `name` gets. Throws ArgumentError when there is none; false when the load failed (the
// toolkit has said why). A plain-text dictionary keeps only the words of `lengths` when it is
// not empty.
bool LoadDictionary(const std::string& dic_file, const std::optional<dictionary::FoldOptions>& fold,
                    const std::vector<std::size_t>& lengths, std::string& name) {
  if (dic_file.empty()) {
    dictionary::MakeDictionaries();  // reads Dic.ini as the window's start does
  } else {
    dictionary::MakeDictionaries(dictionary::TDic::WithoutDicIni{});  // the file is named
  }
  name = dic_file;
  if (name.empty()) {
    name = dictionary::PrimaryDic->LargeDicName;  // empty when the configured file is missing
    if (name.empty()) {
      throw ArgumentError(dictionary::PrimaryDic->MissingLargeDicMessage() +
                          " (give one with --dic FILE)");
    }
  } else if (IsFolder(name)) {
    throw ArgumentError("dictionary " + name + " is a folder, not a file");
  } else if (const std::string problem = dictionary::DicFileProblem(name); !problem.empty()) {
    throw ArgumentError(problem);  // the loader's own words
  }
  return LoadMaybeFolded(*dictionary::PrimaryDic, name, fold, nullptr, lengths);
}

// The word lengths that a run reads, so that a plain-text dictionary is built of those words
// alone: a square of order n reads the words of n letters (each row and column one), a grid
// of M rows of n letters those of n and M, and --include's word is a row or column. Empty (the
// whole dictionary) where the run filters or ranks by word levels, writes a certificate (which
// names the dictionary by the digest of all its words), or where a length is none that the
// searches take (1 to 255).
std::vector<std::size_t> RunLengths(const SearchOptions& options, const ShapePlan& plan,
                                    const std::vector<std::string>& words) {
  if (options.best > 0 || options.max_level >= 0 || !options.levels.empty() ||
      !options.certificate.empty()) {
    return {};
  }
  std::vector<std::size_t> lengths(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) lengths[i] = words[i].size();
  const auto add = [&lengths](int n) {
    if (n != 0) lengths.push_back(n < 0 ? 0 : static_cast<std::size_t>(n));
  };
  add(options.all_size);
  if (plan.grid) {
    const search::ShapeRequest& request = plan.request;
    add(request.all_size);
    add(request.rows);
    if (!request.pattern.empty()) {
      lengths.push_back(request.pattern.size());
      lengths.push_back(request.pattern[0].size());
    }
    if (!request.include.empty()) lengths.push_back(request.include.size());
  }
  for (const std::size_t n : lengths) {
    if (n < 1 || n > static_cast<std::size_t>(search::kMaxWordSize)) return {};
  }
  return lengths;
}

// `word` (Latin-1) without the blanks at its ends: spaces, tabs, line breaks, the no-break
// space, as the window's paste trims what it inserts.
std::string TrimBlanks(const std::string& word) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r\x85\xA0";
  const std::size_t first = word.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return word.substr(first, word.find_last_not_of(kBlanks) - first + 1);
}

// The WORDs as given: each "-" stands for the lines of standard input (a CR before the line
// feed dropped), one WORD a line; lines with nothing on them are none.
std::vector<std::string> GivenWords(const std::vector<std::string>& operands) {
  std::vector<std::string> words;
  for (const std::string& operand : operands) {
    if (operand != "-") {
      words.push_back(operand);
      continue;
    }
    const std::string text = ReadStream(STDIN_FILENO, "standard input");
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) words.push_back(std::move(line));
      at = end + 1;
    }
  }
  return words;
}

// The edit box's capitals; where the terminal's characters are bare bytes (the C locale),
// only a to z are letters.
std::string UpperCase(const std::string& word, const TerminalEncoding& encoding) {
  if (!encoding.bytes()) return search::EditBoxUpperCase(word);
  return platform::UpperAscii(word);
}

// Decodes WORD from the terminal's encoding and takes its letters to capitals unless
// --exact; warns about characters that find no words.
std::string PrepareWord(const std::string& given, const SearchOptions& options,
                        const TerminalEncoding& encoding) {
  std::string word;
  switch (encoding.Decode(given, word)) {
    case TerminalEncoding::Decoded::kOk:
      break;
    case TerminalEncoding::Decoded::kInvalid:
      throw ArgumentError("WORD is not valid text in the terminal's encoding");
    case TerminalEncoding::Decoded::kBeyondLatin1:
      throw ArgumentError("WORD has a character outside Latin-1 (above U+00FF)");
  }
  if (!options.exact) word = UpperCase(TrimBlanks(word), encoding);
  if (options.bulk.format != search::OutputFormat::kReport && options.all_size == 0 &&
      (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize))) {
    throw ArgumentError("WORD needs 1 to 255 characters for --format squares or count");
  }
  if (options.bulk.double_squares && options.all_size == 0 &&
      (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize))) {
    throw ArgumentError("WORD needs 1 to 255 characters for --double");
  }
  if (options.best > 0 && options.all_size == 0 &&
      (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize))) {
    throw ArgumentError("WORD needs 1 to 255 characters for --best");
  }
  return word;
}

// A double square's columns begin with every letter of WORD, the first too.
void WarnAboutOddCharacters(const std::string& given, const std::string& word, bool columns) {
  std::string positions;
  for (std::size_t i = columns ? 0 : 1; i < word.size() && i < 256; ++i) {
    if (!platform::IsAsciiUpper(word[i])) {
      positions += (positions.empty() ? "" : ", ") + std::to_string(i + 1);
    }
  }
  if (positions.empty()) return;
  Say(kProgram, "warning: WORD '" + platform::ShownText(given) +
                    "' has characters other than A to Z at position" +
                    (positions.find(',') == std::string::npos ? " " : "s ") + positions +
                    (columns ? ": the columns there find no words to complete a square"
                             : ": the rows there find no words to complete a square"));
}

bool HasHighBytes(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Writes a hunt's ranking (`title` its report's first line).
void WriteRanking(const search::BestResult& result, search::OutputFormat format,
                  std::string_view title, std::int64_t start, search::BulkSink& sink) {
  if (!result.taken) {
    throw platform::IoError("the dictionary holds characters that the fast engine cannot take");
  }
  std::string text;
  search::AppendBestSquares(text, result, format, title, search::SystemNowMilliseconds() - start);
  sink.SetPlain(!HasHighBytes(text));
  sink.Write(text);
}

search::BestOptions BestOptionsOf(const SearchOptions& options) {
  return {.k = options.best,
          .max_level = options.max_level < 0 ? dictionary::kUnlistedLevel : options.max_level};
}

// --best: the ranked squares of `word`, or of every first word with --all (a stopped hunt
// ranks the squares found so far).
void WriteBest(const search::BulkContext& context, const dictionary::WordLevels& levels,
               const std::string& word, const SearchOptions& options, search::BulkSink& sink) {
  const std::int64_t start = search::SystemNowMilliseconds();
  WriteRanking(search::BestSquares(context, levels, word, options.all_size, options.bulk,
                                   BestOptionsOf(options), &sink),
               options.bulk.format,
               search::BestTitle(options.best, word, options.all_size, options.bulk.double_squares),
               start, sink);
}

// --best of a grid shape: the ranked grids of `request`, in the squares form.
void WriteBestGrids(const search::BulkContext& context, const dictionary::WordLevels& levels,
                    const search::ShapeRequest& request, const SearchOptions& options,
                    search::BulkSink& sink) {
  WriteRanking(
      search::BestGrids(context, levels, request, options.bulk, BestOptionsOf(options), &sink),
      search::OutputFormat::kSquares, "", search::SystemNowMilliseconds(), sink);
}

// --estimate: the estimate's lines instead of the run (the options checked it has one).
void WriteEstimate(const SearchOptions& options, const ShapePlan& plan, double load_seconds,
                   FdOutput& out) {
  const search::BulkContext context(dictionary::PrimaryDic, &stop_requested);
  search::EstimateOptions estimate;
  if (options.probes > 0) estimate.probes = options.probes;
  if (options.seed) {
    estimate.seed = *options.seed;
  } else {
    std::random_device device;
    estimate.seed = (std::uint64_t{device()} << 32) | device();
  }
  estimate.threads = search::RunThreads(options.bulk);
  const search::BulkEstimate result =
      plan.grid ? search::EstimateShape(context, plan.request, options.bulk, estimate)
                : search::EstimateAll(context, options.all_size, options.bulk, estimate);
  if (!result.taken) {
    throw platform::IoError("the dictionary holds characters that the fast engine cannot take");
  }
  search::TreeEstimate figures = result.estimate;
  figures.load_seconds = load_seconds;
  out.SetPlain(true);
  out.Write(search::EstimateLines(figures, estimate.seed));
}

// The output with the progress line beside it: the line is taken off the terminal before
// output goes there.
class ToolOutput final : public search::BulkSink {
 public:
  ToolOutput(FdOutput& out, ProgressLine* progress, bool same_terminal)
      : out_(out), progress_(progress), same_terminal_(same_terminal) {}
  void SetPlain(bool plain) override { out_.SetPlain(plain); }
  void Write(std::string_view text) override {
    if (progress_ != nullptr && same_terminal_ && !text.empty()) progress_->Hide();
    out_.Write(text);
  }
  void Progress(std::uint64_t done, std::uint64_t total, std::uint64_t squares) override {
    if (progress_ != nullptr) progress_->Update(done, total, squares, share_);
  }
  void WorkDone(double share) override { share_ = share; }

 private:
  FdOutput& out_;
  ProgressLine* progress_;
  bool same_terminal_;
  double share_ = -1;  // the share of the work done, when the run weighs it
};

int Search(int argc, char** argv) {
  const TerminalEncoding encoding = TerminalEncoding::FromLocale();
  FdOutput out(STDOUT_FILENO, encoding);
  SearchOptions options;
  switch (ParseSearchArguments(argc, argv, options)) {
    case SearchAction::kHelp:
      out.Write(SearchHelp());
      out.Flush();
      return kExitOk;
    case SearchAction::kVersion:
      out.Write(std::string(kProgram) + " " + platform::kVersion + "\n" + platform::kVersionNotice);
      out.Flush();
      return kExitOk;
    case SearchAction::kRun:
      break;
  }
  if (options.check_certificates) return CheckCertificates(options);
  // Loading and searching take their threads from the pool's limit.
  if (options.threads > 0) platform::ThreadPool::Shared().SetThreadLimit(options.threads);
  options.bulk.square_by_square = out.immediate();

  const std::vector<std::string> given_words = GivenWords(options.words);
  if (!options.words.empty() && given_words.empty()) {  // "-" alone, and an empty input
    throw UsageError("no WORD given: standard input held none");
  }
  std::vector<std::string> words;
  for (const std::string& given : given_words) {
    words.push_back(PrepareWord(given, options, encoding));
    if (options.all_size == 0) {
      WarnAboutOddCharacters(given, words.back(),
                             options.bulk.double_squares || options.shapes.rows > 0);
    }
  }
  const ShapePlan plan = PlanShapes(options.shapes,
                                    {.double_squares = options.bulk.double_squares,
                                     .repeats = options.bulk.repeats,
                                     .fast_engine = options.engine == search::Engine::kFast,
                                     .format_given = options.format_given,
                                     .format = options.bulk.format,
                                     .all_size = options.all_size,
                                     .words = words.size()},
                                    words);
  if (plan.plain_double) options.bulk.double_squares = true;  // --rows n
  if (plan.grid) {
    options.bulk.format = plan.format;
    for (const std::string& word : words) {
      if (word.empty() || word.size() > static_cast<std::size_t>(search::kMaxWordSize)) {
        throw ArgumentError(
            "WORD needs 1 to 255 characters for --rows, --include, --distinct "
            "and --cube");
      }
    }
  }
  const bool every_first_word = options.all_size > 0 || plan.include_alone;
  for (const std::string* bound : {&options.from, &options.to}) {
    if (bound->empty()) continue;
    std::string decoded;
    if (encoding.Decode(*bound, decoded) != TerminalEncoding::Decoded::kOk) {
      throw ArgumentError("--from and --to need Latin-1 text in the terminal's encoding");
    }
    (bound == &options.from ? options.bulk.from : options.bulk.to) =
        options.exact ? decoded : UpperCase(TrimBlanks(decoded), encoding);
  }
  if (!options.bulk.from.empty() && !options.bulk.to.empty() &&
      search::CompareCaseInsensitive(options.bulk.from, options.bulk.to) > 0) {
    throw UsageError("the range is empty: --from " + platform::ShownText(options.from) +
                     " comes after --to " + platform::ShownText(options.to));
  }

  std::optional<dictionary::WordLevels> levels = LoadToolLevels(options.levels);

  platform::ConsoleToolkit toolkit(/*assume_yes=*/false);
  toolkit.set_prefix(std::string(kProgram) + ": ");
  platform::ScopedToolkit use_console(toolkit);
  const std::int64_t load_start = search::SystemNowMilliseconds();
  std::string dic_name;
  if (!LoadDictionary(options.dic_file, options.fold.Options(/*count_words=*/false),
                      RunLengths(options, plan, words), dic_name)) {
    return kExitUsage;  // gone since the test
  }
  const double load_seconds =
      static_cast<double>(search::SystemNowMilliseconds() - load_start) / 1000;
  // Without --levels, the dictionary's own levels beside it, when it has them and the run
  // uses them.
  if (!levels && (options.max_level >= 0 || options.best > 0)) {
    levels = LoadToolLevelsBeside(dic_name, *dictionary::PrimaryDic, kProgram);
  }
  if ((options.max_level >= 0 || options.best > 0) && !levels) {
    throw UsageError("--max-level and --best need --levels or the dictionary's " +
                     platform::ShownText(dictionary::LevelsBeside(dic_name)));
  }
  if (options.max_level >= 0 && options.best == 0) {
    // Both engines then search the same words.
    dictionary::KeepWordsUpToLevel(*dictionary::PrimaryDic, *levels, options.max_level,
                                   *dictionary::PrimaryDic);
  }

  if (options.estimate) {
    WriteEstimate(options, plan, load_seconds, out);
    out.Flush();
    return kExitOk;
  }

  const bool err_terminal = isatty(STDERR_FILENO) == 1;
  std::optional<ProgressLine> progress;
  if (options.progress.value_or(err_terminal)) {
    progress.emplace(stderr, err_terminal, kProgram, every_first_word ? "first words" : "parts");
    // The time left by each first word's estimated work, not by their number.
    options.bulk.weigh_progress = every_first_word;
  }
  ToolOutput tool_sink(out, progress ? &*progress : nullptr, out.immediate() && err_terminal);
  // A certified run has its lines tagged with their positions, which its certificate's digest
  // needs; they reach the output only with --positions.
  const bool certify = !options.certificate.empty();
  const bool user_positions = options.bulk.positions;
  options.bulk.profile = options.stats.has_value() || certify;
  options.bulk.profile_each = options.stats.has_value() && user_positions;
  if (certify) options.bulk.positions = true;
  std::optional<search::CertifyingSink> certifying;
  if (certify) certifying.emplace(tool_sink, options.bulk.format, user_positions);
  search::BulkSink& sink = certifying ? static_cast<search::BulkSink&>(*certifying) : tool_sink;
  const std::int64_t run_start = search::SystemNowMilliseconds();
  search::BulkContext context;
  context.dic = dictionary::PrimaryDic;
  context.stop = &stop_requested;
  std::string resume_word;
  std::uint64_t resume_position = 0;
  // The runs' results together: one for --all, the sum over the WORDs.
  search::BulkResult record;
  const auto note = [&](const search::BulkResult& result) {
    record.complete = result.complete;
    record.resume_word = result.resume_word;
    record.resume_position = result.resume_position;
    record.order = result.order;
    record.squares += result.squares;
    record.profile.all.Add(result.profile.all);
    record.profile.levels = std::max(record.profile.levels, result.profile.levels);
    record.profile.first_words += result.profile.first_words;
    for (const search::FirstWordProfile& first : result.profile.by_first_word) {
      record.profile.by_first_word.push_back(first);
    }
  };
  // A run of a grid shape; the dictionary must be one the engine takes.
  auto shape_run = [&](const search::ShapeRequest& request) {
    const search::BulkResult result = search::ShapeSearch(context, request, options.bulk, sink);
    if (!result.taken) {
      throw platform::IoError("the dictionary holds characters that the fast engine cannot take");
    }
    resume_word = result.resume_word;
    resume_position = result.resume_position;
    note(result);
  };
  if (options.best > 0 && plan.grid) {
    if (every_first_word || !plan.request.pattern.empty()) {
      WriteBestGrids(context, *levels, plan.request, options, sink);
    } else {
      for (std::size_t i = 0; i < words.size() && (i == 0 || !stop_requested); ++i) {
        search::ShapeRequest request = plan.request;
        request.first_word = words[i];
        WriteBestGrids(context, *levels, request, options, sink);
      }
    }
  } else if (options.best > 0) {
    if (options.all_size > 0) {
      WriteBest(context, *levels, "", options, sink);
    } else {
      for (std::size_t i = 0; i < words.size() && (i == 0 || !stop_requested); ++i) {
        WriteBest(context, *levels, words[i], options, sink);
      }
    }
  } else if (plan.grid && (every_first_word || !plan.request.pattern.empty())) {
    shape_run(plan.request);
  } else if (plan.grid) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0 && stop_requested) break;
      search::ShapeRequest request = plan.request;
      request.first_word = words[i];
      shape_run(request);
    }
  } else if (options.all_size > 0) {
    const search::BulkResult result =
        search::BulkSearchAll(context, options.all_size, options.bulk, sink);
    if (!result.taken) {
      throw platform::IoError("the dictionary holds characters that the fast engine cannot take");
    }
    resume_word = result.resume_word;
    resume_position = result.resume_position;
    note(result);
  } else {
    for (std::size_t i = 0; i < words.size(); ++i) {
      // A stop ends the run in progress, which still writes what it has and its closing
      // lines (a stop before the first run ends that one at once); the words after it are
      // not searched.
      if (i > 0 && stop_requested) break;
      const std::string& word = words[i];
      const bool fast = options.engine == search::Engine::kFast && !word.empty() &&
                        word.size() <= static_cast<std::size_t>(search::kMaxWordSize);
      if (fast) {
        const search::BulkResult result = search::BulkSearchWord(context, word, options.bulk, sink);
        note(result);
        if (result.taken) continue;
        if (options.bulk.format != search::OutputFormat::kReport || options.bulk.double_squares) {
          throw platform::IoError(
              "the dictionary holds characters that the fast engine cannot take");
        }
      }
      search::SquareSearch run;
      run.engine = options.engine;
      ConsoleHost host(run, word, out, &stop_requested);
      run.SearchBtnClick(host, dictionary::PrimaryDic);
    }
  }
  if (progress) progress->Hide();
  if (options.stats) {
    const int n = options.all_size > 0 ? options.all_size
                                       : static_cast<int>(words.empty() ? 0 : words[0].size());
    const std::string heading = "profile of tessellon-search " +
                                (options.all_size > 0 ? CertifiedSearch(options, plan) : "WORD") +
                                ": " + LevelsText(options, plan, n);
    WriteStats(
        *options.stats,
        search::ProfileText(
            record.profile,
            {.heading = heading,
             .squares = record.squares,
             .seconds = static_cast<double>(search::SystemNowMilliseconds() - run_start) / 1000.0,
             .all = options.all_size > 0}));
  }
  if (certify) {
    platform::WriteFileReplacing(options.certificate,
                                 search::CertificateText(MakeCertificate(
                                     options, plan, *dictionary::PrimaryDic, record, *certifying)));
  }
  const int signal_number = stop_signal.load();
  if (signal_number != 0) {
    // What was found is out before the message.
    try {
      out.Flush();
    } catch (const OutputClosed&) {
    }
    std::string message =
        std::string("stopped by ") + SignalName(signal_number) + ": the output is incomplete";
    if (!resume_word.empty()) {
      std::string shown;
      encoding.Encode(resume_word, shown);
      message += "; to go on, run again with --from " + shown;
      if (options.bulk.positions) {
        // Its lines so far are in the output: they are to be dropped before the rest goes on.
        message += " (position " + std::to_string(resume_position) + ")";
      }
    }
    Say(kProgram, message);
    return 128 + signal_number;
  }
  out.Flush();
  return kExitOk;
}

}  // namespace
}  // namespace tessellon::cli

int main(int argc, char** argv) {
  // First of all: a signal in the first moments still stops the run with its message.
  tessellon::cli::InstallSignalHandlers();
  tessellon::cli::StartTool();
  return tessellon::cli::RunTool(tessellon::cli::kProgram,
                                 [&] { return tessellon::cli::Search(argc, argv); });
}
