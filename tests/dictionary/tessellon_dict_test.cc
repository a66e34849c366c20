// The tessellon-dict tool, run as a program: its output, its exit status, and that a declined
// overwrite leaves the file alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::HasSubstr;

struct RunResult {
  int status;
  std::string out;  // standard output and standard error together
};

class DictToolTest : public DicTest {
 protected:
  // Runs the tool with `args` (shell words), standard input not a terminal.
  RunResult Run(const std::string& args) {
    const std::string command = std::string(TESSELLON_DICT_TOOL) + " " + args + " </dev/null 2>&1";
    RunResult result{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return result;
    }
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
      result.out.append(chunk, got);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }
};

TEST_F(DictToolTest, ConvertThenWordsAndInfo) {
  Put("in.txt", "Ant anthem\nbee, dog\n");
  RunResult r = Run("convert " + Path("in.txt") + " " + Path("out.dic"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("out.dic"),
            CompressedBytes({E(0x80, "ant"), E(0x83, "hem"), E(0x80, "bee"), E(0x80, "dog")}));

  Put("marked.dic", CompressedBytes({E(0x80, "ant"), E(0xC3, "hem"), E(0xB0, "bee")}));
  r = Run("words " + Path("marked.dic"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ant\t---\nanthem\tA--\nbee\t-BC\n");
  r = Run("words " + Path("marked.dic") + " --first B --last b --min 3 --max 3");
  EXPECT_EQ(r.out, "bee\t-BC\n");
  r = Run("words " + Path("marked.dic") + " --min 4");
  EXPECT_EQ(r.out, "anthem\tA--\n");

  r = Run("info " + Path("out.dic"));
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("form: compressed\n"));
  EXPECT_THAT(r.out, HasSubstr("entries: 4\n"));
  EXPECT_THAT(r.out, HasSubstr("size: 24 bytes\n"));
  EXPECT_THAT(r.out, HasSubstr("longest word: 6 letters (anthem)\n"));
  EXPECT_THAT(r.out, HasSubstr("  a 2\n  b 1\n  c 0\n  d 1\n"));
  r = Run("info " + Path("in.txt"));
  EXPECT_THAT(r.out, HasSubstr("form: plain text\n"));
}

TEST_F(DictToolTest, ConvertToTextAndTheOverwriteQuestion) {
  Put("in.dic", CompressedBytes({E(0x80, "ant"), E(0xC3, "hem")}));
  Put("out.TXT", "keep me");
  RunResult r = Run("convert " + Path("in.dic") + " " + Path("out.TXT"));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Overwrite " + Path("out.TXT") + "?"));
  EXPECT_THAT(r.out, HasSubstr("nothing written"));
  EXPECT_EQ(Get("out.TXT"), "keep me");
  r = Run("convert " + Path("in.dic") + " " + Path("out.TXT") + " --yes");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Get("out.TXT"), "ant\r\nanthem\r\n");
}

TEST_F(DictToolTest, StreamsAreWrittenIntoAndSpecialFilesAreNamedForWhatTheyAre) {
  Put("in.txt", "Ant anthem\nbee, dog\n");
  const std::string bytes =
      CompressedBytes({E(0x80, "ant"), E(0x83, "hem"), E(0x80, "bee"), E(0x80, "dog")});
  // Standard output on a pipe: the data alone goes down it, the summary to standard error
  // (the line's status is that of ':', after cat has written the file).
  RunResult r = Run("convert " + Path("in.txt") + " /dev/stdout 2>" + Path("err") + " | cat >" +
                    Path("piped") + "; :");
  EXPECT_EQ(Get("piped"), bytes);
  EXPECT_THAT(Get("err"), HasSubstr("/dev/stdout: 4 words written (compressed form)"));
  // A FIFO, or standard input on a device, given as a dictionary is no regular file.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const std::string& name : {Path("fifo"), std::string("/dev/stdin")}) {
    for (const std::string command : {"info ", "words ", "convert "}) {
      const std::string args = command + name + (command == "convert " ? " " + Path("x") : "");
      r = Run(args);
      EXPECT_EQ(r.status, 2) << args;
      EXPECT_THAT(r.out, HasSubstr("Dictionary file " + name + " is not a regular file"));
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
  EXPECT_FALSE(std::filesystem::exists(Path("x")));
  // A descriptor open on a file is that file.
  r = Run("info /dev/fd/3 3<" + Path("in.txt"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("entries: 4\n"));
}

TEST_F(DictToolTest, ExitStatus) {
  Put("in.txt", "ox");
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: tessellon-dict convert IN OUT [--yes]"},
      {"", 2, "no command given"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"convert " + Path("in.txt"), 2, "convert needs IN and OUT"},
      {"convert " + Path("none.txt") + " " + Path("x.dic"), 2,
       "Dictionary file " + Path("none.txt") + " not found"},
      {"words " + Path("none.txt"), 2, "not found"},
      {"info " + Path("none.dic"), 2, "not found"},
      {"words " + Path("in.txt") + " --first 7", 2, "--first needs one letter a to z"},
      {"words " + Path("in.txt") + " --max 300", 2, "--max needs a length from 0 to 255"},
      {"words " + Path("in.txt") + " --min", 2, "--min needs a value"},
      {"words " + Path("in.txt") + " --colour red", 2, "unknown option --colour"},
      {"convert " + Path("in.txt") + " " + Path("no/such/folder/x.dic"), 1,
       "Cannot create file " + Path("no/such/folder/x.dic")},
  };
  for (const Case& t : cases) {
    const RunResult r = Run(t.args);
    EXPECT_EQ(r.status, t.status) << t.args << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr(t.says)) << t.args;
  }
}

}  // namespace
}  // namespace tessellon::dictionary::testing
