#ifndef TESSELLON_TESTS_SUPPORT_PROCESS_H_
#define TESSELLON_TESTS_SUPPORT_PROCESS_H_

#include <string>
#include <vector>

namespace tessellon::testing {

// How RunProcess sets up the child.
struct ProcessOptions {
  // "NAME=VALUE" settings on top of the inherited environment (a later one wins).
  std::vector<std::string> env;
  // Standard input: this file (default /dev/null, never a terminal).
  std::string input = "/dev/null";
  // Standard output into this file instead of the captured `out` (e.g. "/dev/full").
  std::string output;
  // Standard error into the captured `out` after standard output, as 2>&1 does.
  bool error_to_output = false;
};

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended the child
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program argv[0] (a path, or a name looked up in PATH) with the arguments
// argv[1..] exactly as given, no shell in between, and waits for it. Output is captured in
// memory files, so a child that writes much never blocks on a pipe. A program that cannot be
// started gives status 127 and says why in `err`.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_PROCESS_H_
