// Model tests: random word lists through coding, files, loading and ranges, compared with a
// std::set; the plain-text scan compared with the line reader and NextTextWord; damaged
// compressed files (cut at every length, each byte changed) never lose an intact entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/entry_coding.h"
#include "dictionary/entry_list_builder.h"
#include "dictionary/letter_index.h"
#include "dictionary/text_reader.h"
#include "platform/text_lines.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::dictionary::testing {
namespace {

using Marks = unsigned char;  // the flag's 0x70 bits

// Words over a small alphabet, some extending others by more than 15 letters.
std::set<std::string> RandomWords(std::mt19937& rng, int n) {
  std::set<std::string> words;
  std::uniform_int_distribution<int> letter('a', 'e');
  std::uniform_int_distribution<int> length(1, 8);
  std::uniform_int_distribution<int> kind(0, 9);
  while (static_cast<int>(words.size()) < n) {
    std::string w;
    if (!words.empty() && kind(rng) < 4) {
      auto it = words.begin();
      std::advance(it, std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(rng));
      w = it->substr(0, std::min<std::size_t>(it->size(), 30));
      if (kind(rng) < 3) {
        w += std::string(16, static_cast<char>(letter(rng)));
      }
    }
    for (int i = length(rng); i > 0; --i) {
      w.push_back(static_cast<char>(letter(rng)));
    }
    words.insert(w);
  }
  return words;
}

// The words of a list read in order from its start, with their marks.
std::vector<std::pair<std::string, Marks>> DecodedInOrder(const platform::CompactStringList& l) {
  std::vector<std::pair<std::string, Marks>> out;
  std::string word;
  for (std::size_t i = 0; i < l.Count(); ++i) {
    const unsigned char flag = DecodeEntryInPlace(l[i], word);
    out.emplace_back(word, flag & 0x70);
  }
  return out;
}

using ModelTest = DicTest;

TEST_F(ModelTest, PlainTextAndFilesMatchASet) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::set<std::string> words = RandomWords(rng, 200);
    // A plain text: every word once or twice, shuffled, in mixed case, between separators.
    std::vector<std::string> pieces(words.begin(), words.end());
    pieces.insert(pieces.end(), words.begin(), std::next(words.begin(), 50));
    std::shuffle(pieces.begin(), pieces.end(), rng);
    const std::string separators[] = {" ", ",", "\n", "\r\n",     "\t",
                                      "-", "'", "9",  "\xC3\xA9", ";; "};
    std::string text;
    for (std::string p : pieces) {
      for (char& c : p) {
        if (rng() % 3 == 0) {
          c = static_cast<char>(c - 'a' + 'A');
        }
      }
      text += p + separators[rng() % std::size(separators)];
    }
    auto dic = LoadFrom("w.txt", text);
    std::map<std::string, Marks> plain;
    for (const std::string& w : words) {
      plain[w] = 0;
    }
    ASSERT_EQ(Entries(dic->EntryList), Coded(plain));

    // Compressed with random markers: loaded byte for byte, saved byte for byte.
    std::map<std::string, Marks> marked;
    for (const std::string& w : words) {
      marked[w] = static_cast<Marks>(rng() % 8) << 4;
    }
    const std::string bytes = CompressedBytes(Coded(marked));
    auto compressed = LoadFrom("w.dic", bytes);
    ASSERT_EQ(Entries(compressed->EntryList), Coded(marked));
    const std::string again = "again" + std::to_string(seed);
    compressed->SaveDicFile(Path(again + ".dic"));
    ASSERT_EQ(Get(again + ".dic"), bytes);
    // The text export read back gives the plain entries.
    compressed->SaveDicFile(Path(again + ".txt"));
    auto exported = LoadFrom(again + ".txt", Get(again + ".txt"));
    ASSERT_EQ(Entries(exported->EntryList), Coded(plain));
    EXPECT_TRUE(toolkit_.messages.empty());
  }
}

TEST_F(ModelTest, RangesMatchLowerBound) {
  std::mt19937 rng(7);
  const std::set<std::string> words = [&] {
    std::set<std::string> w = RandomWords(rng, 300);
    for (const char* extra : {"kiwi", "kin", "yak", "yolk", "zebra"}) {
      w.insert(extra);
    }
    return w;
  }();
  std::map<std::string, Marks> marked;
  for (const std::string& w : words) {
    marked[w] = static_cast<Marks>(rng() % 8) << 4;
  }
  TDic dic;
  for (const std::string& e : Coded(marked)) {
    dic.EntryList.Add(e);
  }
  const std::vector<std::string> ordered(words.begin(), words.end());
  const std::string letters = "abcdefkyzABEKZ";
  for (int round = 0; round < 400; ++round) {
    const char first = letters[rng() % letters.size()];
    const char last = letters[rng() % letters.size()];
    const auto min_length = static_cast<std::uint8_t>(rng() % 12);
    const auto max_length = static_cast<std::uint8_t>(rng() % 40);
    SCOPED_TRACE(std::string("range ") + first + ".." + last + " " + std::to_string(min_length) +
                 ".." + std::to_string(max_length));
    std::vector<std::string> expected;
    const char lo = LowerLetter(first);
    const char hi = LowerLetter(last);
    for (auto it = std::lower_bound(ordered.begin(), ordered.end(), std::string(1, lo));
         it != ordered.end() && (*it)[0] <= hi; ++it) {
      if (it->size() >= min_length && it->size() <= max_length) {
        const Marks m = marked[*it];
        expected.push_back(*it + "@" + std::to_string(it - ordered.begin()) + "/" +
                           std::to_string(m));
      }
    }
    dic.SetRange(first, min_length, last, max_length);
    std::vector<std::string> got;
    std::string word;
    std::int32_t index = 0;
    bool a, b, c;
    while (dic.GetNextWord(word, index, a, b, c)) {
      const Marks m = (a ? kMarkABit : 0) | (b ? kMarkBBit : 0) | (c ? kMarkCBit : 0);
      got.push_back(word + "@" + std::to_string(index) + "/" + std::to_string(m));
    }
    ASSERT_EQ(got, expected);
  }
}

// The plain-text words the long way: line by line, lowered, NextTextWord, a set; only those
// of `lengths` when it is not empty.
std::vector<std::string> ReferenceTextEntries(std::string_view text,
                                              const std::set<std::size_t>& lengths = {}) {
  platform::TextLineReader reader(text);
  std::set<std::string> words;
  std::string line;
  std::string word;
  while (reader.ReadLine(line)) {
    for (char& c : line) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    for (std::int32_t pos = 1; pos > 0 && pos <= static_cast<std::int32_t>(line.size());) {
      NextTextWord(line, pos, word);
      if (!word.empty() && (lengths.empty() || lengths.count(word.size()) != 0)) {
        words.insert(word);
      }
    }
  }
  std::map<std::string, Marks> plain;
  for (const std::string& w : words) {
    plain[w] = 0;
  }
  return Coded(plain);
}

TEST(PlainTextScanTest, MatchesTheLineReaderOnRandomBytes) {
  const std::string alphabet = std::string("abAB -\r\n\x1A\x80\xC3z9", 14) + '\0';
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string text;
    for (int i = static_cast<int>(rng() % 60); i > 0; --i) {
      text.push_back(alphabet[rng() % alphabet.size()]);
    }
    std::string scratch = text;
    platform::CompactStringList list;
    BuildEntriesFromText(scratch, list);
    ASSERT_EQ(Entries(list), ReferenceTextEntries(text)) << "seed " << seed;
  }
}

// A random word list as word lists come: its words in one of the orders lists are kept in
// (sorted by bytes as they are written, capitals first; sorted as lowered; none), some twice,
// some with a suffix after an apostrophe or a hyphen, in mixed case, ended by LF or CR LF, a
// few lines long (many words), a few with a lone CR or a byte above 127 inside a word.
std::string RandomWordList(std::mt19937& rng) {
  const std::set<std::string> pool = RandomWords(rng, 1 + static_cast<int>(rng() % 400));
  std::vector<std::string> words;
  for (const std::string& w : pool) {
    std::string written = w;
    for (char& c : written) {
      if (rng() % 4 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    words.push_back(written);
    if (rng() % 5 == 0) words.push_back(written + (rng() % 2 == 0 ? "'s" : "-ab"));
    if (rng() % 7 == 0) words.push_back(w);
  }
  switch (rng() % 3) {
    case 0:
      std::sort(words.begin(), words.end());
      break;
    case 1:
      std::stable_sort(words.begin(), words.end(), [](std::string a, std::string b) {
        for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return a < b;
      });
      break;
    default:
      std::shuffle(words.begin(), words.end(), rng);
  }
  const bool crlf = rng() % 2 == 0;
  std::string text;
  for (const std::string& w : words) {
    std::string line = w;
    if (rng() % 50 == 0) line.insert(rng() % (line.size() + 1), rng() % 2 == 0 ? "\r" : "\xE9");
    text += line;
    if (rng() % 30 == 0) {
      text += rng() % 2 == 0 ? " 42, " : "\t";  // a long line: the next word on it
    } else {
      text += crlf ? "\r\n" : "\n";
    }
  }
  return text;
}

// The reader against the line-by-line reference on random word lists, whole and keeping
// some lengths, on one thread and cut into many small pieces on several: the same entries,
// and the letter index that the entry list builder gives those entries.
TEST(PlainTextScanTest, PiecesAndThreadsGiveTheReferenceEntries) {
  tessellon::testing::SeededRandom rng;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string text = RandomWordList(rng);
    std::vector<std::size_t> lengths;
    if (rng() % 3 == 0) {
      for (std::size_t n = 1; n <= 8; ++n) {
        if (rng() % 3 == 0) lengths.push_back(n);
      }
      if (lengths.empty()) lengths.push_back(4);
    }
    const std::vector<std::string> expected =
        ReferenceTextEntries(text, std::set<std::size_t>(lengths.begin(), lengths.end()));
    EntryListBuilder builder;
    std::string word;
    for (const std::string& entry : expected) {
      DecodeEntryInPlace(entry, word);
      ASSERT_TRUE(builder.Add(word, 0));
    }
    LetterIndex expected_index;
    builder.Finish(&expected_index);
    for (const auto& [threads, piece_bytes] :
         std::vector<std::pair<int, std::size_t>>{{1, 0}, {4, 0}, {4, 1}, {4, 9}, {3, 100}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(piece_bytes) +
                   " bytes");
      std::string scratch = text;
      platform::CompactStringList list;
      LetterIndex index;
      ASSERT_TRUE(BuildEntriesFromText(
          scratch, list, &index,
          {.lengths = lengths, .threads = threads, .piece_bytes = piece_bytes}));
      ASSERT_EQ(Entries(list), expected);
      EXPECT_EQ(index.start, expected_index.start);
      EXPECT_EQ(index.longest, expected_index.longest);
    }
  }
}

// Words written into a text after its scan (as a fold writes its forms while the rest is
// read) give the entries of the text that holds them from the start: written over blank
// stretches of the text itself, where its scan left its bytes in place, or added after it.
TEST(PlainTextScanTest, WordsAddedAfterTheScanGiveTheEntriesOfTheWholeText) {
  tessellon::testing::SeededRandom rng;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string text = RandomWordList(rng);
    std::vector<std::string> added;
    for (const std::string& w : RandomWords(rng, 1 + static_cast<int>(rng() % 40))) {
      added.push_back(rng() % 3 == 0 ? w + "-" + w.substr(0, 1) : w);  // two words in one
    }
    std::vector<std::size_t> lengths;
    if (rng() % 3 == 0) lengths = {2, 3, 5};
    std::string whole = text + "\n";
    std::string blank = text + "\n";
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (const std::string& w : added) {
      stretches.emplace_back(whole.size(), whole.size() + w.size());
      whole += w + (rng() % 2 == 0 ? "\n" : " ");
      blank.resize(whole.size(), rng() % 2 == 0 ? ' ' : '\n');
    }
    const std::vector<std::string> expected =
        ReferenceTextEntries(whole, std::set<std::size_t>(lengths.begin(), lengths.end()));
    const bool joins = std::regex_search(text, std::regex("\r[A-Za-z]"));
    for (const auto& [threads, piece_bytes] :
         std::vector<std::pair<int, std::size_t>>{{1, 0}, {4, 1}, {3, 100}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(piece_bytes) +
                   " bytes");
      const TextReadOptions options{
          .lengths = lengths, .threads = threads, .piece_bytes = piece_bytes};
      std::string scratch = blank;
      TextScan in_stretches(scratch, options);
      EXPECT_EQ(in_stretches.ScannedInPlace(), !joins);
      if (in_stretches.ScannedInPlace()) {
        for (std::size_t k = 0; k < added.size(); ++k) {
          scratch.replace(stretches[k].first, added[k].size(), added[k]);
        }
        in_stretches.AddStretches(stretches);
        platform::CompactStringList list;
        ASSERT_TRUE(in_stretches.Finish(list));
        EXPECT_EQ(Entries(list), expected);
      }
      std::string moved = blank;
      TextScan after(moved, options);
      std::string more;
      for (const std::string& w : added) more += w + "\r";  // a carriage return separates here
      after.AddText(more);
      platform::CompactStringList list;
      LetterIndex index;
      ASSERT_TRUE(after.Finish(list, &index));
      EXPECT_EQ(Entries(list), expected);
      std::string reread = whole;
      platform::CompactStringList reference;
      LetterIndex reference_index;
      ASSERT_TRUE(BuildEntriesFromText(reread, reference, &reference_index, options));
      EXPECT_EQ(index.start, reference_index.start);
      EXPECT_EQ(index.longest, reference_index.longest);
    }
  }
}

// Loads damaged bytes and checks what must hold whatever the damage: the kept words ascend,
// the letter index finds each letter's words, and every entry that still decodes to its
// original word with its markers is kept, unless another sound word took its place.
void CheckDamaged(const std::string& data, const std::map<std::string, Marks>& original) {
  TDic dic;
  ReadCompressedEntries(data, dic.EntryList);
  dic.BuildLetterIndex();
  const auto kept = DecodedInOrder(dic.EntryList);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_FALSE(kept[i].first.empty());
    ASSERT_TRUE(std::all_of(kept[i].first.begin(), kept[i].first.end(), IsWordLetter));
    if (i > 0) {
      ASSERT_LT(kept[i - 1].first, kept[i].first);
    }
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::vector<std::string> expected;
    for (const auto& [w, m] : kept) {
      if (w[0] == letter) {
        expected.push_back(w);
      }
    }
    ASSERT_EQ(RangeWords(dic, letter, 0, letter, 255).size(), expected.size()) << letter;
  }
  // What the lines stand for, read one after the other.
  std::set<std::pair<std::string, Marks>> intact;
  std::size_t others = 0;
  std::string chain;
  platform::SplitCompressedLines(data, [&](std::string_view line) {
    if (line.empty()) {
      return;
    }
    const unsigned char flag = DecodeEntryInPlace(line, chain);
    const auto it = original.find(chain);
    if (it != original.end() && it->second == (flag & 0x70)) {
      intact.emplace(chain, flag & 0x70);
    } else if (!chain.empty() && std::all_of(chain.begin(), chain.end(), IsWordLetter)) {
      ++others;
    }
  });
  std::size_t lost = 0;
  const std::set<std::pair<std::string, Marks>> kept_set(kept.begin(), kept.end());
  for (const auto& entry : intact) {
    lost += kept_set.count(entry) == 0 ? 1 : 0;
  }
  ASSERT_LE(lost, others);
}

TEST_F(ModelTest, DamagedFilesKeepTheirIntactEntries) {
  std::mt19937 rng(11);
  std::map<std::string, Marks> original;
  for (const std::string& w : RandomWords(rng, 40)) {
    original[w] = static_cast<Marks>(rng() % 8) << 4;
  }
  const std::string bytes = CompressedBytes(Coded(original));
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    CheckDamaged(bytes.substr(0, cut), original);
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (const unsigned char change : {0x01, 0x02, 0x08, 0x20, 0x80, 0xFF}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(change));
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ change);
      CheckDamaged(damaged, original);
    }
    std::string removed = bytes;
    removed.erase(at, 1);
    CheckDamaged(removed, original);
  }
  // A file with nothing wrong is kept byte for byte.
  platform::CompactStringList list;
  ASSERT_FALSE(ReadCompressedEntries(bytes, list).Damaged());
  EXPECT_EQ(CompressedFileBytes(list), bytes);
}

}  // namespace
}  // namespace tessellon::dictionary::testing
