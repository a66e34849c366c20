/*
 * Starts child processes and collects their exit status and output. RunProcess and StartProcess
 * share Spawn, which sets up the child's descriptors, arguments and environment; they differ in
 * what they hand it, memory files or the write ends of pipes. RunProcess then waits and reads the
 * files, while StartProcess leaves both the reading and the WaitProcess call to its caller.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "tests/support/memory_file.h"

extern char** environ;

namespace tessellon::testing {
namespace {

// The child's environment: ours with `settings` laid over it.
std::vector<std::string> Environment(const std::vector<std::string>& settings) {
  // `named` holds the latest entry for each name and `order` the place where the name first came
  // up, so an override replaces the value without moving it or leaving a duplicate.
  std::map<std::string, std::string> named;
  std::vector<std::string> order;
  const auto set = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (named.find(name) == named.end()) order.push_back(name);
    named[name] = entry;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) set(*entry);
  for (const std::string& entry : settings) set(entry);
  std::vector<std::string> env;
  env.reserve(order.size());
  for (const std::string& name : order) env.push_back(named[name]);
  return env;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged; the null at the
// end marks the end of the list for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts argv with standard output to `out_fd` and error to `err_fd` unless `options` send
// them elsewhere; 0 or the error number of a program that could not be started.
int Spawn(const std::vector<std::string>& argv, const ProcessOptions& options, int out_fd,
          int err_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
  // `out_fd` is used only in this branch, so StartProcess may pass -1 when the output goes to a
  // file.
  if (options.output.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, options.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  if (options.error.empty()) {
    // File actions run in the order they were added, so descriptor 1 already leads to its final
    // target when it is copied onto 2.
    posix_spawn_file_actions_adddup2(&actions, options.error_to_output ? 1 : err_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, options.error.c_str(),
                                     O_WRONLY | O_CREAT | O_NOCTTY, 0666);
  }

  // Copied because posix_spawnp wants pointers to non-const characters.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(options.env);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);
  // The error number is the return value, not errno.
  const int failed = posix_spawnp(pid, args[0].c_str(), &actions, nullptr, arg_pointers.data(),
                                  env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed;
}

std::string CannotRun(const std::vector<std::string>& argv, int error) {
  return "cannot run " + argv[0] + ": " + std::strerror(error);
}

}  // namespace

int WaitProcess(pid_t pid) {
  // waitpid takes 0 or a negative pid to mean a group of children or any child, so the -1 of a
  // failed start must not reach it.
  if (pid <= 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal handler can interrupt the wait; only then is it tried again.
    if (errno != EINTR) return -1;
  }
  // A child killed by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

StartedProcess StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  StartedProcess child;
  if (argv.empty()) {
    child.error = "no program given";
    return child;
  }
  // Close-on-exec, so that no other child holds a pipe open; the copies onto 1 and 2 are not.
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // A pipe is made only for a stream that goes nowhere else; the other descriptors stay -1, which
  // the later loops skip.
  if ((options.output.empty() && pipe2(out_pipe, O_CLOEXEC) != 0) ||
      (!options.error_to_output && options.error.empty() && pipe2(err_pipe, O_CLOEXEC) != 0)) {
    child.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    // Only the first pipe can be open here, since a failure of the second leaves nothing of it to
    // close.
    for (const int fd : {out_pipe[0], out_pipe[1]}) {
      if (fd >= 0) close(fd);
    }
    return child;
  }
  pid_t pid = -1;
  const int failed = Spawn(argv, options, out_pipe[1], err_pipe[1], &pid);
  // The parent must drop its write ends, or a reader would never see end of file after the child
  // exits.
  for (const int fd : {out_pipe[1], err_pipe[1]}) {
    if (fd >= 0) close(fd);
  }
  if (failed != 0) {
    for (const int fd : {out_pipe[0], err_pipe[0]}) {
      if (fd >= 0) close(fd);
    }
    child.error = CannotRun(argv, failed);
    return child;
  }
  child.pid = pid;
  child.out = out_pipe[0];
  child.err = err_pipe[0];
  return child;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) {
    result.status = 127;
    result.err = "no program given";
    return result;
  }
  const MemoryFile out("tessellon-child-out");
  const MemoryFile err("tessellon-child-err");
  pid_t pid = -1;
  const int failed = Spawn(argv, options, out.fd(), err.fd(), &pid);
  if (failed != 0) {
    result.status = 127;
    result.err = CannotRun(argv, failed);
    return result;
  }
  // The wait comes before the reads, so that they find all that the child wrote.
  result.status = WaitProcess(pid);
  result.out = out.Contents();
  result.err = err.Contents();
  return result;
}

}  // namespace tessellon::testing
