#include "platform/file_replace.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/io_error.h"
#include "tests/platform/file_hooks_test.h"
#include "tests/platform/unprivileged.h"

namespace tessellon::platform {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::RunUnprivileged;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

using FileReplaceTest = testing::FileHooksTest;

TEST_F(FileReplaceTest, WriteFileReplacingCreatesAndReplaces) {
  WriteFileReplacing(Path("out"), "first");
  EXPECT_EQ(Get("out"), "first");
  WriteFileReplacing(Path("out"), std::string("sec\0nd", 6));
  EXPECT_EQ(Get("out"), std::string("sec\0nd", 6));
  WriteFileReplacing(Path("out"), "");
  EXPECT_EQ(Get("out"), "");
  EXPECT_THAT(Names(), ElementsAre("out"));
}

TEST_F(FileReplaceTest, WriteFileReplacingKeepsPermissionBits) {
  Put("out", "old");
  ASSERT_EQ(chmod(Path("out").c_str(), 0640), 0);
  WriteFileReplacing(Path("out"), "new");
  struct stat info;
  ASSERT_EQ(stat(Path("out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const mode_t old_mask = umask(022);
  WriteFileReplacing(Path("fresh"), "x");
  umask(old_mask);
  ASSERT_EQ(stat(Path("fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(FileReplaceTest, WriteFileReplacingLeavesAReadOnlyFileAlone) {
  Put("out", "old");
  ASSERT_EQ(chmod(Path("out").c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);  // the folder would let a new file in
  RunUnprivileged([&] {
    EXPECT_THAT(
        [&] { WriteFileReplacing(Path("out"), "new"); },
        ThrowsMessage<IoError>("Cannot create file " + Path("out") + ": Permission denied"));
  });
  EXPECT_EQ(Get("out"), "old");
  EXPECT_THAT(Names(), ElementsAre("out"));
}

TEST_F(FileReplaceTest, WriteIntoAFolderThatCannotBeWrittenLeavesItAsItWas) {
  Put("out", "old");
  ASSERT_EQ(chmod(Path("out").c_str(), 0666), 0);  // the file itself may be written
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  RunUnprivileged([&] {
    for (const char* name : {"out", "new"}) {
      EXPECT_THAT(
          [&] { WriteFileReplacing(Path(name), "new"); },
          ThrowsMessage<IoError>("Cannot create file " + Path(name) + ": Permission denied"))
          << name;
    }
  });
  EXPECT_EQ(Get("out"), "old");
  EXPECT_THAT(Names(), ElementsAre("out"));
}

TEST_F(FileReplaceTest, WriteFileReplacingTakesLongNames) {
  const std::string name(250, 'n');
  WriteFileReplacing(Path(name), "x");
  EXPECT_EQ(Get(name), "x");
  EXPECT_THAT(Names(), ElementsAre(name));
}

TEST_F(FileReplaceTest, WriteFileReplacingThroughALinkKeepsTheLink) {
  Put("real", "old");
  std::filesystem::create_symlink(Path("real"), Path("link"));
  WriteFileReplacing(Path("link"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
  EXPECT_EQ(Get("real"), "new");
  EXPECT_THAT(Names(), ElementsAre("link", "real"));
}

TEST_F(FileReplaceTest, WriteIntoAMissingFolderFailsClearly) {
  const std::string name = Path("no/such/folder/out.dic");
  EXPECT_THAT([&] { WriteFileReplacing(name, "x"); },
              ThrowsMessage<IoError>("Cannot create file " + name + ": No such file or directory"));
  Put("plain", "p");
  EXPECT_THROW(WriteFileReplacing(Path("plain/out.dic"), "x"), IoError);
  std::filesystem::create_directory(Path("folder"));
  EXPECT_THROW(WriteFileReplacing(Path("folder"), "x"), IoError);
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
  EXPECT_EQ(Get("plain"), "p");
}

// The hook fails the write that would start at `fail_at` bytes written so far.
std::size_t fail_at = 0;
std::vector<std::size_t> hook_calls;
bool FailAt(const std::string&, std::size_t bytes_so_far) {
  hook_calls.push_back(bytes_so_far);
  return bytes_so_far != fail_at;
}

TEST_F(FileReplaceTest, FailedWriteLeavesTheOldFileAndNoTempFile) {
  const std::size_t kMiB = std::size_t{1} << 20;
  const std::string old_bytes = "old content\r\nkept byte for byte\r\n";
  const std::string new_bytes(3 * kMiB + 5, 'n');
  for (const std::size_t point : {std::size_t{0}, kMiB, 3 * kMiB}) {
    SCOPED_TRACE("failing at " + std::to_string(point));
    Put("dic", old_bytes);
    fail_at = point;
    hook_calls.clear();
    SetWriteFaultHookForTesting(&FailAt);
    EXPECT_THAT([&] { WriteFileReplacing(Path("dic"), new_bytes); },
                ThrowsMessage<IoError>(AllOf(StartsWith("Cannot write file " + Path("dic") + ": "),
                                             HasSubstr("No space left on device"))));
    EXPECT_EQ(hook_calls.back(), point);
    EXPECT_EQ(Get("dic"), old_bytes);
    EXPECT_THAT(Names(), ElementsAre("dic"));
  }
  // A hook that lets every write through sees each chunk once.
  fail_at = std::size_t(-1);
  hook_calls.clear();
  WriteFileReplacing(Path("dic"), new_bytes);
  EXPECT_THAT(hook_calls, ElementsAre(0, kMiB, 2 * kMiB, 3 * kMiB));
  EXPECT_EQ(Get("dic"), new_bytes);
}

TEST_F(FileReplaceTest, FailedFirstWriteOfANewFileLeavesNothing) {
  fail_at = 0;
  SetWriteFaultHookForTesting(&FailAt);
  EXPECT_THROW(WriteFileReplacing(Path("new"), ""), IoError);
  EXPECT_THAT(Names(), ElementsAre());
}

TEST_F(FileReplaceTest, ANameThatIsNoRegularFileIsWrittenIntoNeverReplaced) {
  // A FIFO with a reader gets the bytes as a stream and stays a FIFO; nothing else appears.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(Path("fifo"), Path("link"));
  const std::string bytes(3 * (std::size_t{1} << 20) + 7, 'b');
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    // The reader's end is open before the write starts, and drains it as it comes.
    const int fd = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false};
    std::string got;
    std::thread reader([&] {
      char buffer[65536];
      for (int idle = 0; idle < 20000;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
          got.append(buffer, static_cast<std::size_t>(n));
          idle = 0;
        } else if (n == 0 && done.load()) {
          break;
        } else {
          ++idle;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    try {
      WriteFileReplacing(Path(name), bytes);
    } catch (const IoError& e) {
      ADD_FAILURE() << e.what();
    }
    done.store(true);
    reader.join();
    ::close(fd);
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
    EXPECT_THAT(Names(), ElementsAre("fifo", "link"));
  }
  // With no reader it is refused at once rather than waited for.
  try {
    WriteFileReplacing(Path("fifo"), "x");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file " + Path("fifo") + ": it is a FIFO that no process reads");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
}

TEST_F(FileReplaceTest, ALinkThatLeadsNowhereIsRefusedNotReplaced) {
  std::filesystem::create_symlink(Path("missing"), Path("dangling"));
  try {
    WriteFileReplacing(Path("dangling"), "x");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + Path("dangling") +
                                         ": it is a symbolic link to a file that does not exist");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling")));
  EXPECT_THAT(Names(), ElementsAre("dangling"));
}

int RefuseRename(const std::string&) { return EEXIST; }

TEST_F(FileReplaceTest, AFileSystemThatRefusesRenameOverSaysTheFileCouldNotBeReplaced) {
  Put("dic", "old");
  SetReplaceFaultHookForTesting(&RefuseRename);
  try {
    WriteFileReplacing(Path("dic"), "new");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file " + Path("dic") +
                                         ": the file could not be replaced (File exists); it "
                                         "is kept as it was");
  }
  EXPECT_EQ(Get("dic"), "old");
  EXPECT_THAT(Names(), ElementsAre("dic"));
}

// Whether the temporary folder takes unnamed files (O_TMPFILE); tmpfs and ext4 do.
bool UnnamedFilesIn(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::vector<std::vector<std::string>> names_during_write;
std::string watched_folder;
bool RecordNames(const std::string&, std::size_t) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(watched_folder)) {
    names.push_back(entry.path().filename().string());
  }
  names_during_write.push_back(names);
  return true;
}

TEST_F(FileReplaceTest, TheNewFileHasNoNameWhileItIsWritten) {
  if (!UnnamedFilesIn(folder_)) {
    GTEST_SKIP() << "the file system of " << folder_ << " has no unnamed files (O_TMPFILE)";
  }
  Put("dic", "old");
  watched_folder = folder_;
  names_during_write.clear();
  SetWriteFaultHookForTesting(&RecordNames);
  WriteFileReplacing(Path("dic"), std::string(2 * (std::size_t{1} << 20) + 1, 'n'));
  ASSERT_EQ(names_during_write.size(), 3u);
  for (const auto& names : names_during_write) EXPECT_THAT(names, ElementsAre("dic"));
  EXPECT_EQ(Get("dic").size(), 2 * (std::size_t{1} << 20) + 1);
  // A new file too.
  names_during_write.clear();
  WriteFileReplacing(Path("new"), "n");
  ASSERT_EQ(names_during_write.size(), 1u);
  EXPECT_THAT(names_during_write[0], ElementsAre("dic"));
  EXPECT_THAT(Names(), ElementsAre("dic", "new"));
}

int signal_in_write = 0;
bool RaiseAtSecondChunk(const std::string&, std::size_t bytes_so_far) {
  if (bytes_so_far > 0) ::raise(signal_in_write);
  return true;
}

// Runs a 3 MiB save of "dic" in a child process that `signal_number` ends in the middle of
// the write; returns the child's wait status.
int SaveKilledBy(const std::string& target, int signal_number, bool unnamed) {
  const pid_t child = ::fork();
  if (child == 0) {
    SetUnnamedTempFilesForTesting(unnamed);
    signal_in_write = signal_number;
    SetWriteFaultHookForTesting(&RaiseAtSecondChunk);
    try {
      WriteFileReplacing(target, std::string(3 * (std::size_t{1} << 20), 'n'));
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST_F(FileReplaceTest, ASaveEndedBySignalLeavesTheOldFileAndNothingElse) {
  struct Case {
    int signal_number;
    bool unnamed;
  };
  const bool can_unnamed = UnnamedFilesIn(folder_);
  for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false},
                       Case{SIGTERM, true}, Case{SIGKILL, true}}) {
    if (c.unnamed && !can_unnamed) continue;
    SCOPED_TRACE(std::to_string(c.signal_number) + (c.unnamed ? " unnamed" : " named"));
    Put("dic", "old");
    const int status = SaveKilledBy(Path("dic"), c.signal_number, c.unnamed);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    EXPECT_EQ(Get("dic"), "old");
    EXPECT_THAT(Names(), ElementsAre("dic"));
  }
}

// Runs `save` in a child process (the hooks and switches it sets stay there); returns the
// child's wait status. The child exits with 0 when `save` returns, 3 when it throws.
int InChild(const std::function<void()>& save) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      save();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

int signal_at_naming = 0;
void RaiseAtNaming(const std::string&) { ::raise(signal_at_naming); }
int KillBeforeRename(const std::string&) {
  ::raise(SIGKILL);
  return 0;
}

const std::string kNewBytes(3 * (std::size_t{1} << 20) + 3, 'n');

// The old rule removed every ".X.N-M.tmp" of this user whose N was no process here: a user's
// own file of that form, or a running save's file whose process this one cannot see (another
// PID namespace). Now a save removes only what it can prove is a killed save's leftover.
TEST_F(FileReplaceTest, ALaterSaveRemovesWhatAKilledSaveLeftAndNothingElse) {
  const std::vector<std::string> kept = {".notes.20240101-1.tmp",
                                         ".dic.999999999-0.tmp",
                                         ".other." + std::to_string(::getppid()) + "-0.tmp",
                                         ".x.tmp",
                                         ".y.12a-1.tmp",
                                         "z.99999999-1.tmp"};
  for (const std::string& name : kept) Put(name, "k");
  std::vector<std::string> expected = kept;
  expected.push_back("dic");
  std::sort(expected.begin(), expected.end());
  for (const bool unnamed : {false, true}) {
    if (unnamed && !UnnamedFilesIn(folder_)) continue;
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    // Killed outright (SIGKILL cannot be caught) with the complete file under its temporary
    // name, just before the rename.
    Put("dic", "old");
    const int status = InChild([&] {
      SetUnnamedTempFilesForTesting(unnamed);
      SetReplaceFaultHookForTesting(&KillBeforeRename);
      WriteFileReplacing(Path("dic"), kNewBytes);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    std::vector<std::string> left;
    for (const std::string& name : Names()) {
      if (!std::binary_search(expected.begin(), expected.end(), name)) left.push_back(name);
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_THAT(left[0], StartsWith(".dic."));
    EXPECT_TRUE(Get(left[0]) == kNewBytes);
    WriteFileReplacing(Path("other"), "o");
    EXPECT_EQ(Get("dic"), "old");
    std::filesystem::remove(Path("other"));
    EXPECT_THAT(Names(), ElementsAreArray(expected));
    for (const std::string& name : kept) EXPECT_EQ(Get(name), "k") << name;
  }
}

// A temporary that a kill cut short cannot be told from a file of the user's: it stays.
TEST_F(FileReplaceTest, ATemporaryCutShortByAKillStays) {
  Put("dic", "old");
  const int status = SaveKilledBy(Path("dic"), SIGKILL, /*unnamed=*/false);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  WriteFileReplacing(Path("dic"), "new");
  EXPECT_EQ(Get("dic"), "new");
  EXPECT_THAT(Names(), ElementsAre(names[0], "dic"));
}

int ready_pipe[2];
int go_pipe[2];
void WaitAtNaming(const std::string&) {
  char c = 'r';
  [[maybe_unused]] const ssize_t put = ::write(ready_pipe[1], &c, 1);
  [[maybe_unused]] const ssize_t got = ::read(go_pipe[0], &c, 1);
}

// A save that has named its complete file and is about to rename it, in another process:
// a save into the same folder leaves its file alone, and it then ends as it should.
TEST_F(FileReplaceTest, ASaveInProgressElsewhereKeepsItsTemporary) {
  if (!UnnamedFilesIn(folder_)) {
    GTEST_SKIP() << "the file system of " << folder_ << " has no unnamed files (O_TMPFILE)";
  }
  Put("dic", "old");
  ASSERT_EQ(::pipe(ready_pipe), 0);
  ASSERT_EQ(::pipe(go_pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    SetTempNamedHookForTesting(&WaitAtNaming);
    try {
      WriteFileReplacing(Path("dic"), kNewBytes);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready_pipe[0], &c, 1), 1);
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string live = names[0];
  WriteFileReplacing(Path("other"), "o");
  EXPECT_THAT(Names(), ElementsAre(live, "dic", "other"));
  ASSERT_EQ(::write(go_pipe[1], &c, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (const int fd : {ready_pipe[0], ready_pipe[1], go_pipe[0], go_pipe[1]}) ::close(fd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Get("dic") == kNewBytes);
  EXPECT_THAT(Names(), ElementsAre("dic", "other"));
}

// SIGINT, SIGTERM or SIGHUP that comes the moment a named temporary is created, before the
// save has set them to remove it, waits until it has: the old file stays and nothing else.
// For an unnamed file they wait from its naming until the rename: the new file is in place.
TEST_F(FileReplaceTest, ASignalAtTheNamingOfTheTemporaryLeavesNothingElse) {
  struct Case {
    int signal_number;
    bool unnamed;
    const char* left;
  };
  const std::string kNew = "new";
  for (const Case c :
       {Case{SIGINT, false, "old"}, Case{SIGTERM, false, "old"}, Case{SIGHUP, false, "old"},
        Case{SIGTERM, true, "new"}, Case{SIGINT, true, "new"}}) {
    if (c.unnamed && !UnnamedFilesIn(folder_)) continue;
    SCOPED_TRACE(std::to_string(c.signal_number) + (c.unnamed ? " unnamed" : " named"));
    Put("dic", "old");
    const int status = InChild([&] {
      SetUnnamedTempFilesForTesting(c.unnamed);
      signal_at_naming = c.signal_number;
      SetTempNamedHookForTesting(&RaiseAtNaming);
      WriteFileReplacing(Path("dic"), kNew);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    EXPECT_EQ(Get("dic"), c.left);
    EXPECT_THAT(Names(), ElementsAre("dic"));
  }
}

// Under nohup SIGHUP is ignored: one in the middle of a save changes nothing, and it stays
// ignored after the save.
TEST_F(FileReplaceTest, ASaveWithSighupIgnoredGoesOn) {
  for (const bool unnamed : {false, true}) {
    if (unnamed && !UnnamedFilesIn(folder_)) continue;
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    Put("dic", "old");
    const int status = InChild([&] {
      ::signal(SIGHUP, SIG_IGN);
      SetUnnamedTempFilesForTesting(unnamed);
      signal_in_write = SIGHUP;
      SetWriteFaultHookForTesting(&RaiseAtSecondChunk);
      WriteFileReplacing(Path("dic"), kNewBytes);
      struct sigaction after {};
      ::sigaction(SIGHUP, nullptr, &after);
      if (after.sa_handler != SIG_IGN) ::_exit(4);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Get("dic") == kNewBytes);
    EXPECT_THAT(Names(), ElementsAre("dic"));
  }
}

// A file of a group, for its members to edit in turn: each edit keeps its group and its
// permission bits, so that the next member may edit it too.
TEST_F(FileReplaceTest, AnEditByAMemberOfTheFilesGroupKeepsTheGroup) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "making two users of one group needs the superuser";
  }
  if (!testing::CanRunAs(testing::kUnprivilegedId, testing::kUnprivilegedId, {})) {
    GTEST_SKIP() << "user " << testing::kUnprivilegedId << " cannot be taken on here";
  }
  constexpr gid_t kShared = 4321;
  Put("dic", "old");
  ASSERT_EQ(::chown(Path("dic").c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod(Path("dic").c_str(), 0664), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  for (const bool unnamed : {false, true}) {
    for (const uid_t user : {testing::kUnprivilegedId, testing::kUnprivilegedId - 1}) {
      SCOPED_TRACE("user " + std::to_string(user) + (unnamed ? " unnamed" : " named"));
      const std::string bytes = "by " + std::to_string(user);
      testing::RunAs(user, user, {kShared}, [&] {
        SetUnnamedTempFilesForTesting(unnamed);
        EXPECT_NO_THROW(WriteFileReplacing(Path("dic"), bytes));
      });
      struct stat info;
      ASSERT_EQ(::stat(Path("dic").c_str(), &info), 0);
      EXPECT_EQ(info.st_gid, kShared);
      EXPECT_EQ(info.st_mode & 07777, 0664u);
      EXPECT_EQ(info.st_uid, user);  // only the superuser may give a file away
      EXPECT_EQ(Get("dic"), bytes);
      EXPECT_THAT(Names(), ElementsAre("dic"));
    }
  }
}

// An access ACL in the form the kernel keeps it (system.posix_acl_access): the owner may
// read and write, user 65534 and the group read, others nothing.
std::string AclForOneMoreReader() {
  std::string acl;
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) acl += static_cast<char>(v >> (8 * i) & 0xff);
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    put32(static_cast<std::uint32_t>(tag) | static_cast<std::uint32_t>(perm) << 16);
    put32(id);
  };
  put32(2);                    // the version
  entry(0x01, 6, 0xffffffff);  // the owner: rw
  entry(0x02, 4, 65534);       // user 65534: r
  entry(0x04, 4, 0xffffffff);  // the group: r
  entry(0x10, 4, 0xffffffff);  // the mask: r
  entry(0x20, 0, 0xffffffff);  // others: nothing
  return acl;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

TEST_F(FileReplaceTest, AReplacedFileKeepsItsExtendedAttributesAndAcl) {
  Put("dic", "old");
  const std::string path = Path("dic");
  if (::setxattr(path.c_str(), "user.tessellon.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system of " << folder_ << " has no user attributes";
  }
  const std::string acl = AclForOneMoreReader();
  const bool has_acl =
      ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    SetUnnamedTempFilesForTesting(unnamed);
    WriteFileReplacing(path, unnamed ? "new 2" : "new 1");
    EXPECT_EQ(Attribute(path, "user.tessellon.note"), std::optional<std::string>("kept"));
    if (has_acl) {
      EXPECT_EQ(Attribute(path, "system.posix_acl_access"), std::optional<std::string>(acl));
    }
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_THAT(Names(), ElementsAre("dic"));
  }
}

}  // namespace
}  // namespace tessellon::platform
