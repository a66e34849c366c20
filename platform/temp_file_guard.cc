#include "platform/temp_file_guard.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace tessellon::platform {
namespace {

// The named temporary file of the save in progress, removed by the handler below when
// SIGINT, SIGTERM or SIGHUP ends the process during the save (a program's own handler for
// them runs instead, and the save goes on). A fixed buffer: the handler may only read it.
char pending_temp[PATH_MAX + 1];
volatile sig_atomic_t pending_temp_set = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[3];

extern "C" void RemovePendingTempAndPassOn(int signal_number, siginfo_t* info, void* context) {
  for (int i = 0; i < 3; ++i) {
    if (kCleanupSignals[i] != signal_number) continue;
    const struct sigaction& before = previous_actions[i];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      before.sa_sigaction(signal_number, info, context);  // the program's own handler
    } else if (before.sa_handler != SIG_DFL) {
      before.sa_handler(signal_number);
    } else {
      // The signal ends the process: the temporary goes first.
      if (pending_temp_set != 0) ::unlink(pending_temp);
      ::sigaction(signal_number, &before, nullptr);
      ::raise(signal_number);  // delivered, with the default action, when this returns
    }
  }
}

}  // namespace

TempFileGuard::TempFileGuard(const std::string& temp_name) {
  if (temp_name.size() > PATH_MAX) return;
  std::memcpy(pending_temp, temp_name.c_str(), temp_name.size() + 1);
  struct sigaction action {};
  action.sa_sigaction = RemovePendingTempAndPassOn;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) {
    ::sigaction(kCleanupSignals[i], nullptr, &previous_actions[i]);
    if (previous_actions[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored
    action.sa_flags = SA_SIGINFO | (previous_actions[i].sa_flags & SA_RESTART);
    ::sigaction(kCleanupSignals[i], &action, nullptr);
    installed_[i] = true;
  }
  pending_temp_set = 1;
}

TempFileGuard::~TempFileGuard() {
  pending_temp_set = 0;
  for (int i = 0; i < 3; ++i) {
    if (installed_[i]) ::sigaction(kCleanupSignals[i], &previous_actions[i], nullptr);
  }
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kCleanupSignals) sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tessellon::platform
