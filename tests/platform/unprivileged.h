#ifndef TESSELLON_TESTS_PLATFORM_UNPRIVILEGED_H_
#define TESSELLON_TESTS_PLATFORM_UNPRIVILEGED_H_

// Permission bits do not bind the superuser, and the tests run as root on the build
// machines. RunUnprivileged runs a piece of a test where they do bind: as it is for an
// ordinary user; for the superuser in a child process that first drops to user and group
// 65534 ("nobody", no supplementary groups). The child's failed expectations fail the test
// through its exit status and are shown with that failure.
//
// RunAs does the same as any user and groups, for a test of what members of a group share.
//
// The child works on a copy of the process: what the body changes in memory (a toolkit's
// script used up, a dictionary's entries) stays in the child, so the body sets up its dialog
// answers itself and checks the objects itself; files it leaves can be checked afterwards.
// The files and folders the body uses must be reachable by that user: set their permission
// bits for "others" (a folder from mkdtemp is 0700).

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tessellon::platform::testing {

inline constexpr uid_t kUnprivilegedId = 65534;

// The child's failed expectations, on standard error, where the parent shows them.
inline void ReportFailuresOnStandardError() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                   part.line_number(), part.message());
    }
  }
  std::fflush(stderr);
}

// Drops this process to user `uid` with group `gid` and the supplementary `groups`; false
// when the system does not allow it.
inline bool DropTo(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 &&
         ::setuid(uid) == 0 && ::geteuid() == uid;
}

// Drops this process to that user; false when the system does not allow it.
inline bool DropToUnprivileged() { return DropTo(kUnprivilegedId, kUnprivilegedId, {}); }

// Whether the superuser may become that user here: a container may map no such user or
// withhold the right to change users. Asked in a child that only tries.
inline bool CanRunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::_Exit(DropTo(uid, gid, groups) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

inline bool CanDropToUnprivileged() {
  static const bool can = CanRunAs(kUnprivilegedId, kUnprivilegedId, {});
  return can;
}

// Runs `body` in a child process as user `uid` with group `gid` and the supplementary
// `groups`. REQUIRES: the superuser, and CanRunAs(uid, gid, groups).
inline void RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                  const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child runs on in this test, as forked
  EXPECT_EXIT(
      {
        if (!DropTo(uid, gid, groups)) {
          std::fprintf(stderr, "cannot drop to user %u\n", static_cast<unsigned>(uid));
          std::_Exit(2);
        }
        body();
        ReportFailuresOnStandardError();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

inline void RunUnprivileged(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  if (!CanDropToUnprivileged()) {
    GTEST_SKIP() << "running as the superuser, and user " << kUnprivilegedId
                 << " cannot be taken on here, so permission bits do not bind";
  }
  RunAs(kUnprivilegedId, kUnprivilegedId, {}, body);
}

}  // namespace tessellon::platform::testing

#endif  // TESSELLON_TESTS_PLATFORM_UNPRIVILEGED_H_
