/*
 * Checks the reading and rewriting of INI files against real files, down to the byte. A typical
 * test puts a text in place, writes one key through IniFile, then compares the file's bytes and
 * the value read back. IniFile reads the file again for each ReadString, while IniFileSnapshot
 * answers from the one read made when it is built. A write must either keep the lines it does not
 * own or throw IoError and leave the file alone. Hooks bring about failing reads and writes, and
 * calls that might block run in a child process with a time limit.
 */
#include "platform/ini_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "tests/platform/file_hooks_test.h"
#include "tests/platform/unprivileged.h"

namespace tessellon::platform {
namespace {

using ::testing::ElementsAre;
using testing::RunUnprivileged;
using ::testing::ThrowsMessage;

// Fixture whose helper compares the file before and after a write that must fail. The helper reads
// the file itself, so it fits only where the file stays readable and the test does not remove it
// on purpose.
class IniFileTest : public testing::FileHooksTest {
 protected:
  // Expects WriteString to fail with the one message and to leave the file as it was.
  void ExpectWriteFails(IniFile& ini, const std::string& key, const std::string& value) {
    // The path may name nothing, a folder or a FIFO as well as a file, so existence and kind are
    // kept apart. Only a regular file is read for its bytes: reading a FIFO would wait for a
    // writer.
    const bool existed = std::filesystem::exists(ini.Path());
    const bool is_file = std::filesystem::is_regular_file(ini.Path());
    const std::string before = is_file ? ReadWholeFile(ini.Path()) : "";
    // ThrowsMessage with a plain string compares the whole message, so any added detail, such as
    // an error number, would fail here.
    EXPECT_THAT([&] { ini.WriteString("Files", key, value); },
                ThrowsMessage<IoError>("Unable to write to " + ini.Path()))
        << "key " << key;
    // Catches a refused write that still created the file, or that put a regular file in place of
    // a folder or FIFO.
    EXPECT_EQ(std::filesystem::exists(ini.Path()), existed);
    EXPECT_EQ(std::filesystem::is_regular_file(ini.Path()), is_file);
    if (is_file) {
      EXPECT_EQ(ReadWholeFile(ini.Path()), before);
    }
  }
};

TEST_F(IniFileTest, ReadsByTheProfileRules) {
  // Longer than the 2047 characters a read returns, so the "long" entry shows the cut.
  const std::string long_value(3000, 'v');
  // One text holds all the odd forms at once: both kinds of line end, an entry before any section,
  // a repeated key, a second section whose name differs only in case, and a last line with no
  // break.
  Put("Dic.ini",
      "; a comment = not an entry\r\n"
      "top=before any section\r\n"
      "[Files]\r\n"
      "Large Dictionary=/d/Full.Dic\r\n"
      "  Medium Dictionary  =   /d/General.Dic   \r\n"
      "Small Dictionary=\r\n"
      "quoted=\"/d/with blanks.Dic\"\r\n"
      "single=' x '\r\n"
      "mixed=\"half'\r\n"
      "lonequote=\"\r\n"
      "inner=a \"b\" c\r\n"
      "equals=a=b\r\n"
      "long=" +
          long_value +
          "\r\n"
          "dup=first\r\n"
          "dup=second\r\n"
          ";Commented=yes\r\n"
          "no equals sign\r\n"
          "tab\t=\tvalue\t\r\n"
          "\r\n"
          "  [  other SECTION ]  \n"
          "dup=other\n"
          "lf only=yes\n"
          "[files]\n"
          "Later=in the second Files section\n"
          "[Last]\n"
          "final=no line break");
  IniFile ini(Path("Dic.ini"));
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  };
  // Blanks around a value go first, then one pair of like quotes: "single=' x '" gives " x " with
  // its inner blanks kept. Quotes that differ, or one alone, stay in the value. Only the first
  // equals sign splits a line, so "equals=a=b" gives "a=b". The first "dup" of a section wins, and
  // a line without an equals sign is no entry. Names match whatever their letter case or outer
  // blanks.
  const Case cases[] = {
      {"Files", "Large Dictionary", "/d/Full.Dic"},
      {"FILES", "large dictionary", "/d/Full.Dic"},
      {"files", "LARGE DICTIONARY", "/d/Full.Dic"},
      {"Files", "Medium Dictionary", "/d/General.Dic"},
      {" Files ", "  Medium Dictionary ", "/d/General.Dic"},
      {"Files", "Small Dictionary", ""},  // present but empty: no default
      {"Files", "Missing Dictionary", "default"},
      {"Files", "quoted", "/d/with blanks.Dic"},
      {"Files", "single", " x "},
      {"Files", "mixed", "\"half'"},
      {"Files", "lonequote", "\""},
      {"Files", "inner", "a \"b\" c"},
      {"Files", "equals", "a=b"},
      {"Files", "long", long_value.substr(0, 2047)},
      {"Files", "dup", "first"},
      {"Files", ";Commented", "default"},
      {"Files", "no equals sign", "default"},
      {"Files", "tab", "value"},
      {"Files", "top", "default"},
      {"Files", "Later", "default"},  // only the first section of a name counts
      {"Other Section", "dup", "other"},
      {"other section", "LF ONLY", "yes"},
      {"Last", "final", "no line break"},
      {"Missing", "dup", "default"},
  };
  for (const Case& c : cases) {
    // No entry in the text has the value "default", so getting it back proves that the key was not
    // found.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected)
        << "[" << c.section << "] " << c.key;
  }
}

TEST_F(IniFileTest, MissingOrUnreadableFileHasNoEntries) {
  IniFile missing(Path("Dic.ini"));
  EXPECT_EQ(missing.ReadString("Files", "Large Dictionary", "/p/Full.Dic"), "/p/Full.Dic");
  EXPECT_THAT(Names(), ElementsAre());  // reading creates nothing
  std::filesystem::create_directory(Path("folder.ini"));
  // A folder exists but cannot be read as a file, which is a different failure from a missing
  // path. Both must end in the caller's default, with no exception.
  IniFile folder(Path("folder.ini"));
  EXPECT_EQ(folder.ReadString("Files", "Large Dictionary", "d"), "d");
}

// Runs `read` in a child process that is given five seconds; false when it did not return in
// time (it waited on the file, or read without end).
bool ReturnsInTime(const std::function<void()>& read) {
  // The child works on its own copy of the test state. An expectation that fails there is not
  // recorded in the parent, so the exit status has to carry the result back.
  const pid_t child = ::fork();
  // If the read blocks or never ends, the signal from alarm ends the child after five seconds.
  // _exit skips destructors and exit handlers, so the child does not clean up what the parent
  // still uses.
  if (child == 0) {
    ::alarm(5);
    read();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by the alarm has not exited normally, so the result is false. A child with a
  // failed expectation exits with 1: this check fails, yet the result is true, since the read did
  // return.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return WIFEXITED(status);
}

TEST_F(IniFileTest, SpecialAndHugeFilesHaveNoEntriesAndAreNeverWaitedFor) {
  // A FIFO (whose reading would wait for a writer for ever), an endless device, and a file
  // larger than any profile: none is read, each gives the defaults at once.
  ASSERT_EQ(::mkfifo(Path("fifo.ini").c_str(), 0600), 0);
  // The link leads to a character device, which reports a size of 0 but never runs out of bytes,
  // so a look at the size alone would not keep a reader out.
  std::filesystem::create_symlink("/dev/zero", Path("zero.ini"));
  const std::string entry = "[Files]\nLarge Dictionary=big\n";
  // The entry is 29 bytes long, so this file is 29 bytes over the limit. It has a valid entry at
  // its start, which shows that the file is refused as a whole and not read up to the limit.
  Put("huge.ini", entry + std::string(kMaxIniFileBytes, ';'));
  // Exactly kMaxIniFileBytes long: the limit itself is still allowed, and "big" is read from it
  // below. The filler is a single comment line.
  Put("largest.ini", entry + std::string(kMaxIniFileBytes - entry.size(), ';'));
  EXPECT_TRUE(ReturnsInTime([&] {
    for (const char* name : {"fifo.ini", "zero.ini", "huge.ini"}) {
      EXPECT_EQ(IniFile(Path(name)).ReadString("Files", "Large Dictionary", "d"), "d") << name;
      EXPECT_EQ(IniFileSnapshot(Path(name)).ReadString("Files", "Large Dictionary", "d"), "d");
    }
    EXPECT_EQ(IniFile(Path("largest.ini")).ReadString("Files", "Large Dictionary", "d"), "big");
  }));
  // Rewriting the huge one would lose its lines: refused, as for an unreadable file. The FIFO
  // that no process reads is refused at once; both stay as they are.
  IniFile huge(Path("huge.ini"));
  ExpectWriteFails(huge, "Large Dictionary", "new");
  // Opening a FIFO just for writing also waits, until some process reads it, so the write needs
  // the time limit as much as the reads do.
  EXPECT_TRUE(ReturnsInTime([&] {
    IniFile fifo(Path("fifo.ini"));
    ExpectWriteFails(fifo, "Large Dictionary", "new");
  }));
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo.ini")));
}

TEST_F(IniFileTest, SnapshotReadsTheFileOnceAndKeepsWhatItRead) {
  Put("Dic.ini", "[Files]\nLarge Dictionary=old\nSmall Dictionary=s\n");
  // Being static, the counter can be used in the hook without a capture. It also keeps its value
  // when the test is repeated in one process, hence the reset on the next line.
  static int reads = 0;
  reads = 0;
  SetReadHookForTesting([](const std::string&) { ++reads; });
  const IniFileSnapshot snapshot(Path("Dic.ini"));
  // Changes the file behind the snapshot. Small Dictionary is gone from the new text, so the "s"
  // read below can only come from what was kept.
  Put("Dic.ini", "[Files]\nLarge Dictionary=new\n");
  EXPECT_EQ(snapshot.ReadString("files", "large dictionary", "d"), "old");
  EXPECT_EQ(snapshot.ReadString("Files", "Small Dictionary", "d"), "s");
  EXPECT_EQ(snapshot.ReadString("Files", "Medium Dictionary", "d"), "d");
  EXPECT_EQ(snapshot.Path(), Path("Dic.ini"));
  // Three lookups, one of them for an absent key, have added no read to the one made by the
  // constructor.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(IniFile(Path("Dic.ini")).ReadString("Files", "Large Dictionary", "d"), "new");
  // Building an IniFile and asking it once costs one read in all.
  EXPECT_EQ(reads, 2);
}

TEST_F(IniFileTest, WriteCreatesTheFileAndReadsBack) {
  IniFile ini(Path("Dic.ini"));
  ini.WriteString("Files", "Large Dictionary", "/home/u/words.txt");
  // A file made from nothing gets plain LF line ends.
  EXPECT_EQ(Get("Dic.ini"), "[Files]\nLarge Dictionary=/home/u/words.txt\n");
  EXPECT_EQ(ini.ReadString("files", "large dictionary", ""), "/home/u/words.txt");
  // Nothing else may be left in the folder, such as a temporary file used for the write.
  EXPECT_THAT(Names(), ElementsAre("Dic.ini"));
}

// The new section's lines end in CR LF when the file's lines do, and the blank line that ended the
// old text stays in front of the section.
TEST_F(IniFileTest, WriteAddsASectionAtTheEndKeepingEveryLine) {
  const std::string old_text = "; settings\r\n[Window]\r\nTop=5\r\n\r\n";
  Put("Dic.ini", old_text);
  IniFile ini(Path("Dic.ini"));
  ini.WriteString("Files", "Large Dictionary", "/d/Full.Dic");
  EXPECT_EQ(Get("Dic.ini"), old_text + "[Files]\r\nLarge Dictionary=/d/Full.Dic\r\n");

  // The last line must get its break first, or the new section header would be joined to it as
  // "Top=5[Files]".
  Put("Dic.ini", "[Window]\nTop=5");  // no final line break
  ini.WriteString("Files", "Large Dictionary", "/d/Full.Dic");
  EXPECT_EQ(Get("Dic.ini"), "[Window]\nTop=5\n[Files]\nLarge Dictionary=/d/Full.Dic\n");
}

TEST_F(IniFileTest, WriteAddsAKeyAtTheEndOfItsSection) {
  Put("Dic.ini",
      "[FILES]\r\nSmall Dictionary=/d/Small.Dic\r\n; note\r\n\r\n[Other]\r\nLarge "
      "Dictionary=other\r\n");
  IniFile ini(Path("Dic.ini"));
  ini.WriteString("Files", "Large Dictionary", "/d/Full.Dic");
  // The key goes after the last line that is not blank, here the comment, so the blank line still
  // parts the two sections. The key of the same name in [Other] is not taken for a match.
  EXPECT_EQ(Get("Dic.ini"),
            "[FILES]\r\nSmall Dictionary=/d/Small.Dic\r\n; note\r\nLarge "
            "Dictionary=/d/Full.Dic\r\n\r\n[Other]\r\nLarge Dictionary=other\r\n");

  Put("Dic.ini", "[Files]\nSmall Dictionary=s");
  ini.WriteString("Files", "Large Dictionary", "l");
  EXPECT_EQ(Get("Dic.ini"), "[Files]\nSmall Dictionary=s\nLarge Dictionary=l\n");
}

// Only the first match in the first matching section may change. The entries in [Other], later in
// the same section and in the second [files] stand around it as decoys.
TEST_F(IniFileTest, WriteReplacesTheFirstKeyInPlace) {
  const std::string head = "; keep me\r\n[Other]\nLarge Dictionary=not this one\r\n";
  const std::string tail =
      "\tSmall Dictionary = \"/d/Small.Dic\"  \r\n"
      "large dictionary=second, left alone\n"
      "[files]\r\nLarge Dictionary=third, left alone\r\n";
  Put("Dic.ini", head + "[ Files ]\r\n  LARGE dictionary = \"old\" \r\n" + tail);
  IniFile ini(Path("Dic.ini"));
  ini.WriteString("Files", "Large Dictionary", "/d/new.dic");
  // The line keeps the file's own spelling of the key, "LARGE dictionary", and its CR LF. The
  // blanks around the key and the equals sign and the old quotes are dropped.
  EXPECT_EQ(Get("Dic.ini"), head + "[ Files ]\r\nLARGE dictionary=/d/new.dic\r\n" + tail);
  EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", ""), "/d/new.dic");
  EXPECT_EQ(ini.ReadString("Files", "Small Dictionary", ""), "/d/Small.Dic");

  // Blanks around the names given are ignored too: the same line is replaced.
  ini.WriteString(" files ", "  large DICTIONARY\t", "/d/again.dic");
  EXPECT_EQ(Get("Dic.ini"), head + "[ Files ]\r\nLARGE dictionary=/d/again.dic\r\n" + tail);
}

TEST_F(IniFileTest, WrittenValuesReadBackUnchanged) {
  IniFile ini(Path("Dic.ini"));
  // Reading takes off outer blanks and one pair of quotes, so some of these values would not
  // survive being written bare: " leading blank" would lose its blank and "'single'" its quotes.
  // The writer has to guard them.
  for (const std::string value : {"", " leading blank", "trailing blank\t", "\"quoted\"",
                                  "'single'", "a=b", "x\"", "/d/name with ; and [brackets].Dic"}) {
    ini.WriteString("Files", "Large Dictionary", value);
    // The empty value must read back as "" and not as "default", since its key is present.
    EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"), value) << value;
  }
  EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"),
            "/d/name with ; and [brackets].Dic");
}

TEST_F(IniFileTest, FailedWriteGivesTheMessageAndKeepsTheFile) {
  Put("Dic.ini", "[Files]\r\nLarge Dictionary=/d/old.Dic\r\n");
  IniFile ini(Path("Dic.ini"));
  // With this hook returning false the write fails, although the folder and the file would allow
  // it.
  SetWriteFaultHookForTesting([](const std::string&, std::size_t) { return false; });
  ExpectWriteFails(ini, "Large Dictionary", "/d/new.Dic");
  SetWriteFaultHookForTesting(nullptr);
  // A write that fails part of the way must not leave a temporary file behind.
  EXPECT_THAT(Names(), ElementsAre("Dic.ini"));

  // A folder that does not exist, or a file standing where the folder should be.
  IniFile nowhere(Path("missing/Dic.ini"));
  // The helper finds no file before or after, so the write must not create one at that path.
  ExpectWriteFails(nowhere, "Large Dictionary", "x");
  Put("plain", "p");
  IniFile under_file(Path("plain/Dic.ini"));
  ExpectWriteFails(under_file, "Large Dictionary", "x");
  // A folder standing where the file should be is neither read nor replaced.
  std::filesystem::create_directory(Path("folder.ini"));
  IniFile folder(Path("folder.ini"));
  // The folder exists but is not a regular file, so the helper compares only existence and kind.
  ExpectWriteFails(folder, "Large Dictionary", "x");
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.ini")));
}

// A file that may be written is still refused when its folder may not: the write must not fall
// back to changing the file in place, where a failure halfway could lose its lines.
TEST_F(IniFileTest, WriteIntoAReadOnlyFolderFails) {
  Put("Dic.ini", "[Files]\nLarge Dictionary=old\n");
  ASSERT_EQ(chmod(Path("Dic.ini").c_str(), 0666), 0);  // the file itself may be written
  std::filesystem::permissions(
      folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                   std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // Permission bits do not hold back root, so without RunUnprivileged these writes could succeed
  // when the tests run as root.
  RunUnprivileged([&] {
    IniFile ini(Path("Dic.ini"));
    ExpectWriteFails(ini, "Large Dictionary", "new");
    IniFile fresh(Path("New.ini"));
    // New.ini does not exist yet, so this covers creating a file as well as replacing one.
    ExpectWriteFails(fresh, "Large Dictionary", "new");
  });
  EXPECT_EQ(Get("Dic.ini"), "[Files]\nLarge Dictionary=old\n");
  EXPECT_THAT(Names(), ElementsAre("Dic.ini"));
}

TEST_F(IniFileTest, FileWithoutReadPermissionHasNoEntriesAndIsNotReplaced) {
  const std::string text = "[Files]\nLarge Dictionary=old\n";
  Put("Dic.ini", text);
  ASSERT_EQ(chmod(Path("Dic.ini").c_str(), 0222), 0);  // may be written, not read
  // With the folder open to everybody, the refusal below can only come from the file that cannot
  // be read.
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  // ExpectWriteFails is of no use here, because it would have to read the file itself. The bytes
  // are compared after the mode is set back.
  RunUnprivileged([&] {
    IniFile ini(Path("Dic.ini"));
    EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"), "default");
    // Rewriting it would lose lines that could not be read: refused.
    EXPECT_THAT([&] { ini.WriteString("Files", "Large Dictionary", "new"); },
                ThrowsMessage<IoError>("Unable to write to " + Path("Dic.ini")));
  });
  // Reading has to be allowed again before Get can look at the bytes.
  ASSERT_EQ(chmod(Path("Dic.ini").c_str(), 0644), 0);
  EXPECT_EQ(Get("Dic.ini"), text);
  EXPECT_THAT(Names(), ElementsAre("Dic.ini"));
}

TEST_F(IniFileTest, FileThatVanishesBeforeTheRewriteIsNotWritten) {
  // Seen to exist, then gone when the rewrite reads it: what it held is not known, so the
  // write is refused rather than made from nothing; reading it gives the default.
  Put("Dic.ini", "[Files]\nLarge Dictionary=old\n");
  // The hook runs ahead of the read and is given the file's name, so each read finds the file
  // already removed.
  SetReadHookForTesting([](const std::string& name) { std::filesystem::remove(name); });
  IniFile ini(Path("Dic.ini"));
  // The message is checked directly, since ExpectWriteFails would also demand that the file still
  // exists.
  EXPECT_THAT([&] { ini.WriteString("Files", "Large Dictionary", "new"); },
              ThrowsMessage<IoError>("Unable to write to " + Path("Dic.ini")));
  EXPECT_THAT(Names(), ElementsAre());
  // The hook removed the file during the write, so it is put back for the check of plain reading.
  Put("Dic.ini", "[Files]\nLarge Dictionary=old\n");
  EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"), "default");
  SetReadHookForTesting(nullptr);
  EXPECT_THAT(Names(), ElementsAre());
}

// Files as editors and hands leave them: each is read, then "Large Dictionary" of "Files" is
// written back, and the file must hold exactly the bytes given, every other line kept.
TEST_F(IniFileTest, OddFilesReadAndWriteBack) {
  using namespace std::string_literals;
  const std::string bom = "\xEF\xBB\xBF";
  // 100,000 characters, far beyond the 2047 that a read returns, to show that the limit holds for
  // the value handed back and not for the lines kept in the file.
  const std::string long_value(100 * 1000, 'v');
  struct Case {
    const char* name;
    std::string before;
    std::string read;  // "Large Dictionary" of "Files", default "default"
    std::string after;
  };
  // A byte-order mark counts only at the very start. Further in, it makes its line plain text, so
  // the key after it still belongs to [A] and a new [Files] goes at the end. A header needs no
  // closing bracket, and text after the bracket is ignored. A replaced line keeps its own line
  // end: in the mixed file it stays CR LF though the line before has LF. Texts that hold a byte 0
  // need the s suffix, as a plain literal would stop there.
  const Case cases[] = {
      {"byte-order mark before the first section", bom + "[Files]\r\nLarge Dictionary=/d/old\r\n",
       "/d/old", bom + "[Files]\r\nLarge Dictionary=/d/new\r\n"},
      {"byte-order mark alone", bom, "default", bom + "[Files]\nLarge Dictionary=/d/new\n"},
      {"byte-order mark before a comment", bom + "; c\n[Files]\nLarge Dictionary=/d/old\n",
       "/d/old", bom + "; c\n[Files]\nLarge Dictionary=/d/new\n"},
      {"the mark inside the file is text", "[A]\n" + bom + "[Files]\nLarge Dictionary=/d/old\n",
       "default",
       "[A]\n" + bom + "[Files]\nLarge Dictionary=/d/old\n[Files]\nLarge Dictionary=/d/new\n"},
      {"no closing bracket", "[Files\nLarge Dictionary=/d/old\n", "/d/old",
       "[Files\nLarge Dictionary=/d/new\n"},
      {"text after the bracket", "[Files] ; note\nLarge Dictionary=/d/old\n", "/d/old",
       "[Files] ; note\nLarge Dictionary=/d/new\n"},
      {"empty and blank section names",
       "[]\nLarge Dictionary=e\n[  ]\nLarge Dictionary=b\n[Files]\nLarge Dictionary=/d/old\n",
       "/d/old",
       "[]\nLarge Dictionary=e\n[  ]\nLarge Dictionary=b\n[Files]\nLarge Dictionary=/d/new\n"},
      {"repeated section: the first counts",
       "[Files]\nSmall Dictionary=s\n[Files]\nLarge Dictionary=second\n", "default",
       "[Files]\nSmall Dictionary=s\nLarge Dictionary=/d/new\n[Files]\nLarge Dictionary=second\n"},
      {"key before any section", "Large Dictionary=top\n[Files]\nLarge Dictionary=/d/old\n",
       "/d/old", "Large Dictionary=top\n[Files]\nLarge Dictionary=/d/new\n"},
      {"only a key before any section", "Large Dictionary=top", "default",
       "Large Dictionary=top\n[Files]\nLarge Dictionary=/d/new\n"},
      {"100 KB value read to 2047 characters",
       "[Files]\nLarge Dictionary=" + long_value + "\nSmall Dictionary=s\n",
       long_value.substr(0, 2047), "[Files]\nLarge Dictionary=/d/new\nSmall Dictionary=s\n"},
      {"100 KB line of another key kept", "[Files]\nSmall Dictionary=" + long_value + "\n",
       "default", "[Files]\nSmall Dictionary=" + long_value + "\nLarge Dictionary=/d/new\n"},
      {"quoted value", "[Files]\nLarge Dictionary = '/d/old' \n", "/d/old",
       "[Files]\nLarge Dictionary=/d/new\n"},
      {"quoted with blanks inside", "[Files]\nLarge Dictionary=\" /d/o ld \"\n", " /d/o ld ",
       "[Files]\nLarge Dictionary=/d/new\n"},
      {"no final line break", "[Files]\r\nLarge Dictionary=/d/old", "/d/old",
       "[Files]\r\nLarge Dictionary=/d/new\r\n"},
      {"no final line break after another key", "[Files]\r\nSmall Dictionary=s", "default",
       "[Files]\r\nSmall Dictionary=s\r\nLarge Dictionary=/d/new\r\n"},
      {"mixed line ends", "[Files]\r\nSmall Dictionary=s\nLarge Dictionary=/d/old\r\n[B]\n",
       "/d/old", "[Files]\r\nSmall Dictionary=s\nLarge Dictionary=/d/new\r\n[B]\n"},
      {"value ends at a byte 0", "[Files]\nLarge Dictionary=/d/old\0junk\n"s, "/d/old",
       "[Files]\nLarge Dictionary=/d/new\n"},
      {"byte 0 in another line kept", "[Fi\0les]\nx=\0\n[Files]\nLarge Dictionary=/d/old\n"s,
       "/d/old", "[Fi\0les]\nx=\0\n[Files]\nLarge Dictionary=/d/new\n"s},
      {"bytes of 128 and above", "[Files]\nLarge Dictionary=/d/\xC3\xA9t\xE9\n", "/d/\xC3\xA9t\xE9",
       "[Files]\nLarge Dictionary=/d/new\n"},
  };
  // One object serves all the cases. It must see each new text, so nothing may be kept from one
  // call to the next.
  IniFile ini(Path("Dic.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("Dic.ini", c.before);
    EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"), c.read);
    ini.WriteString("Files", "Large Dictionary", "/d/new");
    EXPECT_EQ(Get("Dic.ini"), c.after);
    // Read with names in lower case, so the entry just written must also be found whatever the
    // letter case.
    EXPECT_EQ(ini.ReadString("files", "large dictionary", "default"), "/d/new");
  }
  EXPECT_THAT(Names(), ElementsAre("Dic.ini"));

  // A 100 KB value is written whole; it reads back to 2047 characters.
  ini.WriteString("Files", "Large Dictionary", long_value);
  // The last case left a file with just this section and key, so the expected text is that file
  // with its value replaced.
  EXPECT_EQ(Get("Dic.ini"), "[Files]\nLarge Dictionary=" + long_value + "\n");
  EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", ""), long_value.substr(0, 2047));
}

TEST_F(IniFileTest, NamesAndValuesThatBreakLinesAreRefused) {
  Put("Dic.ini", "[Files]\nLarge Dictionary=old\n");
  IniFile ini(Path("Dic.ini"));
  ExpectWriteFails(ini, "Large Dictionary", "two\nlines");
  ExpectWriteFails(ini, "Large Dictionary", "cr\rhere");
  // The length is given because a plain literal would end at the byte 0 and pass just "zero": 4 +
  // 1 + 4 = 9.
  ExpectWriteFails(ini, "Large Dictionary", std::string("zero\0byte", 9));
  // Written out, this would read back as the key "key" with the value "with equals=v", as only the
  // first equals sign splits a line.
  ExpectWriteFails(ini, "key=with equals", "v");
  // Blanks around a key are ignored, so this one is empty.
  ExpectWriteFails(ini, "  ", "v");
  // The line would be taken for a comment and never be found again.
  ExpectWriteFails(ini, ";comment", "v");
  // A header is accepted without its closing bracket, so this line would start a new section and
  // cut off the entries after it.
  ExpectWriteFails(ini, "[section", "v");
}

TEST_F(IniFileTest, CarriageReturnThatEndsTheFileEndsItsLastLine) {
  // A lone CR at the very end is the last line's break, as the CR of a CR LF is: the value
  // before it reads without it, and a rewrite that adds lines after it completes it to CR LF,
  // so that value reads the same afterwards (it used to lose its last character).
  struct Case {
    const char* name;
    std::string before;
    // Section and key of the entry on the last line, whose value must read as "s" both before and
    // after the write.
    const char* other_section;
    const char* other_key;
    std::string after;
  };
  // In the first two cases the added lines end in LF like the file's first line; the lone CR does
  // not set the style. In the third the changed line lies further up, so the CR at the end stays
  // as it was.
  const Case cases[] = {
      {"key added after it", "[Files]\nSmall Dictionary=s\r", "Files", "Small Dictionary",
       "[Files]\nSmall Dictionary=s\r\nLarge Dictionary=/d/new\n"},
      {"section added after it", "[Other]\nk=s\r", "Other", "k",
       "[Other]\nk=s\r\n[Files]\nLarge Dictionary=/d/new\n"},
      {"nothing added after it", "[Files]\nLarge Dictionary=/d/old\n[B]\nk=s\r", "B", "k",
       "[Files]\nLarge Dictionary=/d/new\n[B]\nk=s\r"},
  };
  IniFile ini(Path("Dic.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("Dic.ini", c.before);
    // Without the rule for a last CR, adding lines could change what this entry reads as, so it is
    // read on both sides of the write.
    EXPECT_EQ(ini.ReadString(c.other_section, c.other_key, "default"), "s");
    ini.WriteString("Files", "Large Dictionary", "/d/new");
    EXPECT_EQ(Get("Dic.ini"), c.after);
    EXPECT_EQ(ini.ReadString(c.other_section, c.other_key, "default"), "s");
    EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"), "/d/new");
  }
  // The key on that line itself: replaced, with the break completed.
  Put("Dic.ini", "[Files]\nLarge Dictionary=/d/old\r");
  EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "default"), "/d/old");
  ini.WriteString("Files", "Large Dictionary", "/d/new");
  EXPECT_EQ(Get("Dic.ini"), "[Files]\nLarge Dictionary=/d/new\r\n");
}

}  // namespace
}  // namespace tessellon::platform
