#include "cli/tool_main.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <new>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/fd_output.h"
#include "platform/io_error.h"
#include "platform/shown_text.h"

namespace tessellon::cli {

namespace {

// malloc's arenas: each thread that allocates gets one of up to eight per core, and each
// reserves 64 MiB of address space; a few serve the tools' threads as well.
constexpr int kMallocArenas = 4;

}  // namespace

void StartTool() {
  // A descriptor of 0, 1 and 2 that is closed (`>&-`) gets /dev/null, so that no file the
  // tool opens takes its place and receives what is meant for the terminal.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) ::close(opened);  // taken by another thread: keep none
    }
  }
  std::setlocale(LC_ALL, "");
  signal(SIGPIPE, SIG_IGN);
  mallopt(M_ARENA_MAX, kMallocArenas);
}

void Say(const char* program, const std::string& message) {
  // Whatever the message holds, it stays one line that cannot drive the terminal.
  const std::string shown = platform::WithoutControls(message);
  std::fprintf(stderr, "%s: %s\n", program, shown.c_str());
  std::fflush(stderr);
}

int RunTool(const char* program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const UsageError& error) {
    Say(program, std::string(error.what()) + " (see " + program + " --help)");
    return kExitUsage;
  } catch (const ArgumentError& error) {
    Say(program, error.what());
    return kExitUsage;
  } catch (const OutputClosed&) {
    return kExitOk;
  } catch (const platform::IoError& error) {
    Say(program, error.what());
    return kExitIoError;
  } catch (const std::bad_alloc&) {
    // Nothing that allocates: there may be no memory left.
    std::fprintf(stderr, "%s: not enough memory: the run was ended\n", program);
    return kExitIoError;
  } catch (const std::system_error& error) {
    Say(program, std::string("system error: ") + error.what());
    return kExitIoError;
  } catch (const std::exception& error) {
    Say(program, std::string("unexpected error: ") + error.what());
    return kExitIoError;
  }
}

}  // namespace tessellon::cli
