// Fuzzing harness: both tools' command lines, read in the process as the tools read them.
//
// Input: byte 0 picks the tool (bit 0: tessellon-dict, else tessellon-search); the rest is
// the arguments, separated by byte 0 (at most 64 of them).
//
// Checks: reading never crashes and throws nothing but UsageError, whose message is one
// non-empty line; the tool's exit status for the line is then 2 (RunTool), and 0 for a line
// that is read (the run itself is not started). A tessellon-search line that is read asks for
// help, the version, or a search with WORDs, --all, a --pattern or an --include.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/dict_command.h"
#include "cli/exit_status.h"
#include "cli/search_options.h"
#include "cli/tool_main.h"
#include "fuzz/fuzz_check.h"

namespace tessellon::cli {
namespace {

constexpr std::size_t kMostArguments = 64;

// Reads the line as the tool would; returns the usage error's message, empty when none.
std::string Read(bool dict, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
  try {
    if (dict) {
      FUZZ_CHECK(ParseDictCommandLine(argc, argv.data()) != nullptr);
    } else {
      SearchOptions options;
      const SearchAction action = ParseSearchArguments(argc, argv.data(), options);
      FUZZ_CHECK(action != SearchAction::kRun || !options.words.empty() || options.all_size > 0 ||
                 !options.shapes.pattern.empty() || !options.shapes.include.empty());
    }
    return "";
  } catch (const UsageError& error) {
    const std::string message = error.what();
    FUZZ_CHECK(!message.empty());
    if (message.find('\n') != std::string::npos) {
      tessellon::fuzz::Fail(__FILE__, __LINE__, "a usage error in one line",
                            tessellon::fuzz::Quoted(message));
    }
    return message;
  }
}

}  // namespace
}  // namespace tessellon::cli

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::cli;
  if (size == 0) return 0;
  const bool dict = (data[0] & 1) != 0;
  const char* const program = dict ? kDictProgram : "tessellon-search";
  std::vector<std::string> args = {program};
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t at = 0;
  while (args.size() <= kMostArguments) {
    const std::size_t end = std::min(rest.find('\0', at), rest.size());
    args.emplace_back(rest.substr(at, end - at));
    if (end == rest.size()) break;
    at = end + 1;
  }
  const std::string refused = Read(dict, args);
  // The exit status RunTool gives the same line.
  const int status = RunTool(program, [&] {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (dict) {
      ParseDictCommandLine(static_cast<int>(args.size()), argv.data());
    } else {
      SearchOptions options;
      ParseSearchArguments(static_cast<int>(args.size()), argv.data(), options);
    }
    return kExitOk;
  });
  FUZZ_CHECK(status == (refused.empty() ? kExitOk : kExitUsage));
  return 0;
}
