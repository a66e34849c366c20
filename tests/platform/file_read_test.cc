#include "platform/file_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/io_error.h"
#include "tests/platform/file_hooks_test.h"
#include "tests/platform/unprivileged.h"

namespace tessellon::platform {
namespace {

using ::testing::ElementsAre;
using testing::RunUnprivileged;
using ::testing::ThrowsMessage;

using FileReadTest = testing::FileHooksTest;

TEST_F(FileReadTest, ReadWholeFileGivesEveryByte) {
  std::string bytes("a\0b\r\n\x1a\xff", 7);
  Put("f", bytes);
  EXPECT_EQ(ReadWholeFile(Path("f")), bytes);
  Put("empty", "");
  EXPECT_EQ(ReadWholeFile(Path("empty")), "");
  std::string big(3 * 1000 * 1000 + 7, 'q');
  Put("big", big);
  EXPECT_EQ(ReadWholeFile(Path("big")), big);
}

// The large form reads into room rounded up to huge pages: sizes around those bounds (where
// the first read fills the room exactly, or stops one byte short of it) give every byte.
TEST_F(FileReadTest, ReadWholeFileLargeGivesTheSameBytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t size : {std::size_t{0}, std::size_t{7}, kMiB - 1, kMiB, 2 * kMiB - 2,
                                 2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, std::size_t{3000007}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 253);
    Put("f", bytes);
    const UninitializedVector<char> read = ReadWholeFileLarge(Path("f"));
    ASSERT_EQ(read.size(), size);
    EXPECT_TRUE(std::string_view(read.data(), read.size()) == bytes);
  }
  EXPECT_THROW(ReadWholeFileLarge(Path("missing")), IoError);
}

TEST_F(FileReadTest, ReadWholeFileErrorsNameTheFile) {
  EXPECT_THAT([&] { ReadWholeFile(Path("missing")); },
              ThrowsMessage<IoError>("Cannot open file " + Path("missing") +
                                     ": No such file or directory"));
  std::filesystem::create_directory(Path("folder"));
  EXPECT_THROW(ReadWholeFile(Path("folder")), IoError);
}

TEST_F(FileReadTest, ReadWholeFileOfAFileWithoutReadPermission) {
  Put("secret", "bytes");
  ASSERT_EQ(chmod(Path("secret").c_str(), 0200), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  RunUnprivileged([&] {
    EXPECT_TRUE(FileExists(Path("secret")));  // it exists; it only cannot be read
    EXPECT_THAT(
        [&] { ReadWholeFile(Path("secret")); },
        ThrowsMessage<IoError>("Cannot open file " + Path("secret") + ": Permission denied"));
  });
}

// The read hook removes the file it is called for, as if it vanished after a caller's
// existence test.
std::vector<std::string> read_hook_calls;
void RemoveBeforeRead(const std::string& name) {
  read_hook_calls.push_back(name);
  std::filesystem::remove(name);
}

TEST_F(FileReadTest, ReadHookRunsJustBeforeTheFileIsOpened) {
  Put("f", "bytes");
  read_hook_calls.clear();
  SetReadHookForTesting(&RemoveBeforeRead);
  EXPECT_TRUE(FileExists(Path("f")));
  EXPECT_THAT(
      [&] { ReadWholeFile(Path("f")); },
      ThrowsMessage<IoError>("Cannot open file " + Path("f") + ": No such file or directory"));
  SetReadHookForTesting(nullptr);
  EXPECT_THAT(read_hook_calls, ElementsAre(Path("f")));
  EXPECT_THAT(Names(), ElementsAre());
  Put("f", "bytes");
  EXPECT_EQ(ReadWholeFile(Path("f")), "bytes");  // removed hook: an ordinary read
  EXPECT_THAT(read_hook_calls, ElementsAre(Path("f")));
}

}  // namespace
}  // namespace tessellon::platform
