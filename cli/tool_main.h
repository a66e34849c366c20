#ifndef TESSELLON_CLI_TOOL_MAIN_H_
#define TESSELLON_CLI_TOOL_MAIN_H_

// What both tools do at their start and end, in one place.
//
// Exit statuses:
//   0  done; also when the reader of the output went away (a closed pipe), quietly
//   1  an input or output error (a failing write of the tool's own output among them), or an
//      unexpected error such as too little memory; the message says which
//   2  a usage error, or a dictionary file that does not exist
//   128 + N  stopped by signal N (tessellon-search: 129 SIGHUP, 130 SIGINT, 143 SIGTERM)
// Every message on standard error begins with the program's name.

#include <functional>
#include <stdexcept>
#include <string>

namespace tessellon::cli {

// A wrong command line: one line, "PROGRAM: MESSAGE (see PROGRAM --help)", exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file or word on the command line that cannot be used (a missing dictionary, a word that
// is no text): "PROGRAM: MESSAGE", exit status 2.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The process's start: /dev/null on any of the descriptors 0, 1 and 2 that is closed, the
// locale from the environment, SIGPIPE ignored (a closed pipe shows
// as EPIPE, which ends the tool quietly), and the C library's memory arenas bounded so that
// the address space does not grow with the number of cores (64 MiB of it per arena).
void StartTool();

// Runs body() and turns what it throws into a message and an exit status (see above).
int RunTool(const char* program, const std::function<int()>& body);

// "PROGRAM: MESSAGE" on standard error.
void Say(const char* program, const std::string& message);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_TOOL_MAIN_H_
