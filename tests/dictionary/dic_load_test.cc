/*
 * Checks what a load makes of a file's bytes. The first bytes, not the extension, decide between
 * plain text, which is split into words, sorted and coded, and the compressed form, whose entries
 * are kept as they stand unless damaged. Most tests write a file and load it through LoadFrom,
 * then compare the raw entries, the words a range walk yields, and the messages. Others cover
 * files that are missing, unreadable, all zero or too large, and what the TDic still holds after
 * such a load.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "dictionary/dic_load.h"
#include "dictionary/text_reader.h"
#include "platform/io_error.h"
#include "tests/dictionary/dic_test_util.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

using LoadTest = DicTest;

// Text is cut into words at bytes that are not letters, put in lower case, sorted and freed of
// repeats. A lone CR is the exception: it is dropped, and the letters on both sides join.
TEST_F(LoadTest, PlainTextTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
  };
  const std::string w16 = "abcdefghijklmnop";
  // The low four bits of an entry's first byte count the letters shared with the word before; only
  // the rest is stored. After "tea", "team" becomes 0x83 and "m". The count stops at 15, so the
  // second long word, which shares 17 letters, is stored as 0x8F and "pqs". Some literals are
  // split because a hex escape would otherwise swallow a following letter such as the "e" of
  // "emu".
  const Case cases[] = {
      {"three lines", "Cat\ncat dog\na\n", {E(0x80, "a"), E(0x80, "cat"), E(0x80, "dog")}},
      {"prefix and case", "tea, team; TEAM", {E(0x80, "tea"), E(0x83, "m")}},
      {"one-letter words", "cat a\r\nb", {E(0x80, "a"), E(0x80, "b"), E(0x80, "cat")}},
      {"16 letters twice", w16 + "\n" + w16 + "\r\n", {E(0x80, w16)}},
      {"long shared prefix", w16 + "qr " + w16 + "qs", {E(0x80, w16 + "qr"), E(0x8F, "pqs")}},
      {"lone CR joins letters",
       "ab\rcd\r\nef\r\r\ngh",
       {E(0x80, "abcd"), E(0x80, "ef"), E(0x80, "gh")}},
      {"Ctrl-Z ends the text",
       "cat\ndog\x1A"
       "emu\n",
       {E(0x80, "cat"), E(0x80, "dog")}},
      {"separators",
       "don't\tre-do 42x\xC3\xA9y\0z"s,
       {E(0x80, "do"), E(0x82, "n"), E(0x80, "re"), E(0x80, "t"), E(0x80, "x"), E(0x80, "y"),
        E(0x80, "z")}},
      {"empty file", "", {}},
      {"first line empty", "\r\n\nDog\n", {E(0x80, "dog")}},
      {"no letters", "12 34\n--\n", {}},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "Cat\r\ndog\r\n",
       {E(0x80, "cat"), E(0x80, "dog")}},
  };
  for (const Case& t : cases) {
    auto dic = LoadFrom("words.txt", t.text);
    EXPECT_EQ(Entries(dic->EntryList), t.entries) << t.name;
    EXPECT_TRUE(dic->Loaded) << t.name;
    EXPECT_FALSE(dic->Modified) << t.name;
    // A finished load leaves the letter index built, so range walks can start at once.
    EXPECT_FALSE(dic->IndexStale) << t.name;
    EXPECT_EQ(dic->DicFileName, Path("words.txt")) << t.name;
  }
  EXPECT_THAT(toolkit_.messages, IsEmpty());
}

TEST_F(LoadTest, PlainTextSetsIndexAndLength) {
  auto dic = LoadFrom("w.txt", "Cat\ncat dog\na\n");
  EXPECT_EQ(dic->MaxWordLength, 3);
  EXPECT_EQ(dic->LetterStart[0], 0);
  // LetterStart gives the position of a letter's first entry. The list is a, cat, dog, so c starts
  // at 1 and d at 2; the extra slot 26 holds the end, here the entry count 3.
  EXPECT_EQ(dic->LetterStart['c' - 'a'], 1);
  EXPECT_EQ(dic->LetterStart['d' - 'a'], 2);
  EXPECT_EQ(dic->LetterStart[26], 3);
  EXPECT_THAT(toolkit_.log, ElementsAre("busy", "normal"));
}

TEST_F(LoadTest, LoadingTwiceGivesTheEntriesOnce) {
  auto dic = LoadFrom("w.txt", "bee ant\n");
  // The second load into the same object must replace the list, not add to it.
  dic->LoadDicFile(Path("w.txt"));
  EXPECT_THAT(Entries(dic->EntryList), ElementsAre(E(0x80, "ant"), E(0x80, "bee")));
}

TEST_F(LoadTest, CompressedFileIsKeptByteForByteWhateverTheLineEnds) {
  // Bits 6, 5 and 4 of the first byte are the markers A, B and C. 0xC3 is thus marker A with three
  // shared letters: "ant" and "hem" give anthem:A. 0x92 is marker C with two: "be" and "ef" give
  // beef:C.
  const std::vector<std::string> entries = {E(0x80, "ant"), E(0xC3, "hem"),
                                            E(0xA0, "bee"), E(0x92, "ef"),
                                            E(0xF0, "dog"), E(0x03, "s")};  // bit 7 is not needed
  const std::string crlf = CompressedBytes(entries);
  std::string lf;
  std::string cr;
  for (const std::string& e : entries) {
    lf += e + "\n";
    cr += e + "\r";
  }
  // The last two forms lack the final line end and carry extra bytes after a zero byte. The zero
  // byte ends the list, so what follows is neither read as an entry nor reported as damage. The
  // length 7 is given because the literal itself contains a zero.
  for (const std::string& bytes :
       {crlf, lf, cr, lf.substr(0, lf.size() - 1), crlf + std::string("\0\x80zzz\r\n", 7)}) {
    auto dic = LoadFrom("d.txt", bytes);  // the extension plays no part
    EXPECT_EQ(Entries(dic->EntryList), entries);
    EXPECT_THAT(RangeWords(*dic, 'a', 1, 'z', 255),
                ElementsAre("ant", "anthem:A", "bee:B", "beef:C", "dog:ABC", "dogs"));
    EXPECT_EQ(dic->MaxWordLength, 6);
  }
  EXPECT_THAT(toolkit_.messages, IsEmpty());
}

TEST_F(LoadTest, DamagedCompressedFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> entries;
    // Skipped counts lines that were dropped; repaired counts entries that were kept but had to be
    // coded anew.
    std::size_t skipped, repaired;
  };
  // A dropped line still serves as the base for the next one's shared letters. After "cat", 0x81
  // "q1" reads as "cq1" and is dropped; 0xE2 "ow" then takes "cq" from it and reads "cqow".
  // Against "cat", the last word kept, only "c" is shared, so it is stored as 0xE1 "qow". Where
  // the order breaks, the line that is out of place goes, not the good ones after it: "zoo" is
  // dropped and bee, beef and cat stay.
  const Case cases[] = {
      {"blank line", {E(0x80, "cat"), "", E(0x83, "s")}, {E(0x80, "cat"), E(0x83, "s")}, 1, 0},
      {"blank line at the top", {"", E(0x80, "cat")}, {E(0x80, "cat")}, 1, 0},
      {"flag byte alone",
       {E(0x80, "cat"), E(0x80, ""), E(0x80, "dog")},
       {E(0x80, "cat"), E(0x80, "dog")},
       1,
       0},
      {"capital letter",
       {E(0x80, "cat"), E(0x83, "S"), E(0x80, "dog")},
       {E(0x80, "cat"), E(0x80, "dog")},
       1,
       0},
      {"bad byte, next entry re-coded",
       {E(0x80, "cat"), E(0x81, "q1"), E(0xE2, "ow")},
       {E(0x80, "cat"), E(0xE1, "qow")},
       1,
       1},
      {"bad prefix is inherited",
       {E(0x80, "cat"), E(0x83, "?"), E(0x84, "x"), E(0x80, "dog")},
       {E(0x80, "cat"), E(0x80, "dog")},
       2,
       0},
      {"out of order",
       {E(0x80, "bee"), E(0x80, "ant"), E(0x80, "cat")},
       {E(0x80, "bee"), E(0x80, "cat")},
       1,
       0},
      {"one far too late costs only itself",
       {E(0x80, "ant"), E(0x80, "zoo"), E(0x80, "bee"), E(0x82, "ef"), E(0x80, "cat")},
       {E(0x80, "ant"), E(0x80, "bee"), E(0x82, "ef"), E(0x80, "cat")},
       1,
       0},
      {"one far too early costs only itself",
       {E(0x80, "bee"), E(0x80, "cat"), E(0x80, "ant"), E(0x80, "dog"), E(0x80, "emu")},
       {E(0x80, "bee"), E(0x80, "cat"), E(0x80, "dog"), E(0x80, "emu")},
       1,
       0},
      {"out of order by its suffix",
       {E(0x80, "bee"), E(0x81, "ad"), E(0x81, "ye")},
       {E(0x80, "bee"), E(0x81, "ye")},
       1,
       0},
      {"repeat",
       {E(0x80, "cat"), E(0x83, ""), E(0x80, "cat"), E(0x83, "s")},
       {E(0x80, "cat"), E(0x83, "s")},
       2,
       0},
      {"first entry with a count",
       {E(0x93, "cat"), E(0x83, "s")},
       {E(0x90, "cat"), E(0x83, "s")},
       0,
       1},
      {"word outside a..z",
       {E(0x80, "{ab"), E(0x80, "\xFF"), E(0x80, "ab")},
       {E(0x80, "ab")},
       2,
       0},
      {"every line damaged", {"", E(0x80, ""), E(0x80, "A")}, {}, 3, 0},
  };
  for (const Case& t : cases) {
    // Only the messages are cleared for each case. The log runs on through all of them, and the
    // check after the loop relies on that.
    toolkit_.messages.clear();
    auto dic = LoadFrom("d.dic", CompressedBytes(t.lines));
    EXPECT_EQ(Entries(dic->EntryList), t.entries) << t.name;
    EXPECT_TRUE(dic->Loaded) << t.name;
    // The counts are checked through the wording: the expected report is turned into a message and
    // compared with the one shown.
    CompressedReadReport report;
    report.skipped = t.skipped;
    report.recoded = t.repaired;
    EXPECT_THAT(toolkit_.messages, ElementsAre(DamageMessage(Path("d.dic"), report))) << t.name;
    // Whatever was kept reads as a sound list.
    dic->SetRange('a', 0, 'z', 255);
    std::string word, prev;
    bool a, b, c;
    while (dic->NextRangeWord(word, a, b, c)) {
      // Strictly greater means that the kept words are in order and without repeats.
      EXPECT_GT(word, prev) << t.name;
      prev = word;
    }
  }
  // The last case skips three entries, so this line must come from an earlier case.
  EXPECT_THAT(toolkit_.log, ::testing::Contains("message: Dictionary file " + Path("d.dic") +
                                                " is damaged: 2 entries were skipped"));
}

TEST_F(LoadTest, FirstKeptEntryCanBeginASavedFile) {
  // The first line is damaged; the first entry kept has bit 7 clear (which decoding does not
  // look at). As the first entry of the list it is coded anew, so that the file saved from
  // the list is read as a compressed file again, with its markers.
  auto dic = LoadFrom("d.dic", CompressedBytes({E(0xDA, ""), E(0x30, "ba"), E(0x02, "e")}));
  // 0x30 becomes 0xB0: bit 7 is added, while markers B and C and the count of zero stay. The
  // second entry keeps its clear bit 7, as only the start of a file is tested for it.
  EXPECT_EQ(Entries(dic->EntryList), std::vector<std::string>({E(0xB0, "ba"), E(0x02, "e")}));
  EXPECT_THAT(toolkit_.messages, ElementsAre("Dictionary file " + Path("d.dic") +
                                             " is damaged: 1 entry was skipped and 1 entry "
                                             "was repaired"));
  // Saved as 0x30, the first byte would be the digit "0" and the file would be read back as plain
  // text, losing the markers.
  dic->SaveDicFile(Path("saved.dic"));
  auto again = LoadFrom("saved.dic", Get("saved.dic"));
  EXPECT_THAT(RangeWords(*again, 'a', 1, 'z', 255), ElementsAre("ba:BC", "bae"));
}

TEST_F(LoadTest, DamageMessageWording) {
  // Each count picks its own singular or plural, and the part about repairs is left out when there
  // were none.
  CompressedReadReport one{1, 0, {}};
  EXPECT_EQ(DamageMessage("x.dic", one), "Dictionary file x.dic is damaged: 1 entry was skipped");
  CompressedReadReport both{3, 1, {}};
  EXPECT_EQ(DamageMessage("x.dic", both),
            "Dictionary file x.dic is damaged: 3 entries were skipped and 1 entry was repaired");
}

TEST_F(LoadTest, FormTest) {
  // The first byte after any blank lines decides: bit 7 set means compressed. A byte-order mark
  // counts as text only at the very start of the file.
  EXPECT_TRUE(IsCompressedForm(E(0x80, "a")));
  EXPECT_TRUE(
      IsCompressedForm("\r\n\n\r\xEF\xBB\xBF"
                       "cat"));  // blank lines, then a BOM
  EXPECT_FALSE(IsCompressedForm("cat\n\x80"));
  EXPECT_FALSE(
      IsCompressedForm("\xEF\xBB\xBF"
                       "cat"));  // a byte-order mark begins a plain text
  EXPECT_FALSE(IsCompressedForm("\xEF\xBB\xBF"));
  EXPECT_FALSE(IsCompressedForm(""));
  EXPECT_FALSE(IsCompressedForm("\r\n\n"));
  EXPECT_FALSE(IsCompressedForm("\x1A\x80"));
  // A plain-text file that begins with an accented letter is taken for a compressed one.
  auto dic = LoadFrom("w.txt", "\xC3\xA9lan\ncat\n");
  // 0xC3 is read as a first byte, followed by "\xA9lan", which is not all letters. In the next
  // line "c" is 0x63, a count of three, so "at" is joined to three bytes of the bad word and is
  // dropped as well.
  EXPECT_THAT(Entries(dic->EntryList), IsEmpty());
  EXPECT_THAT(toolkit_.messages, ElementsAre(DamageMessage(Path("w.txt"), {2, 0, {}})));
}

TEST_F(LoadTest, MissingFileEmptiesTheListOnly) {
  auto dic = LoadFrom("w.txt", "bee ant\n");
  const auto index = dic->LetterStart;
  toolkit_.log.clear();
  dic->LoadDicFile(Path("gone.dic"));
  EXPECT_THAT(toolkit_.log,
              ElementsAre("message: Dictionary file " + Path("gone.dic") + " not found"));
  EXPECT_EQ(dic->EntryList.Count(), 0u);
  // Loaded keeps the value from the earlier load; a failed load does not reset it.
  EXPECT_TRUE(dic->Loaded);
  EXPECT_EQ(dic->DicFileName, Path("w.txt"));
  EXPECT_EQ(dic->LetterStart, index);  // still describes the earlier words
  EXPECT_EQ(dic->MaxWordLength, 3);
  EXPECT_THAT(RangeWords(*dic, 'a', 0, 'z', 255), IsEmpty());
  // The old index puts "b" at position 1, beyond the end of the emptied list. The walk must check
  // the list's size and not trust the index.
  EXPECT_THAT(RangeWords(*dic, 'b', 0, 'b', 255), IsEmpty());

  // A folder named like the file counts as missing.
  std::filesystem::create_directory(Path("folder.dic"));
  dic->LoadDicFile(Path("folder.dic"));
  EXPECT_EQ(toolkit_.messages.back(), "Dictionary file " + Path("folder.dic") + " not found");
}

TEST_F(LoadTest, ATextOfMoreLettersThanOffsetsReachIsRefusedNeverWrapped) {
  // The letters' places are 32-bit offsets: past 4 GiB of letters they would wrap and give
  // wrong words. The bound is lowered here to show the refusal on a few bytes.
  SetTextLetterLimitForTesting(10);
  // 3, 4 and 3 letters make exactly 10, so the bound itself is still allowed; the text below has
  // 11.
  auto dic = LoadFrom("ten.txt", "abc, defg\nhij\n");  // 10 letters: taken
  EXPECT_EQ(Entries(dic->EntryList),
            (std::vector<std::string>{E(0x80, "abc"), E(0x80, "defg"), E(0x80, "hij")}));
  Put("eleven.txt", "abc, defg\nhijk\n");
  // A load that keeps only some lengths (here 3 letters) counts every letter all the same: it
  // refuses what the whole load refuses.
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "words of 3 letters");
    dic = LoadFrom("ten.txt", "abc, defg\nhij\n");
    try {
      if (whole) {
        dic->LoadDicFile(Path("eleven.txt"));
      } else {
        LoadDicFileOfLengths(*dic, Path("eleven.txt"), {.lengths = {3}});
      }
      // Reached only if the load raised nothing.
      ADD_FAILURE() << "no error";
    } catch (const platform::IoError& e) {
      EXPECT_EQ(std::string(e.what()), "Dictionary file " + Path("eleven.txt") +
                                           " holds more than 4 GiB of letters, more than a "
                                           "dictionary can hold");
    }
    // After the refusal the list is empty, the name is still that of the last good load, and the
    // busy state has ended although the load was left by an exception.
    EXPECT_EQ(dic->EntryList.Count(), 0u);
    EXPECT_EQ(dic->DicFileName, Path("ten.txt"));
    EXPECT_FALSE(toolkit_.busy);
  }
  // Repeats count: the bound is on the letters of the text, not of the distinct words.
  std::string text = "ab ab ab ab ab ab";
  platform::CompactStringList list;
  // Six times "ab" is 12 letters, over the limit of 10, though the list would hold a single word
  // of two letters.
  EXPECT_FALSE(BuildEntriesFromText(text, list));
  EXPECT_EQ(list.Count(), 0u);
  // Zero brings back the real bound, as the same text is accepted next. Without this call the low
  // limit would stay in force for later tests.
  SetTextLetterLimitForTesting(0);
  text = "ab ab ab ab ab ab";
  EXPECT_TRUE(BuildEntriesFromText(text, list));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{E(0x80, "ab")}));
  EXPECT_EQ(kMaxTextLetters, 0xFFFFFFFFu);
}

TEST_F(LoadTest, AFileOfZeroBytesLoadsEmptyAndSaysSo) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    // A sparse file: a size and no data.
    Put("zeros.dic", "");
    // Growing the file fills it with zero bytes, so nothing has to be written even for the size of
    // 1048576.
    std::filesystem::resize_file(Path("zeros.dic"), size);
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(whole ? "whole" : "words of 5 letters");
      toolkit_.messages.clear();
      auto dic = std::make_unique<TDic>();
      if (whole) {
        dic->LoadDicFile(Path("zeros.dic"));
      } else {
        LoadDicFileOfLengths(*dic, Path("zeros.dic"), {.lengths = {5}});
      }
      EXPECT_TRUE(dic->Loaded);
      EXPECT_EQ(dic->EntryList.Count(), 0u);
      EXPECT_THAT(toolkit_.messages,
                  ElementsAre("Dictionary file " + Path("zeros.dic") + " holds no words: its " +
                              std::to_string(size) + " bytes are all zero"));
    }
  }
  // Zero bytes among words, or an empty file, say nothing.
  toolkit_.messages.clear();
  // The message needs every byte to be zero and at least one byte. Here "ox" stands between zeros,
  // which merely separate words.
  EXPECT_EQ(LoadFrom("some.txt", "\0\0ox\0"s)->EntryList.Count(), 1u);
  EXPECT_EQ(LoadFrom("empty.txt", "")->EntryList.Count(), 0u);
  EXPECT_THAT(toolkit_.messages, IsEmpty());
}

TEST_F(LoadTest, EmptyNameAsksWithTheChooser) {
  TDic dic;
  toolkit_.AnswerChooser(std::nullopt);
  dic.LoadDicFile("");
  ASSERT_NE(DicForm, nullptr);
  // Title and folder are the form's own, as LoadLargeDic has not run in this test to set others.
  EXPECT_THAT(toolkit_.log, ElementsAre("chooser: Select a dictionary | ",
                                        "message: Dictionary file  not found"));
  EXPECT_FALSE(dic.Loaded);

  Put("mine.txt", "emu");
  toolkit_.AnswerChooser(Path("mine.txt"));
  dic.LoadDicFile("");
  EXPECT_THAT(Entries(dic.EntryList), ElementsAre(E(0x80, "emu")));
  EXPECT_EQ(dic.DicFileName, Path("mine.txt"));

  // After a cancel the name of the last confirmed choice is used again.
  toolkit_.AnswerChooser(std::nullopt);
  // The form still holds mine.txt from the confirmed choice, so the cancelled chooser leads to
  // loading that file again, where the first cancel found only an empty name.
  dic.LoadDicFile("");
  EXPECT_EQ(dic.EntryList.Count(), 1u);
  // The filter is a row of description and pattern pairs divided by bars; FilterIndex counts the
  // pairs from 1.
  EXPECT_EQ(toolkit_.last_chooser->Filter,
            "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*");
  EXPECT_EQ(toolkit_.last_chooser->DefaultExt, "*.dic");
  EXPECT_EQ(toolkit_.last_chooser->FilterIndex, 1);
}

TEST_F(LoadTest, UnreadableFileRaisesAndLeavesTheListEmpty) {
  // /proc/self/mem is a regular file that cannot be read from its start.
  auto dic = LoadFrom("w.txt", "bee ant\n");
  // The file exists, so it is not reported as missing. The error comes from the read, and by then
  // the list has already been emptied.
  EXPECT_THROW(dic->LoadDicFile("/proc/self/mem"), platform::IoError);
  EXPECT_EQ(dic->EntryList.Count(), 0u);
  EXPECT_EQ(dic->DicFileName, Path("w.txt"));
  EXPECT_FALSE(toolkit_.busy);
}

}  // namespace
}  // namespace tessellon::dictionary::testing
