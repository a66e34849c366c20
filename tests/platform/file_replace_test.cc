#include "platform/file_replace.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/io_error.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/temp_folder.h"

namespace tessellon::platform {
namespace {

using tessellon::testing::TempFolderTest;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RunUnprivileged;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

class FileReplaceTest : public TempFolderTest {
 protected:
  void TearDown() override {
    SetWriteFaultHookForTesting(nullptr);
    SetReplaceFaultHookForTesting(nullptr);
    SetUnnamedTempFilesForTesting(true);
    TempFolderTest::TearDown();
  }
};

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

TEST_F(FileReplaceTest, ALaterSaveRemovesTheTemporariesOfProcessesThatHaveEnded) {
  // A save killed outright (SIGKILL cannot be caught) leaves its named temporary behind.
  Put("dic", "old");
  const int status = SaveKilledBy(Path("dic"), SIGKILL, /*unnamed=*/false);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string left = names[0];
  EXPECT_THAT(left, StartsWith(".dic."));
  // Beside it: a temporary of a process that runs (this one's parent), and files that only
  // look like temporaries.
  const std::string live = ".other." + std::to_string(::getppid()) + "-0.tmp";
  const std::vector<std::string> kept = {live, ".x.tmp", ".y.12a-1.tmp", "z.99999999-1.tmp"};
  for (const std::string& name : kept) Put(name, "k");
  WriteFileReplacing(Path("other"), "o");
  names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), left), 0);
  for (const std::string& name : kept) EXPECT_EQ(Get(name), "k") << name;
  EXPECT_EQ(Get("dic"), "old");
  EXPECT_EQ(names.size(), kept.size() + 2);
}

}  // namespace
}  // namespace tessellon::platform
