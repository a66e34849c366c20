#ifndef TESSELLON_TESTS_SUPPORT_PROCESS_H_
#define TESSELLON_TESTS_SUPPORT_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessellon::testing {

// How RunProcess and StartProcess set up the child.
struct ProcessOptions {
  // "NAME=VALUE" settings on top of the inherited environment (a later one wins).
  std::vector<std::string> env;
  // Standard input: this file (default /dev/null, never a terminal).
  std::string input = "/dev/null";
  // Standard output into this file instead of the captured `out` (e.g. "/dev/full").
  std::string output;
  // Standard error into the captured `out` after standard output, as 2>&1 does.
  bool error_to_output = false;
  // Standard error into this file instead (e.g. a terminal's name, "/dev/pts/3"), opened
  // without making it the child's controlling terminal.
  std::string error = {};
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

// A child started by StartProcess, still running: its standard output and error are pipes
// the caller reads (-1 where they go to a file, or error to standard output, instead).
struct StartedProcess {
  pid_t pid = -1;  // -1: not started, and `error` says why
  int out = -1;
  int err = -1;
  std::string error = {};
};

// Starts argv as RunProcess does and returns at once, for a test that signals the child or
// reads its output while it runs. The caller closes the pipes and waits (WaitProcess).
StartedProcess StartProcess(const std::vector<std::string>& argv,
                            const ProcessOptions& options = {});

// Waits for the child `pid`: its exit status, or 128 + the signal that ended it (-1 if there
// is no such child).
int WaitProcess(pid_t pid);

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_PROCESS_H_
