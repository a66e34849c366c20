#include "platform/temp_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/seeded_random.h"
#include "tests/support/temp_folder.h"

namespace tessellon::platform {
namespace {

using tessellon::testing::SeededRandom;
using tessellon::testing::TempFolderTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr char kToken[] = "0123456789abcdef";
constexpr char kCheck[] = "fedcba9876543210";

TEST(TempNameTest, OnlyTheExactFormIsATemporarysName) {
  struct Case {
    std::string file;
    std::optional<std::string> base;  // nullopt: not a temporary's name
  };
  const std::string tail = std::string(".") + kToken + "-" + kCheck + ".tmp";
  const Case cases[] = {
      {".dic" + tail, "dic"},
      {".Full.Dic" + tail, "Full.Dic"},
      {"..dic" + tail, ".dic"},
      {". " + tail, " "},
      {"." + tail, std::nullopt},  // no BASE
      {"dic" + tail, std::nullopt},
      {".dic" + tail + "x", std::nullopt},
      {".dic.0123456789ABCDEF-" + std::string(kCheck) + ".tmp", std::nullopt},
      {".dic.0123456789abcde-" + std::string(kCheck) + ".tmp", std::nullopt},
      {".dic.0123456789abcdef0-" + std::string(kCheck) + ".tmp", std::nullopt},
      {".dic.0123456789abcdef_" + std::string(kCheck) + ".tmp", std::nullopt},
      {".dic-" + std::string(kToken) + "-" + kCheck + ".tmp", std::nullopt},
      {".dic." + std::string(kToken) + "-" + kCheck + ".TMP", std::nullopt},
      {".dic." + std::string(kToken) + "-" + kCheck + "g.tmp", std::nullopt},
      // The forms of earlier saves, and a user's own files that look like them.
      {".notes.20240101-1.tmp", std::nullopt},
      {".dic.4242-0.tmp", std::nullopt},
      {".x.tmp", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::optional<TempNameParts> parts = ParseTempName(c.file);
    ASSERT_EQ(parts.has_value(), c.base.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->base, *c.base);
    EXPECT_EQ(parts->token, 0x0123456789abcdefu);
    EXPECT_EQ(parts->check, 0xfedcba9876543210u);
    EXPECT_EQ(FormatTempName(*parts), c.file);
  }
}

TEST(TempNameTest, FormattedNamesParseBackToTheirParts) {
  SeededRandom random;
  std::uniform_int_distribution<std::uint64_t> any;
  for (int round = 0; round < 200; ++round) {
    const std::string base(1 + round % 7, static_cast<char>('a' + round % 26));
    const TempNameParts parts{base, any(random), any(random)};
    const std::string name = FormatTempName(parts);
    const std::optional<TempNameParts> back = ParseTempName(name);
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(back->base, base);
    EXPECT_EQ(back->token, parts.token);
    EXPECT_EQ(back->check, parts.check);
  }
  EXPECT_NE(RandomTempToken(), RandomTempToken());
}

// The check of bytes given in pieces is that of the bytes at once, for any cut.
TEST(ContentCheckTest, AnyCutGivesTheSameCheck) {
  SeededRandom random;
  for (int round = 0; round < 300; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 100)(random), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    ContentCheck pieces;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t size =
          std::min(bytes.size() - at, std::uniform_int_distribution<std::size_t>(0, 11)(random));
      pieces.Add(std::string_view(bytes).substr(at, size));
      at += size;
    }
    EXPECT_EQ(pieces.Value(), ContentCheckOf(bytes)) << bytes.size() << " bytes";
  }
}

// Every length and every single changed byte gives another check: a shorter or longer
// temporary, or one with a byte of its own, is not taken for the file the check was made of.
TEST(ContentCheckTest, LengthAndEveryByteCount) {
  std::set<std::uint64_t> checks;
  for (std::size_t size = 0; size < 40; ++size)
    checks.insert(ContentCheckOf(std::string(size, '\0')));
  EXPECT_EQ(checks.size(), 40u);
  const std::string text = "quokka\r\nzyzzyva\r\naardvark\r\n";
  const std::uint64_t whole = ContentCheckOf(text);
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_NE(ContentCheckOf(changed), whole) << "byte " << at;
  }
}

class StaleTemporariesTest : public TempFolderTest {
 protected:
  // A temporary of `base` whose name carries the check of `bytes`, holding `content`.
  std::string PutTemporary(const std::string& base, const std::string& bytes,
                           const std::string& content) {
    const std::string name = FormatTempName({base, RandomTempToken(), ContentCheckOf(bytes)});
    Put(name, content);
    return name;
  }
};

TEST_F(StaleTemporariesTest, OnlyProvenLeftoversGo) {
  const std::string bytes = "complete new file\r\n";
  const std::string left = PutTemporary("dic", bytes, bytes);
  // Names that look like temporaries, of earlier forms (PIDs that run nowhere here) or of
  // the user's own.
  const std::vector<std::string> look_alikes = {".notes.20240101-1.tmp", ".dic.999999999-0.tmp",
                                                ".x.tmp"};
  for (const std::string& name : look_alikes) Put(name, "mine");
  // The form, but not the bytes the name's check was made of: cut short, or grown.
  const std::string cut = PutTemporary("dic", bytes, bytes.substr(0, 5));
  const std::string grown = PutTemporary("dic", bytes, bytes + "x");
  // The form and the bytes, but not a regular file.
  const std::string folder_name = FormatTempName({"f", 1, ContentCheckOf("")});
  std::filesystem::create_directory(Path(folder_name));
  const std::string link_name = FormatTempName({"l", 2, ContentCheckOf(bytes)});
  std::filesystem::create_symlink(Path(left), Path(link_name));

  RemoveStaleTemporaries(folder_);
  std::vector<std::string> expected = look_alikes;
  expected.insert(expected.end(), {cut, grown, folder_name, link_name});
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(Names(), ElementsAreArray(expected));
  for (const std::string& name : look_alikes) EXPECT_EQ(Get(name), "mine") << name;
}

// A save in progress holds a lock on its named temporary. Its process may be one that this
// process cannot see (another PID namespace: a container, a Flatpak; another host on a shared
// home): the lock is what tells, and the file stays until the lock is gone.
TEST_F(StaleTemporariesTest, ALockedTemporaryStaysUntilItsLockIsGone) {
  const std::string bytes = "being renamed right now\r\n";
  const std::string live = PutTemporary("dic", bytes, bytes);
  const int fd = ::open(Path(live).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  RemoveStaleTemporaries(folder_);
  EXPECT_THAT(Names(), ElementsAre(live));
  ::close(fd);  // the save ended without removing it: killed
  RemoveStaleTemporaries(folder_);
  EXPECT_THAT(Names(), ElementsAre());
}

}  // namespace
}  // namespace tessellon::platform
