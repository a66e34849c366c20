// Both tools run as programs, started with an argument vector: signals, exit statuses,
// streaming, ranges, several words, the option syntax, the bound on threads and memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/seeded_random.h"
#include "tests/support/temp_folder.h"
#include "tests/support/word_lists.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Child = tessellon::testing::StartedProcess;

// Starts `argv` in the C.UTF-8 locale with the given standard output (a pipe when out_file is
// empty, else that file) and standard error into a pipe. A tool that cannot be started ends
// the test with an exception: the tests signal the child, and pid -1 would signal every
// process.
Child Start(const std::vector<std::string>& argv, const std::string& out_file = "") {
  Child child =
      tessellon::testing::StartProcess(argv, {.env = {"LC_ALL=C.UTF-8"}, .output = out_file});
  if (child.pid <= 0) throw std::runtime_error(child.error);
  return child;
}

// What is left to read on `fd` (none where there is no pipe), then closes it.
std::string ReadAll(int fd) {
  std::string data;
  if (fd < 0) return data;
  char chunk[1 << 16];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) {
    data.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return data;
}

// The exit status, or 128 + the signal that ended the child.
int Wait(pid_t pid) { return tessellon::testing::WaitProcess(pid); }

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs to the end (killed after two minutes, which fails the test).
Result RunTool(const std::vector<std::string>& argv, const std::string& out_file = "") {
  Child child = Start(argv, out_file);
  Result result;
  std::thread err_reader([&] { result.err = ReadAll(child.err); });
  std::thread watchdog([pid = child.pid] {
    for (int i = 0; i < 1200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (kill(pid, 0) != 0) return;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) return;
    }
    kill(pid, SIGKILL);
  });
  result.out = ReadAll(child.out);
  err_reader.join();
  result.status = Wait(child.pid);
  watchdog.join();
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string NoRunTimes(std::string out) {
  return std::regex_replace(out, std::regex("Run time \\(HH:MM:SS\\) [0-9:]+"), "Run time");
}

class ToolRunTest : public tessellon::testing::TempFolderTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Six-letter words over a..h beginning with b..e, and f-words whose fifth letter is z:
  // row 6 of a first word never fits, so a first word's search runs for days, while the first
  // words of --all 6 before them end at once. The words of six letters, in capitals, in the
  // run's order, go to `order`.
  std::string EndlessDic(std::vector<std::string>* order = nullptr) {
    std::ostringstream text;
    for (const std::string& w : tessellon::testing::EndlessSearchWords()) {
      text << w << "\n";
      if (order != nullptr) {
        std::string upper = w;
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        order->push_back(upper);
      }
    }
    return Write("endless.txt", text.str());
  }

  // Four-letter words over few letters: many squares, a whole --all 4 in a moment.
  std::string DenseDic(std::size_t count = 600) {
    std::ostringstream text;
    unsigned seed = 12345;
    std::set<std::string> words;
    while (words.size() < count) {
      std::string word;
      for (int i = 0; i < 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        word += static_cast<char>('a' + (seed >> 16) % 6);
      }
      words.insert(word);
    }
    for (const std::string& w : words) text << w << "\n";
    return Write("dense.txt", text.str());
  }

  const std::string tool_ = TESSELLON_SEARCH_TOOL;
  const std::string dict_tool_ = TESSELLON_DICT_TOOL;
};

// --all stopped by each signal: the lines so far are whole and in order, the first words
// before the one named to go on from are all there, and that word is the first missing one.
TEST_F(ToolRunTest, SignalsStopAllWithTheWordToGoOnFrom) {
  std::vector<std::string> order;
  const std::string dic = EndlessDic(&order);
  struct Case {
    int signal;
    const char* name;
  };
  for (const Case c : {Case{SIGINT, "SIGINT"}, Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"}}) {
    // (Double squares on several threads: each first word's search is in pieces.)
    for (const char* threads : {"1", "3", "3 --double"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + threads + " threads");
      std::vector<std::string> argv = {tool_,      "--dic", dic,         "--all", "6",
                                       "--format", "count", "--threads", threads, "--no-progress"};
      if (std::string_view(threads).ends_with("--double")) {
        argv[8] = "3";
        argv.push_back("--double");
      }
      Child child = Start(argv);
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      kill(child.pid, c.signal);
      const std::string out = ReadAll(child.out);
      const std::string err = ReadAll(child.err);
      EXPECT_EQ(Wait(child.pid), 128 + c.signal);
      const std::vector<std::string> lines = Lines(out);
      // (On a slow machine the signal may come before the first word is done.)
      ASSERT_TRUE(out.empty() || out.back() == '\n') << out;
      ASSERT_LT(lines.size(), order.size());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], std::regex("[B-F][A-H]{5}\t[0-9]+"))) << lines[i];
        ASSERT_EQ(lines[i].substr(0, 6), order[i]);
      }
      EXPECT_EQ(err, std::string("tessellon-search: stopped by ") + c.name +
                         ": the output is incomplete; to go on, run again with --from " +
                         order[lines.size()] + "\n");
    }
  }
}

// --progress on standard error that is no terminal: a line per update, once the run has
// taken a second, with parts done of all that only grow; --no-progress (and the default off
// a terminal) shows none.
TEST_F(ToolRunTest, ProgressLinesAndTheirAbsence) {
  std::vector<std::string> order;
  const std::string dic = EndlessDic(&order);
  for (const char* option : {"--progress", "--no-progress", ""}) {
    SCOPED_TRACE(option);
    std::vector<std::string> argv = {tool_, "--dic", dic, "--all", "6", "--format", "count"};
    if (*option != '\0') argv.push_back(option);
    Child child = Start(argv);
    // (Loading may take a second on a busy machine with the sanitizers.)
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    kill(child.pid, SIGINT);
    ReadAll(child.out);
    const std::string err = ReadAll(child.err);
    EXPECT_EQ(Wait(child.pid), 130);
    const std::vector<std::string> lines = Lines(err);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("tessellon-search: stopped by SIGINT")) << err;
    const std::regex progress(
        "tessellon-search: ([0-9]+) of ([0-9]+) first words, [0-9]+ squares, 00:00:[0-9]{2}"
        "(, about [0-9]+:[0-9]{2}:[0-9]{2} left)?");
    unsigned long done_before = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(lines[i], match, progress)) << lines[i];
      const unsigned long done = std::stoul(match[1]);
      EXPECT_GE(done, done_before);
      EXPECT_EQ(std::stoul(match[2]), order.size());
      done_before = done;
    }
    if (std::string(option) == "--progress") {
      EXPECT_GE(lines.size(), 2u) << "no progress line in 4 s";
    } else {
      EXPECT_EQ(lines.size(), 1u) << err;
    }
  }
}

// A terminal of `columns` columns, as far as the progress line and the messages use one:
// printable bytes go into the row at the cursor (one after a full row starts the next, as
// terminals wrap), CR goes back to the row's start, LF down a row, ESC [ K clears the row
// from the cursor on. Each line drawn over itself (text ended by ESC [ K) is kept in `drawn`.
struct Screen {
  explicit Screen(std::size_t width) : columns(width) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        column = 0;
        segment.clear();
      } else if (c == '\n') {
        ++row;
        segment.clear();
      } else if (bytes.substr(i).starts_with("\033[K")) {
        At(row).resize(std::min(column, columns), ' ');
        if (!segment.empty()) drawn.push_back(segment);  // (else a clear)
        i += 2;
      } else {
        if (column == columns) {
          ++row;
          column = 0;
        }
        std::string& line = At(row);
        if (line.size() <= column) line.resize(column + 1, ' ');
        line[column++] = c;
        segment += c;
      }
    }
  }

  // What the screen shows: the rows without their trailing blanks, up to the last non-blank.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (std::string line : rows) {
      line.erase(line.find_last_not_of(' ') + 1);
      shown.push_back(line);
    }
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    return shown;
  }

  std::string& At(std::size_t index) {
    if (rows.size() <= index) rows.resize(index + 1);
    return rows[index];
  }

  std::size_t columns;
  std::vector<std::string> rows;
  std::size_t row = 0;
  std::size_t column = 0;
  std::string segment;
  std::vector<std::string> drawn;
};

// On a terminal the progress line of --all fits its width, whatever the width, so that each
// drawing replaces the one before; once the run stops, the line is gone and only the stop
// message is on the screen.
TEST_F(ToolRunTest, ProgressLineFitsTheTerminalAndLeavesNothing) {
  const std::string dic = EndlessDic();
  for (const unsigned short columns : {80, 40}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    // Held open here too, so that what the tool wrote stays to be read after it ended.
    const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const winsize size{.ws_row = 24, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);

    Child child = tessellon::testing::StartProcess(
        {tool_, "--dic", dic, "--all", "6", "--format", "count"},
        {.env = {"LC_ALL=C.UTF-8"}, .output = "/dev/null", .error = terminal});
    ASSERT_GT(child.pid, 0) << child.error;
    Screen screen(columns);
    const auto read_terminal = [&](int wait_ms) {
      struct pollfd ready {
        master, POLLIN, 0
      };
      char chunk[4096];
      while (poll(&ready, 1, wait_ms) == 1) {
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) break;
        screen.Feed(std::string_view(chunk, static_cast<std::size_t>(got)));
      }
    };
    // Until the first progress line, however long loading takes on a busy machine with the
    // sanitizers, then a little longer so that the line is redrawn.
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(60);
    while (screen.drawn.empty() && Clock::now() < give_up) read_terminal(50);
    const Clock::time_point stop_at = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < stop_at) read_terminal(50);
    kill(child.pid, SIGINT);
    EXPECT_EQ(Wait(child.pid), 130);
    read_terminal(200);
    close(slave);
    close(master);

    ASSERT_FALSE(screen.drawn.empty()) << "no progress line in 60 s";
    for (const std::string& line : screen.drawn) {
      EXPECT_LT(line.size(), columns) << line;
      EXPECT_TRUE(std::regex_search(line, std::regex("^([^ ]+ )?[0-9]+( of |/)[0-9]+"))) << line;
    }
    // The stop message alone, as the terminal wraps it.
    const std::vector<std::string> shown = screen.Shown();
    ASSERT_FALSE(shown.empty());
    std::string message;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (i + 1 < shown.size()) {
        EXPECT_EQ(shown[i].size(), columns) << shown[i];
      }
      message += shown[i];
    }
    EXPECT_TRUE(std::regex_match(
        message, std::regex("tessellon-search: stopped by SIGINT: the output is incomplete; "
                            "to go on, run again with --from [A-Z]+")))
        << message;
  }
}

// A second signal while the run winds down cuts nothing: the report still closes.
TEST_F(ToolRunTest, ASecondSignalDoesNotCutTheOutput) {
  const std::string dic = EndlessDic();
  Child child = Start({tool_, "--dic", dic, "--threads", "4", "ABCDEF"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(child.pid, SIGTERM);
  kill(child.pid, SIGINT);
  kill(child.pid, SIGTERM);
  const std::string out = ReadAll(child.out);
  const std::string err = ReadAll(child.err);
  EXPECT_EQ(Wait(child.pid), 128 + SIGTERM);  // the first one counts
  // The run's closing lines follow; how long the wind-down took on a loaded machine is not
  // what this test is about.
  EXPECT_TRUE(std::regex_search(
      out, std::regex("No solutions found\n\nRun time \\(HH:MM:SS\\) \\d\\d:\\d\\d:\\d\\d\n$")))
      << out;
  EXPECT_EQ(err, "tessellon-search: stopped by SIGTERM: the output is incomplete\n");
}

// While a long run goes on, what it found reaches a pipe within about a second: here the
// first words of --all 6 that end at once, while the next one runs for days.
TEST_F(ToolRunTest, OutputStreamsIntoAPipeWhileTheRunGoesOn) {
  const std::string dic = EndlessDic();
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    Child child =
        Start({tool_, "--dic", dic, "--all", "6", "--format", "count", "--threads", threads});
    struct pollfd wait_for {
      child.out, POLLIN, 0
    };
    // Loading takes a moment; then the lines come within a second (a busy machine: allow 20 s).
    EXPECT_EQ(poll(&wait_for, 1, 20000), 1);
    char first[64];
    const ssize_t got = read(child.out, first, sizeof first);
    EXPECT_GT(got, 0);
    EXPECT_EQ(kill(child.pid, 0), 0) << "the run ended: nothing shows that it streamed";
    EXPECT_EQ(std::string(first, static_cast<std::size_t>(std::max<ssize_t>(got, 0))).substr(0, 1),
              "B");
    kill(child.pid, SIGKILL);
    ReadAll(child.out);
    ReadAll(child.err);
    Wait(child.pid);
  }
}

// --from and --to keep the first words of that range (inclusive, in the run's order, in any
// letter case unless --exact), at their positions, alone or with --shard.
TEST_F(ToolRunTest, RangesKeepTheirFirstWordsAndCombineWithShards) {
  const std::string dic = DenseDic(250);
  const std::vector<std::string> base = {tool_, "--dic",     dic, "--all",
                                         "4",   "--threads", "3", "--positions"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  };
  for (const char* format : {"count", "squares", "report"}) {
    SCOPED_TRACE(format);
    const Result whole = RunTool(with({"--format", format}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    // A line's first word: the count and square lines begin with it; a report's lines carry
    // the position only, so the words come from the count lines.
    std::map<std::string, std::string> word_at;  // position -> first word
    for (const std::string& line : Lines(RunTool(with({"--format", "count"})).out)) {
      const std::size_t tab = line.find('\t');
      word_at[line.substr(0, tab)] = line.substr(tab + 1, 4);
    }
    struct Range {
      std::vector<std::string> options;
      std::string from, to;
      int shard;  // -1: none, else I of I/3
    };
    const Range ranges[] = {
        {{"--from", "BBBB", "--to", "CCCC"}, "BBBB", "CCCC", -1},
        {{"--from", "bbbb", "--to", "cccc"}, "BBBB", "CCCC", -1},
        {{"--from", "DC"}, "DC", "~", -1},
        {{"--to", "ABC"}, "", "ABC", -1},
        {{"--from", "BBBB", "--to", "EEEE", "--shard", "1/3"}, "BBBB", "EEEE", 1},
    };
    for (const Range& range : ranges) {
      std::vector<std::string> options = range.options;
      options.insert(options.begin(), {"--format", format});
      std::string expected;
      for (const std::string& line : Lines(whole.out)) {
        const std::string position = line.substr(0, line.find('\t'));
        const std::string& word = word_at[position];
        const bool in_range = word >= range.from && word <= range.to;
        const bool in_shard = range.shard < 0 || std::stoul(position) % 3 == unsigned(range.shard);
        if (in_range && in_shard) expected += line + "\n";
      }
      const Result part = RunTool(with(options));
      EXPECT_EQ(part.status, 0) << part.err;
      EXPECT_EQ(NoRunTimes(part.out), NoRunTimes(expected)) << range.options[1];
    }
  }
  EXPECT_EQ(RunTool({tool_, "--dic", dic, "--from", "BBBB", "ABCD"}).status, 2);
  // A range that holds no first word at all is a usage error that says so.
  const Result empty = RunTool(with({"--from", "CCCC", "--to", "bbbb"}));
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err,
            "tessellon-search: the range is empty: --from CCCC comes after --to bbbb (see "
            "tessellon-search --help)\n");
}

// Several WORDs give what separate runs give, one after the other.
TEST_F(ToolRunTest, SeveralWordsGiveTheirOwnOutputsInTurn) {
  const std::string dic = DenseDic();
  const std::vector<std::string> words = {"ABCD", "FACE", "A1BC", "BEAD", "Q"};
  for (const char* format : {"report", "squares", "count"}) {
    for (const char* engine : {"fast", "reference"}) {
      if (std::string(engine) == "reference" && std::string(format) != "report") continue;
      SCOPED_TRACE(std::string(format) + " " + engine);
      std::vector<std::string> argv = {tool_, "--dic", dic, "--format", format, "--engine", engine};
      std::string expected;
      for (const std::string& word : words) {
        std::vector<std::string> one = argv;
        one.push_back(word);
        expected += RunTool(one).out;
      }
      argv.insert(argv.end(), words.begin(), words.end());
      const Result all = RunTool(argv);
      EXPECT_EQ(all.status, 0);
      EXPECT_EQ(NoRunTimes(all.out), NoRunTimes(expected));
      EXPECT_GE(std::count(expected.begin(), expected.end(), '\n'), 5);
    }
  }
}

// getopt_long's syntax: --opt=value and --opt value, short forms, bundles; a usage error is
// one line with a pointer to --help.
TEST_F(ToolRunTest, OptionSyntaxAndUsageErrors) {
  const std::string dic = DenseDic();
  const std::string expected =
      RunTool({tool_, "--dic", dic, "--format", "count", "--threads", "2", "ABCD", "FACE"}).out;
  ASSERT_FALSE(expected.empty());
  for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
           {tool_, "--dic=" + dic, "--format=count", "--threads=2", "ABCD", "FACE"},
           {tool_, "-d", dic, "-f", "count", "-t", "2", "ABCD", "FACE"},
           {tool_, "-d" + dic, "-fcount", "-t2", "ABCD", "FACE"},
           {tool_, "-ut2", "-fcount", "-d", dic, "ABCD", "FACE"},
           {tool_, "ABCD", "-d", dic, "FACE", "--format", "count"},
           {tool_, "-d", dic, "-f", "count", "abcd", "face"},
       }) {
    EXPECT_EQ(RunTool(argv).out, expected) << argv[1] << " " << argv[2];
  }
  EXPECT_EQ(RunTool({tool_, "-d", dic, "--exact", "-f", "count", "abcd"}).out, "abcd\t0\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--frobnicate", "ABCD"}, "unknown option '--frobnicate'"},
      {{"--threads"}, "--threads needs a value"},
      {{"-t"}, "-t needs a value"},
      {{"-x", "ABCD"}, "unknown option '-x'"},
      {{"-uxt", "2", "ABCD"}, "unknown option '-x' in '-uxt'"},
      {{"--threads=zero", "ABCD"}, "--threads needs a number from 1 to 1024"},
      {{"--to", "B", "ABCD"}, "--from and --to need --all"},
      {{}, "no WORD given"},
      {{"--help=foo"}, "--help takes no value"},
      {{"--version=2", "ABCD"}, "--version takes no value"},
      {{"--exact=yes", "ABCD"}, "--exact takes no value"},
      {{"--f=count", "ABCD"}, "ambiguous option '--f' (could be --fold, --format, --from)"},
      {{"--all=0"}, "--all needs a word length from 1 to 255"},
      {{"--all", "+5"}, "--all needs a word length from 1 to 255"},
      {{"-t", " 2", "ABCD"}, "--threads needs a number from 1 to 1024"},
      {{"--shard=1/1", "--all=4"}, "--shard needs I/M with 0 <= I < M"},
      {{"--format=table", "ABCD"}, "unknown format 'table' (known: report, squares, count)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {tool_, "--dic", dic};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Result result = RunTool(argv);
    EXPECT_EQ(result.status, 2) << c.err;
    EXPECT_EQ(result.err, "tessellon-search: " + c.err + " (see tessellon-search --help)\n");
    EXPECT_EQ(result.out, "");
  }
  for (const char* version : {"--version", "-V"}) {
    const Result result = RunTool({tool_, version});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("tessellon-search ")) << result.out;
    EXPECT_NE(result.out.find("\nThere is NO WARRANTY, to the extent permitted by law.\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nHome page and bug reports: <https://"), std::string::npos);
  }
  const Result help = RunTool({tool_, "-h"});
  EXPECT_EQ(help.status, 0);
  // Under 80 columns; every usage line where help2man finds it: "Usage:", then "  or:  ".
  EXPECT_TRUE(
      help.out.starts_with("Usage: tessellon-search [OPTION]... WORD...\n"
                           "  or:  tessellon-search [OPTION]... --all N\n"
                           "  or:  tessellon-search --double"))
      << help.out;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
  for (const char* says : {"Exit status:", "130  stopped by SIGINT", "143  stopped by SIGTERM",
                           "129  stopped by SIGHUP", "--from WORD", "--exact", "-t, --threads"}) {
    EXPECT_NE(help.out.find(says), std::string::npos) << says;
  }
}

// Both tools: a failing write of their output is an error (1), a closed pipe ends them
// quietly (0); the messages begin with the program's name.
TEST_F(ToolRunTest, FailingWritesAndClosedPipesInBothTools) {
  const std::string dic = DenseDic();
  const std::string compressed = (dir_ / "dense.dic").string();
  ASSERT_EQ(RunTool({dict_tool_, "convert", dic, compressed}).status, 0);
  const std::vector<std::vector<std::string>> runs = {
      {tool_, "--dic", dic, "ABCD"},
      {tool_, "--dic", dic, "--all", "4", "--format", "squares"},
      {tool_, "--help"},
      {dict_tool_, "words", compressed},
      {dict_tool_, "info", compressed},
      {dict_tool_, "--help"},
  };
  for (const std::vector<std::string>& argv : runs) {
    SCOPED_TRACE(argv[1]);
    const Result full = RunTool(argv, "/dev/full");
    EXPECT_EQ(full.status, 1);
    const std::string program = fs::path(argv[0]).filename().string();
    EXPECT_TRUE(
        full.err.starts_with(program + ": Cannot write the output: No space left on device"))
        << full.err;
    // The reader reads a little, then goes away.
    Child child = Start(argv);
    char some[16];
    EXPECT_GT(read(child.out, some, sizeof some), 0);
    close(child.out);
    EXPECT_EQ(ReadAll(child.err), "");
    EXPECT_EQ(Wait(child.pid), 0);
  }
  // A larger listing into a closed pipe, which used to end with SIGPIPE (141).
  std::ostringstream many;
  for (int i = 0; i < 50000; ++i) many << "w" << static_cast<char>('a' + i % 26) << i << "\n";
  const std::string big = Write("big.txt", many.str());
  Child child = Start({dict_tool_, "words", big});
  char some[16];
  EXPECT_GT(read(child.out, some, sizeof some), 0);
  close(child.out);
  EXPECT_EQ(ReadAll(child.err), "");
  EXPECT_EQ(Wait(child.pid), 0);
}

// The dictionary that is missing is the one named.
TEST_F(ToolRunTest, MissingDictionaryMessagesNameTheFile) {
  const fs::path tool = dir_ / "tessellon-search";
  fs::copy_file(tool_, tool);
  const std::string gone = (dir_ / "gone.dic").string();
  Write("Dic.ini", "[Files]\nLarge Dictionary=" + gone + "\n");
  Write("Full.Dic", "");
  Result result = RunTool({tool.string(), "BIT"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("tessellon-search: no dictionary found: " + gone), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("Full.Dic"), std::string::npos) << result.err;
  result = RunTool({tool.string(), "--dic", dir_.string(), "BIT"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "tessellon-search: dictionary " + dir_.string() + " is a folder, not a file\n");
}

// The most threads the process has at any moment, sampled from /proc/PID/task while it runs
// for `run_for`.
int MostThreads(pid_t pid, std::chrono::milliseconds run_for) {
  int most = 0;
  const auto until = Clock::now() + run_for;
  while (Clock::now() < until) {
    int count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
      ++count;
    }
    most = std::max(most, count);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return most;
}

// --threads N bounds every thread of the process, loading included; without it the bound is
// the processors the process may use (its affinity mask here).
TEST_F(ToolRunTest, ThreadsBoundEveryThreadOfTheProcess) {
  const std::string dic = EndlessDic();
  // Compressed and large enough that loading shares its work out.
  const std::string compressed = (dir_ / "endless.dic").string();
  ASSERT_EQ(RunTool({dict_tool_, "convert", dic, compressed}).status, 0);
  for (const int threads : {1, 2, 5}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    Child child = Start({tool_, "--dic", compressed, "--threads", std::to_string(threads), "--all",
                         "6", "--format", "count"});
    const int most = MostThreads(child.pid, std::chrono::milliseconds(1500));
    EXPECT_GE(most, 1);
    EXPECT_LE(most, threads);
    if (threads > 1 && std::thread::hardware_concurrency() >= 5) {
      EXPECT_GE(most, 2);
    }
    kill(child.pid, SIGKILL);
    ReadAll(child.out);
    ReadAll(child.err);
    Wait(child.pid);
  }
  // One processor allowed (as taskset -c 0 or a scheduler gives it): one thread.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  Child child = Start({tool_, "--dic", compressed, "--all", "6", "--format", "count"});
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(MostThreads(child.pid, std::chrono::milliseconds(1500)), 1);
  kill(child.pid, SIGKILL);
  ReadAll(child.out);
  ReadAll(child.err);
  Wait(child.pid);
}

// Under a small address-space limit (as batch schedulers set) an allocation that fails ends
// the run with a message and status 1 on any number of threads: never a hang or an abort.
// Above a few tens of megabytes the run completes.
TEST_F(ToolRunTest, TooLittleMemoryEndsTheRunWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#else
  const std::string dic = DenseDic();
  const std::string whole =
      RunTool({tool_, "--dic", dic, "--all", "4", "--format", "squares", "--threads", "1"}).out;
  ASSERT_FALSE(whole.empty());
  // argv with its address space bounded to `bytes`, set by prlimit (util-linux) as a batch
  // scheduler's limit reaches a job: inherited, before the tool starts.
  const auto under_limit = [](long bytes, const std::vector<std::string>& argv) {
    std::vector<std::string> limited = {"prlimit", "--as=" + std::to_string(bytes), "--"};
    limited.insert(limited.end(), argv.begin(), argv.end());
    return limited;
  };
  for (const char* threads : {"1", "16"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    const std::vector<std::string> argv = {tool_,      "--dic",   dic,         "--all", "4",
                                           "--format", "squares", "--threads", threads};
    // 8 MB: the libraries and a few buffers; the run needs more (and below about 6 MB the
    // program cannot even start).
    const Result small = RunTool(under_limit(8 << 20, argv));
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.err, "tessellon-search: not enough memory: the run was ended\n");
    const Result enough = RunTool(under_limit(300 << 20, argv));
    EXPECT_EQ(enough.status, 0) << enough.err;
    EXPECT_EQ(enough.out, whole);
  }
#endif
}

// A plain-text dictionary is built of the words of the lengths a run reads alone; the run
// must say line for line what it says on the whole dictionary (the list's compressed form, made
// by convert's whole load), for every kind of run, folded too.
TEST_F(ToolRunTest, ARunOnAPlainListSaysWhatItSaysOnTheWholeList) {
  tessellon::testing::SeededRandom rng;
  // Words of 2 to 6 letters over a to f, as lists write them: capitals, "'s", accents (two
  // bytes of UTF-8, which cut a word and fold into its letter), CR LF, out of order.
  std::vector<std::string> words;
  std::set<std::string> threes;
  std::set<std::string> fours;
  for (int i = 0; i < 1500; ++i) {
    std::string word;
    for (std::size_t n = 2 + rng() % 5; n > 0; --n) word += static_cast<char>('a' + rng() % 6);
    if (word.size() == 3) threes.insert(word);
    if (word.size() == 4) fours.insert(word);
    if (rng() % 5 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (rng() % 9 == 0) word += "'s";
    if (rng() % 13 == 0) word.insert(1, "\xC3\xA9");
    words.push_back(word);
  }
  std::string text;
  for (const std::string& w : words) text += w + (rng() % 2 == 0 ? "\r\n" : "\n");
  const std::string list = Write("list.txt", text);
  const std::string whole = (dir_ / "whole.Dic").string();
  const std::string folded = (dir_ / "folded.Dic").string();
  ASSERT_EQ(RunTool({dict_tool_, "convert", list, whole}).status, 0);
  ASSERT_EQ(RunTool({dict_tool_, "convert", "--fold", list, folded}).status, 0);
  std::string three = *threes.begin();
  std::string four = *fours.begin();
  for (char& c : three) c = static_cast<char>(c - 'a' + 'A');
  for (char& c : four) c = static_cast<char>(c - 'a' + 'A');
  const std::vector<std::vector<std::string>> runs = {
      {four},
      {"--engine", "reference", three},
      {three, four, "ZZZZZ"},
      {"--double", three},
      {"--all", "4", "--format", "squares"},
      {"--all", "3", "--double", "--format", "count"},
      // (A first word may have no rectangle: its count is a line all the same.)
      {"--rows", "3", "--format", "count", four},
      {"--all", "4", "--rows", "3", "--format", "squares"},
      {"--rows", "2", "--all", "5", "--format", "count"},
      {"--include", three, "--format", "count"},
      {"--include", three, "--all", "4", "--format", "count"},
      {"--cube", "--format", "count", three},
      {"--pattern", three.substr(0, 1) + "...", "--format", "count"},
      {"--fold", four},
      {"--fold", "--all", "4", "--format", "count"},
  };
  for (const std::vector<std::string>& run : runs) {
    std::string shown;
    for (const std::string& arg : run) shown += " " + arg;
    SCOPED_TRACE(shown);
    const bool fold = run[0] == "--fold";
    std::vector<std::string> on_plain = {tool_, "--dic", list};
    std::vector<std::string> on_whole = {tool_, "--dic", fold ? folded : whole};
    on_plain.insert(on_plain.end(), run.begin(), run.end());
    on_whole.insert(on_whole.end(), run.begin() + (fold ? 1 : 0), run.end());
    const Result plain = RunTool(on_plain);
    const Result all = RunTool(on_whole);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.status, all.status);
    EXPECT_EQ(plain.err, all.err);
    EXPECT_EQ(Lines(NoRunTimes(plain.out)), Lines(NoRunTimes(all.out)));
    EXPECT_FALSE(plain.out.empty());
  }
  // A certificate names the dictionary by all its words.
  const std::string on_plain = (dir_ / "plain.cert").string();
  const std::string on_whole = (dir_ / "whole.cert").string();
  ASSERT_EQ(
      RunTool({tool_, "--dic", list, "--all", "3", "--format", "count", "--certificate", on_plain})
          .status,
      0);
  ASSERT_EQ(
      RunTool({tool_, "--dic", whole, "--all", "3", "--format", "count", "--certificate", on_whole})
          .status,
      0);
  std::ifstream plain_file(on_plain);
  std::ifstream whole_file(on_whole);
  const std::string plain_text((std::istreambuf_iterator<char>(plain_file)), {});
  const std::string whole_text((std::istreambuf_iterator<char>(whole_file)), {});
  EXPECT_NE(plain_text.find("dictionary_sha256"), std::string::npos);
  EXPECT_EQ(plain_text, whole_text);
}

// "-" stands for the lines of standard input, each a WORD as if given on the command line;
// blanks at a WORD's ends are trimmed unless --exact.
TEST_F(ToolRunTest, WordsFromStandardInputAndBlanksTrimmed) {
  const std::string dic = DenseDic();
  const std::string expected =
      RunTool({tool_, "--dic", dic, "-f", "count", "ABCD", "FACE", "ABCD", "BEEF"}).out;
  ASSERT_EQ(Lines(expected).size(), 4u) << expected;
  tessellon::testing::ProcessOptions options;
  options.input = Write("words", "ABCD\n  face \r\n\n\tabcd\xC2\xA0\n");
  options.env = {"LC_ALL=C.UTF-8"};
  tessellon::testing::ProcessResult piped =
      tessellon::testing::RunProcess({tool_, "--dic", dic, "-f", "count", "-", "BEEF"}, options);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
  EXPECT_EQ(piped.err, "");
  // The report of " abcd " is that of ABCD, line for line.
  EXPECT_EQ(NoRunTimes(RunTool({tool_, "--dic", dic, " abcd\t"}).out),
            NoRunTimes(RunTool({tool_, "--dic", dic, "ABCD"}).out));
  // --exact takes the blanks as they are.
  EXPECT_EQ(RunTool({tool_, "--dic", dic, "--exact", "-f", "count", " ABCD"}).out, " ABCD\t0\n");
  // Standard input closed: no WORD comes from it.
  const Result closed = RunTool({"bash", "-c", "exec \"$0\" --dic \"$1\" - <&-", tool_, dic});
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.err,
            "tessellon-search: no WORD given: standard input held none (see tessellon-search "
            "--help)\n");
}

TEST_F(ToolRunTest, AnEmptyRangeAndOddWordsAreToldPlainly) {
  const std::string dic = DenseDic();
  Result r = RunTool({tool_, "--dic", dic, "--all", "4", "--from", "zebra", "--to", "APPLE"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "tessellon-search: the range is empty: --from zebra comes after --to APPLE (see "
            "tessellon-search --help)\n");
  EXPECT_EQ(r.out, "");
  // A range of one word is not empty, in any letter case.
  const std::string first =
      Lines(RunTool({tool_, "--dic", dic, "--all", "4", "-f", "count"}).out)[0];
  const std::string word = first.substr(0, first.find('\t'));
  std::string lower = word;
  for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
  r = RunTool({tool_, "--dic", dic, "--all", "4", "--from", word, "--to", lower, "-f", "count"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, first + "\n");
  // An escape sequence in WORD reaches standard error escaped.
  r = RunTool({tool_, "--dic", dic, "-f", "count", "AB\x1b[2J"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "tessellon-search: warning: WORD 'AB\\x1b[2J' has characters other than A to Z at "
            "positions 3, 4, 5: the rows there find no words to complete a square\n");
}

}  // namespace

namespace {

// Runs `argv` and sends it SIGINT after 0.7 s.
Result Interrupted(const std::vector<std::string>& argv) {
  Child child = Start(argv);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(child.pid, SIGINT);
  Result result;
  result.out = ReadAll(child.out);
  result.err = ReadAll(child.err);
  result.status = Wait(child.pid);
  return result;
}

// A stop during the first of several WORDs ends that one's report with its closing lines, and
// no later WORD's output begins (its heading, its squares or its count), on either engine.
TEST_F(ToolRunTest, AStopDuringTheFirstWordBeginsNoLaterWord) {
  const std::string dic = EndlessDic();
  struct Case {
    std::vector<std::string> options;
    std::string out;  // with the run time blanked
  };
  const std::string report =
      "Check for word squares starting with ABCDEF\nCheck 32768 words starting with B\n"
      "Check 32768 words starting with C\nCheck 32768 words starting with D\n"
      "Check 32768 words starting with E\nCheck 512 words starting with F\n\n"
      "No solutions found\n\nRun time\n";
  const Case cases[] = {
      {{"--threads", "1"}, report},
      {{"--threads", "3"}, report},
      {{"--engine", "reference"}, report},
      {{"--threads", "3", "--format", "count"}, "ABCDEF\t0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> argv = {tool_, "--dic", dic, "--no-progress"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // The later words end at once: BA has its square, FAAAZA none.
    argv.insert(argv.end(), {"ABCDEF", "B", "FAAAZA", "ABCDEF"});
    const auto [status, out, err] = Interrupted(argv);
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_EQ(NoRunTimes(out), c.out);
    EXPECT_EQ(err, "tessellon-search: stopped by SIGINT: the output is incomplete\n");
  }
}

// With --positions the word to go on from is named with its position in the run's order
// (its lines so far carry that position, to be dropped): the position of the first word
// missing from the output, also with a shard, and with double squares in pieces.
TEST_F(ToolRunTest, AStopWithPositionsNamesThePositionToGoOnFrom) {
  std::vector<std::string> order;
  const std::string dic = EndlessDic(&order);
  struct Case {
    std::vector<std::string> options;
    std::size_t shard_index, shard_count;
  };
  const Case cases[] = {
      {{"--threads", "1"}, 0, 1},
      {{"--threads", "3", "--shard", "1/3"}, 1, 3},
      {{"--threads", "3", "--double", "--shard", "2/5"}, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> argv = {tool_,      "--dic", dic,           "--all",        "6",
                                     "--format", "count", "--positions", "--no-progress"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const auto [status, out, err] = Interrupted(argv);
    EXPECT_EQ(status, 128 + SIGINT);
    // Each line: the position, the word at that position, its count; the shard's positions
    // one after the other.
    const std::vector<std::string> lines = Lines(out);
    std::size_t position = c.shard_index;
    for (const std::string& line : lines) {
      ASSERT_LT(position, order.size());
      EXPECT_EQ(line.substr(0, line.rfind('\t')),
                std::to_string(position) + "\t" + order[position]);
      position += c.shard_count;
    }
    ASSERT_LT(position, order.size());
    EXPECT_EQ(err,
              "tessellon-search: stopped by SIGINT: the output is incomplete; to go on, run "
              "again with --from " +
                  order[position] + " (position " + std::to_string(position) + ")\n");
  }
}

}  // namespace
