// Bad input to loading: damaged and garbage files in both forms, a 10 MB line, words of 300
// letters, a file that cannot be read, one that vanishes before the read, a folder where the
// file should be. Each load must end in a defined state with the one message or error it
// earns; the damaged-file rules themselves are in dic_load_test.cc and dic_model_test.cc.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "dictionary/letter_index.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/io_error.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/file_models.h"

namespace tessellon::dictionary::testing {
namespace {

using platform::testing::RunUnprivileged;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;
using namespace std::string_literals;

class BadInputTest : public DicTest {
 protected:
  void TearDown() override {
    platform::SetReadHookForTesting(nullptr);
    DicTest::TearDown();
  }
};

// The entries of words given in order, each coded against the one before it, no markers.
std::vector<std::string> CodedWords(const std::vector<std::string>& words) {
  std::vector<std::string> entries;
  std::string prev;
  for (const std::string& w : words) {
    entries.push_back(EncodeEntry(prev, w, false, false, false));
    prev = w;
  }
  return entries;
}

// Expects `dic` to be what a failed load leaves: no entries, everything else as before.
void ExpectFailedLoadKept(const TDic& dic, const std::string& file_name, std::int32_t longest) {
  EXPECT_EQ(dic.EntryList.Count(), 0u);
  EXPECT_TRUE(dic.Loaded);
  EXPECT_FALSE(dic.Modified);
  EXPECT_EQ(dic.DicFileName, file_name);
  EXPECT_EQ(dic.MaxWordLength, longest);
}

TEST_F(BadInputTest, ByteZeroInCompressedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
    std::size_t skipped;
  };
  const Case cases[] = {
      // The data ends at the byte 0: what stands before it in its line is that line.
      {"inside an entry",
       "\x80"
       "cat\r\n\x83s\0junk\r\n\x80"
       "dog\r\n"s,
       {E(0x80, "cat"), E(0x83, "s")},
       0},
      {"right after a flag byte",
       "\x80"
       "cat\r\n\x80\0dog\r\n"s,
       {E(0x80, "cat")},
       1},
      {"at a line start",
       "\x80"
       "cat\r\n\0\x80"
       "dog\r\n"s,
       {E(0x80, "cat")},
       0},
      {"in the flag byte's place after a blank line",
       "\x80"
       "cat\r\n\r\n\0"s,
       {E(0x80, "cat")},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit_.messages.clear();
    auto dic = LoadFrom("d.dic", c.bytes);
    EXPECT_EQ(Entries(dic->EntryList), c.entries);
    EXPECT_TRUE(dic->Loaded);
    if (c.skipped == 0) {
      EXPECT_THAT(toolkit_.messages, IsEmpty());
    } else {
      EXPECT_THAT(toolkit_.messages, ElementsAre(DamageMessage(Path("d.dic"), {c.skipped, 0, {}})));
    }
  }
  // A byte 0 first is no compressed file: plain text, in which it separates words.
  toolkit_.messages.clear();
  auto dic = LoadFrom("zero.dic",
                      "\0\x80"
                      "cat\r\n"s);
  EXPECT_THAT(Entries(dic->EntryList), ElementsAre(E(0x80, "cat")));
  EXPECT_TRUE(dic->Loaded);
  EXPECT_THAT(toolkit_.messages, IsEmpty());
}

TEST_F(BadInputTest, TenMegabyteLineInBothForms) {
  const std::string huge = "b" + std::string(10 * 1000 * 1000, 'q');
  // Compressed: one entry of 10 MB after a short one, with no line break at the end. The
  // reader cuts the data into chunks at line starts; here nearly all of them are empty.
  const std::string compressed = E(0x80, "ant") + "\r\n" + E(0x80, huge);
  auto dic = LoadFrom("huge.dic", compressed);
  EXPECT_THAT(toolkit_.messages, IsEmpty());
  ASSERT_EQ(dic->EntryList.Count(), 2u);
  EXPECT_EQ(dic->EntryList[1], E(0x80, huge));
  EXPECT_EQ(dic->MaxWordLength, static_cast<std::int32_t>(huge.size()));
  EXPECT_EQ(dic->LetterStart['b' - 'a'], 1);
  EXPECT_EQ(dic->LetterStart['c' - 'a'], 2);
  // Ranges stop at 255 letters; a length of the low byte of the word's (10000001 & 0xFF is
  // 129) does not find it either.
  EXPECT_THAT(RangeWords(*dic, 'a', 1, 'z', 255), ElementsAre("ant"));
  EXPECT_THAT(RangeWords(*dic, 'b', 129, 'b', 129), IsEmpty());
  dic->SaveDicFile(Path("again.dic"));
  EXPECT_EQ(Get("again.dic"), compressed + "\r\n");
  dic->SaveDicFile(Path("again.txt"));
  EXPECT_EQ(Get("again.txt"), "ant\r\n" + huge + "\r\n");

  // Plain text: one line of 10 MB, without a line break, holding the long word among short
  // ones.
  auto plain = LoadFrom("huge.txt", "Cat " + huge + " dog");
  EXPECT_THAT(toolkit_.messages, IsEmpty());
  EXPECT_EQ(Entries(plain->EntryList), CodedWords({huge, "cat", "dog"}));
  EXPECT_EQ(plain->MaxWordLength, static_cast<std::int32_t>(huge.size()));
  EXPECT_THAT(RangeWords(*plain, 'a', 1, 'z', 255), ElementsAre("cat", "dog"));
}

TEST_F(BadInputTest, WordsOf300LettersInBothFormsAndThroughSaving) {
  // 300 & 0xFF is 44: a length cut to 8 bits would take these for words of 44 letters.
  const std::string w300 = "b" + std::string(299, 'q');
  const std::string w300b = "b" + std::string(298, 'q') + "r";  // shares 299 letters
  const std::string w44 = "b" + std::string(43, 'z');
  const std::vector<std::string> entries = CodedWords({"ant", w300, w300b, w44});
  ASSERT_EQ(entries[2], E(0x8F, std::string(284, 'q') + "r"));  // count 15, letters 16 on

  auto plain = LoadFrom("long.txt", w300b + "\n" + w44 + " ANT, " + w300 + "\n" + w300);
  auto compressed = LoadFrom("long.dic", CompressedBytes(entries));
  EXPECT_THAT(toolkit_.messages, IsEmpty());
  for (TDic* dic : {plain.get(), compressed.get()}) {
    EXPECT_EQ(Entries(dic->EntryList), entries);
    EXPECT_EQ(dic->MaxWordLength, 300);
    EXPECT_THAT(RangeWords(*dic, 'b', 44, 'b', 44), ElementsAre(w44));
    EXPECT_THAT(RangeWords(*dic, 'a', 1, 'z', 255), ElementsAre("ant", w44));
  }
  // Saved in each form and loaded again: the same entries.
  for (const char* name : {"saved.dic", "saved.txt", "SAVED.TXT"}) {
    SCOPED_TRACE(name);
    compressed->SaveDicFile(Path(name));
    auto again = LoadFrom(name, Get(name));
    EXPECT_EQ(Entries(again->EntryList), entries);
    EXPECT_EQ(again->MaxWordLength, 300);
  }
  EXPECT_EQ(Get("saved.dic"), CompressedBytes(entries));
  EXPECT_EQ(Get("saved.txt"), "ant\r\n" + w300 + "\r\n" + w300b + "\r\n" + w44 + "\r\n");
  EXPECT_THAT(toolkit_.messages, IsEmpty());
}

// ---------------------------------------------------------------------------------------
// Random garbage, loaded through LoadDicFile, against a model of the file rules.

// Garbage with some shape: lines of a flag byte and a few letters, blank lines, each kind of
// line break, bytes outside a to z, bytes 0 and 26, now and then any byte at all.
std::string RandomGarbage(std::mt19937& rng) {
  std::string data;
  const int lines = static_cast<int>(rng() % 12);
  for (int i = 0; i < lines; ++i) {
    const unsigned kind = rng() % 16;
    if (kind == 0) {
      for (int n = static_cast<int>(rng() % 8); n > 0; --n) {
        data += static_cast<char>(rng() % 256);
      }
    } else if (kind > 1) {
      data += static_cast<char>(kind < 12 ? 0x80 | (rng() % 0x80) : rng() % 0x100);
      for (int n = static_cast<int>(rng() % 5); n > 0; --n) {
        const unsigned pick = rng() % 20;
        data += pick < 16   ? static_cast<char>('a' + pick % 4)
                : pick < 18 ? static_cast<char>('A' + pick % 3)
                            : "{\xE9\x1A\0 -"[rng() % 6];
      }
    }
    data += std::vector<std::string>{"\r\n", "\n", "\r", "\r\n"}[rng() % 4];
  }
  if (rng() % 3 == 0 && !data.empty()) {
    data.pop_back();  // no final line break, or half of a CR LF
  }
  return data;
}

// The length of the longest strictly ascending run of `words`, by the O(n^2) recurrence.
std::size_t LongestAscending(const std::vector<std::string>& words) {
  std::vector<std::size_t> best(words.size(), 1);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (words[j] < words[i]) {
        best[i] = std::max(best[i], best[j] + 1);
      }
    }
    longest = std::max(longest, best[i]);
  }
  return longest;
}

// The first-letter index of ascending words as BuildLetterIndex defines it.
std::array<std::int32_t, 27> ModelLetterIndex(const std::vector<std::string>& words) {
  std::array<std::int32_t, 27> index{};
  for (int letter = 0; letter <= 26; ++letter) {
    const auto it = std::find_if(words.begin(), words.end(),
                                 [&](const std::string& w) { return w[0] - 'a' >= letter; });
    index[letter] = static_cast<std::int32_t>(it - words.begin());
  }
  return index;
}

// Checks a dictionary loaded from compressed garbage: the kept words ascend, each is what a
// sound line of the file stands for (decoded over the line before it), with that line's
// markers; as many are kept as the longest ascending run allows; each entry decodes to its
// word over the entry before it, byte for byte its line or coded anew; and the one message
// counts the lines not kept and the entries coded anew.
void CheckCompressedGarbage(TDic& dic, const std::string& data, const std::string& name,
                            const std::vector<std::string>& messages) {
  struct Candidate {
    std::string line;
    std::string word;
    unsigned char marks;
  };
  const std::vector<std::string_view> views = tessellon::testing::CompressedFileLines(data);
  const std::vector<std::string> lines(views.begin(), views.end());
  std::vector<Candidate> candidates;
  std::string chain;
  for (const std::string& line : lines) {
    if (line.empty()) {
      continue;
    }
    const auto flag = static_cast<unsigned char>(line[0]);
    chain = chain.substr(0, std::min<std::size_t>(flag & 0x0F, chain.size())) + line.substr(1);
    if (!chain.empty() && std::all_of(chain.begin(), chain.end(), IsWordLetter)) {
      candidates.push_back({line, chain, static_cast<unsigned char>(flag & 0x70)});
    }
  }
  std::vector<std::string> candidate_words;
  for (const Candidate& c : candidates) {
    candidate_words.push_back(c.word);
  }

  std::vector<std::string> kept;
  std::vector<std::string> marked;  // as RangeWords gives them
  std::size_t next_candidate = 0;
  std::size_t recoded_at_least = 0;
  std::size_t ambiguous = 0;
  std::string prev;
  for (std::size_t i = 0; i < dic.EntryList.Count(); ++i) {
    const std::string entry(dic.EntryList[i]);
    ASSERT_FALSE(entry.empty());
    bool a, b, c;
    std::string word;
    DecodeEntry(prev, entry, a, b, c, word);
    if (i == 0) {
      EXPECT_EQ(entry[0] & 0x0F, 0) << "the first entry decodes on its own";
      EXPECT_NE(entry[0] & 0x80, 0) << "a file saved from the list is a compressed one";
    }
    const unsigned char marks = (a ? 0x40 : 0) | (b ? 0x20 : 0) | (c ? 0x10 : 0);
    // The next line in the file that stands for this word with these markers.
    while (next_candidate < candidates.size() &&
           (candidates[next_candidate].word != word || candidates[next_candidate].marks != marks)) {
      ++next_candidate;
    }
    ASSERT_LT(next_candidate, candidates.size())
        << "entry " << i << " (" << word << ") stands for no line after the last";
    std::size_t same = 0;
    bool some_line_as_is = false;
    for (const Candidate& cand : candidates) {
      if (cand.word == word && cand.marks == marks) {
        ++same;
        some_line_as_is = some_line_as_is || cand.line == entry;
      }
    }
    if (!some_line_as_is) {
      EXPECT_EQ(entry, EncodeEntry(prev, word, a, b, c)) << "entry " << i;
      ++recoded_at_least;
    }
    ambiguous += same > 1 ? 1 : 0;
    ++next_candidate;
    if (!kept.empty()) {
      EXPECT_LT(kept.back(), word);
    }
    kept.push_back(word);
    marked.push_back(word + (marks == 0 ? "" : ":") + (a ? "A" : "") + (b ? "B" : "") +
                     (c ? "C" : ""));
    prev = word;
  }
  EXPECT_EQ(RangeWords(dic, 'a', 1, 'z', 255), marked);
  EXPECT_EQ(kept.size(), LongestAscending(candidate_words));
  EXPECT_EQ(dic.LetterStart, ModelLetterIndex(kept));
  std::size_t longest = 0;
  for (const std::string& w : kept) {
    longest = std::max(longest, w.size());
  }
  EXPECT_EQ(dic.MaxWordLength, static_cast<std::int32_t>(longest));

  const std::size_t skipped = lines.size() - kept.size();
  std::vector<std::vector<std::string>> allowed;
  for (std::size_t r = recoded_at_least; r <= recoded_at_least + ambiguous; ++r) {
    if (skipped == 0 && r == 0) {
      allowed.push_back({});
    } else {
      allowed.push_back({DamageMessage(name, {skipped, r, {}})});
    }
  }
  EXPECT_THAT(allowed, ::testing::Contains(messages));
}

TEST_F(BadInputTest, RandomGarbageLoadsIntoADefinedState) {
  int compressed_files = 0;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string data = RandomGarbage(rng);
    toolkit_.messages.clear();
    auto dic = LoadFrom("garbage.dic", data);
    EXPECT_TRUE(dic->Loaded);
    EXPECT_FALSE(dic->Modified);
    EXPECT_FALSE(dic->IndexStale);
    EXPECT_EQ(dic->DicFileName, Path("garbage.dic"));
    EXPECT_FALSE(toolkit_.busy);
    const std::size_t first = data.find_first_not_of("\r\n");
    if (first != std::string::npos && (static_cast<unsigned char>(data[first]) & 0x80)) {
      ++compressed_files;
      CheckCompressedGarbage(*dic, data, Path("garbage.dic"), toolkit_.messages);
    } else {
      const std::set<std::string> words = tessellon::testing::PlainTextWords(data);
      EXPECT_EQ(Entries(dic->EntryList), CodedWords({words.begin(), words.end()}));
      EXPECT_EQ(RangeWords(*dic, 'a', 1, 'z', 255),
                std::vector<std::string>(words.begin(), words.end()));
      EXPECT_THAT(toolkit_.messages, IsEmpty());
    }
    // Whatever was loaded saves and loads again to the same entries.
    std::filesystem::remove(Path("resaved.dic"));
    dic->SaveDicFile(Path("resaved.dic"));
    auto again = LoadFrom("resaved.dic", Get("resaved.dic"));
    EXPECT_EQ(Entries(again->EntryList), Entries(dic->EntryList));
    if (HasFailure()) {
      std::cout << "seed " << seed << ", data: " << ::testing::PrintToString(data) << "\n";
      break;
    }
  }
  EXPECT_GT(compressed_files, 200);
}

// ---------------------------------------------------------------------------------------
// Files that cannot be read.

TEST_F(BadInputTest, FileWithoutReadPermissionRaisesAndKeepsTheState) {
  auto dic = LoadFrom("w.txt", "bee ant\n");
  Put("secret.dic", E(0x80, "cat") + "\r\n");
  ASSERT_EQ(chmod(Path("secret.dic").c_str(), 0200), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  toolkit_.log.clear();
  RunUnprivileged([&] {
    EXPECT_THAT([&] { dic->LoadDicFile(Path("secret.dic")); },
                ThrowsMessage<platform::IoError>("Cannot open file " + Path("secret.dic") +
                                                 ": Permission denied"));
    ExpectFailedLoadKept(*dic, Path("w.txt"), 3);
    EXPECT_THAT(toolkit_.log, IsEmpty());  // no message, no busy cursor left on
    EXPECT_FALSE(toolkit_.busy);
  });
}

// Removes the file it is called for, as if it vanished after the existence test.
void Vanish(const std::string& name) { std::filesystem::remove(name); }

TEST_F(BadInputTest, FileThatVanishesBeforeTheReadRaisesAndKeepsTheState) {
  // Gone between the existence test and the read, the file is one that exists but cannot be
  // opened: the error names it, and the load ends as any failed read does.
  auto dic = LoadFrom("w.txt", "bee ant\n");
  Put("gone.dic", E(0x80, "cat") + "\r\n");
  toolkit_.log.clear();
  platform::SetReadHookForTesting(&Vanish);
  EXPECT_THAT([&] { dic->LoadDicFile(Path("gone.dic")); },
              ThrowsMessage<platform::IoError>("Cannot open file " + Path("gone.dic") +
                                               ": No such file or directory"));
  ExpectFailedLoadKept(*dic, Path("w.txt"), 3);
  EXPECT_THAT(toolkit_.log, IsEmpty());
  EXPECT_THAT(RangeWords(*dic, 'a', 1, 'z', 255), IsEmpty());

  // Through LoadLargeDic the same: nothing is asked, nothing written to Dic.ini.
  Put("Full.Dic", E(0x80, "cat") + "\r\n");
  TDic fresh;
  EXPECT_THROW(fresh.LoadLargeDic(), platform::IoError);
  EXPECT_FALSE(fresh.Loaded);
  EXPECT_EQ(fresh.EntryList.Count(), 0u);
  EXPECT_THAT(Names(), ElementsAre("w.txt"));
  EXPECT_THAT(toolkit_.log, IsEmpty());
}

TEST_F(BadInputTest, FolderWhereTheFileShouldBe) {
  auto dic = LoadFrom("w.txt", "bee ant\n");
  dic->Modified = true;
  std::filesystem::create_directory(Path("folder.dic"));
  std::filesystem::create_directory(Path("folder.txt"));
  toolkit_.log.clear();
  // Saving onto it: no overwrite question (a folder is no file), a clear error, the folder
  // left as it was and Modified kept.
  for (const char* name : {"folder.dic", "folder.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(
        [&] { dic->SaveDicFile(Path(name)); },
        ThrowsMessage<platform::IoError>("Cannot create file " + Path(name) + ": Is a directory"));
    EXPECT_TRUE(std::filesystem::is_empty(Path(name)));
    EXPECT_TRUE(dic->Modified);
  }
  EXPECT_THAT(toolkit_.log, IsEmpty());
  // Loading it: not found (tested with the other missing files in dic_load_test.cc), and
  // the same for a Dic.ini that names it.
  Put("Dic.ini", "[Files]\nLarge Dictionary=" + Path("folder.dic") + "\n");
  TDic fresh;
  EXPECT_EQ(fresh.LargeDicName, "");
  toolkit_.AnswerChooser(std::nullopt);
  fresh.LoadLargeDic();
  EXPECT_THAT(toolkit_.log,
              ElementsAre("chooser: Select Large dictionary | " + folder_,
                          "message: Dictionary file " + Path("folder.dic") + " not found"));
  EXPECT_FALSE(fresh.Loaded);
}

}  // namespace
}  // namespace tessellon::dictionary::testing
