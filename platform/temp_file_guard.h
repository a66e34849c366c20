#ifndef TESSELLON_PLATFORM_TEMP_FILE_GUARD_H_
#define TESSELLON_PLATFORM_TEMP_FILE_GUARD_H_

#include <signal.h>

#include <string>

namespace tessellon::platform {

// For the life of a named temporary file of a save: SIGINT, SIGTERM or SIGHUP that would end
// the process removes the file first, then takes its course (a program's own handler for
// them runs instead, and the save goes on; an ignored signal stays ignored). Saves run on one
// thread at a time (the window's, or a tool's main), so one guard is armed at a time.
class TempFileGuard {
 public:
  explicit TempFileGuard(const std::string& temp_name);
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  bool installed_[3] = {false, false, false};
};

// Holds SIGINT, SIGTERM and SIGHUP back from the calling thread for its life; one that comes
// meanwhile waits, and is delivered when it ends. (The thread pool's workers block every
// signal, so a signal sent to the process waits too.) A save holds them while a temporary
// is created and its guard armed, and from naming a complete unnamed file to its rename.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_TEMP_FILE_GUARD_H_
