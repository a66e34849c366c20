// Fuzzing harness: loading a dictionary file of either form from arbitrary bytes, walking
// word ranges over it, and saving it in both forms.
//
// The bytes go through the file readers in memory (the form test, the compressed reader with
// each of its ways, the plain-text builder) and through TDic::LoadDicFile on a scratch file,
// which must give the same list. Checks:
// - the compressed reader, in one chunk, in chunks of a few bytes, and without its sound-file
//   pass, gives one result; it keeps the longest ascending run of sound words with their
//   markers, counts every other line as skipped, and keeps a file without damage byte for
//   byte; a sound-file pass's letter index is the one the list has;
// - the plain-text builder gives exactly the distinct words of the text (two models: a byte
//   scan, and the loader's line-by-line rules with NextTextWord), each coded by EncodeEntry;
// - every list is made of non-empty words of a..z in strictly ascending order, and the
//   letter index and the longest length describe it;
// - ranges (SetRange with GetNextWord or NextRangeWord, and VisitRange) give exactly the words
//   of their letters and lengths, in order, with their entry indexes and markers;
// - the plain export writes every word, and the compressed save reads back as the same list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/entry_coding.h"
#include "dictionary/letter_index.h"
#include "fuzz/fuzz_check.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/scripted_toolkit.h"
#include "platform/string_list.h"
#include "platform/text_lines.h"
#include "platform/toolkit.h"
#include "tests/support/file_models.h"

namespace tessellon::dictionary {
namespace {

using platform::CompactStringList;

// A word of a list and the flag byte of its entry.
struct Word {
  std::string text;
  unsigned char flag = 0;
};

bool IsSound(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), IsWordLetter);
}

// `word` decoded over by `entry`, by the format's rule.
void ModelDecode(std::string& word, std::string_view entry) {
  const std::size_t count = static_cast<unsigned char>(entry[0]) & 0x0F;
  word.resize(std::min(count, word.size()));
  word.append(entry.substr(1));
}

std::vector<Word> DecodeAll(const CompactStringList& list) {
  std::vector<Word> words;
  std::string word;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    FUZZ_CHECK(!list[i].empty());
    ModelDecode(word, list[i]);
    words.push_back({word, static_cast<unsigned char>(list[i][0])});
  }
  return words;
}

void CheckSameList(const CompactStringList& a, const CompactStringList& b) {
  FUZZ_CHECK(a.Count() == b.Count());
  for (std::size_t i = 0; i < a.Count(); ++i) {
    FUZZ_CHECK_SAME(a[i], b[i]);
  }
}

// What every list that loading makes holds.
void CheckSoundList(const CompactStringList& list, const std::vector<Word>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    FUZZ_CHECK(IsSound(words[i].text));
    if (i > 0) {
      FUZZ_CHECK(words[i - 1].text < words[i].text);
    }
  }
  if (!words.empty()) {
    FUZZ_CHECK((static_cast<unsigned char>(list[0][0]) & 0x0F) == 0);
  }
}

LetterIndex ModelIndex(const std::vector<Word>& words) {
  LetterIndex index;
  for (int letter = 0; letter < 26; ++letter) {
    std::size_t i = 0;
    while (i < words.size() && static_cast<unsigned char>(words[i].text[0]) < 'a' + letter) {
      ++i;
    }
    index.start[letter] = static_cast<std::int32_t>(i);
  }
  index.start[26] = static_cast<std::int32_t>(words.size());
  for (const Word& w : words) {
    index.longest = std::max(index.longest, w.text.size());
  }
  return index;
}

// What the compressed reader must have kept of `data`.
void CheckCompressedRead(std::string_view data, const CompactStringList& entries,
                         const CompressedReadReport& report, const std::vector<Word>& words) {
  const std::vector<std::string_view> lines = tessellon::testing::CompressedFileLines(data);
  FUZZ_CHECK(report.skipped + entries.Count() == lines.size());
  FUZZ_CHECK(report.recoded <= entries.Count());

  // The sound words, each decoded over the word of the non-empty line before it.
  std::vector<Word> candidates;
  std::set<std::string_view> line_set;
  std::string chain;
  for (const std::string_view line : lines) {
    if (line.empty()) {
      continue;
    }
    line_set.insert(line);
    ModelDecode(chain, line);
    if (IsSound(chain)) {
      candidates.push_back({chain, static_cast<unsigned char>(line[0])});
    }
  }
  // As many words as the longest strictly ascending run has ...
  std::vector<std::string> tails;
  for (const Word& c : candidates) {
    const auto place = std::lower_bound(tails.begin(), tails.end(), c.text);
    if (place == tails.end()) {
      tails.push_back(c.text);
    } else {
      *place = c.text;
    }
  }
  FUZZ_CHECK(entries.Count() == tails.size());
  // ... and such a run, with the markers of its lines.
  std::size_t j = 0;
  for (const Word& w : words) {
    while (j < candidates.size() &&
           !(candidates[j].text == w.text && (candidates[j].flag & 0x70) == (w.flag & 0x70))) {
      ++j;
    }
    FUZZ_CHECK(j < candidates.size());
    ++j;
  }
  // Each entry is its line's bytes, or its word coded anew against the word before it.
  std::size_t new_entries = 0;
  std::string before;
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    const unsigned char flag = words[i].flag;
    if (line_set.count(entries[i]) == 0) {
      ++new_entries;
      FUZZ_CHECK_SAME(entries[i], EncodeEntry(before, words[i].text, (flag & 0x40) != 0,
                                              (flag & 0x20) != 0, (flag & 0x10) != 0));
    }
    before = words[i].text;
  }
  FUZZ_CHECK(new_entries <= report.recoded);
  if (!report.Damaged()) {
    for (std::size_t i = 0; i < entries.Count(); ++i) {
      FUZZ_CHECK_SAME(entries[i], lines[i]);
    }
  }
}

// The same by the loader's steps: line by line, lowered, NextTextWord from position 1.
std::set<std::string> LineTextWords(std::string_view text) {
  std::set<std::string> words;
  platform::TextLineReader reader(text);
  std::string line;
  std::string word;
  while (reader.ReadLine(line)) {
    line = platform::LowerAscii(line);
    std::int32_t pos = 1;
    while (pos > 0 && pos <= static_cast<std::int32_t>(line.size())) {
      NextTextWord(line, pos, word);
      if (!word.empty()) {
        words.insert(word);
      }
    }
  }
  return words;
}

// The list of `words` (ascending, distinct) as loading codes it, markers clear.
void CheckCodedWords(const CompactStringList& entries, const std::set<std::string>& words) {
  FUZZ_CHECK(entries.Count() == words.size());
  std::string before;
  std::size_t i = 0;
  for (const std::string& w : words) {
    FUZZ_CHECK_SAME(entries[i], EncodeEntry(before, w, false, false, false));
    before = w;
    ++i;
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Range {
  char first;
  std::uint8_t min_length;
  char last;
  std::uint8_t max_length;
};

// The indexes of the words a range gives.
std::vector<std::size_t> ExpectedRange(const std::vector<Word>& words, const Range& range) {
  std::vector<std::size_t> out;
  if (!IsAsciiLetter(range.first) || !IsAsciiLetter(range.last)) {
    return out;
  }
  const auto first = static_cast<unsigned char>(range.first | 0x20);
  const auto last = static_cast<unsigned char>(range.last | 0x20);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto letter = static_cast<unsigned char>(words[i].text[0]);
    const std::size_t length = words[i].text.size();
    if (letter >= first && letter <= last && length >= range.min_length &&
        length <= range.max_length) {
      out.push_back(i);
    }
  }
  return out;
}

void CheckMarks(const Word& w, bool a, bool b, bool c) {
  FUZZ_CHECK(a == ((w.flag & 0x40) != 0));
  FUZZ_CHECK(b == ((w.flag & 0x20) != 0));
  FUZZ_CHECK(c == ((w.flag & 0x10) != 0));
}

// One walk of the range cursor, by GetNextWord (with entry indexes) or NextRangeWord.
void CheckRangeWalk(TDic& dic, const std::vector<Word>& words, const Range& range,
                    bool with_index) {
  const std::vector<std::size_t> expected = ExpectedRange(words, range);
  dic.SetRange(range.first, range.min_length, range.last, range.max_length);
  std::string word = "unset";
  std::int32_t index = -7;
  bool a = false;
  bool b = false;
  bool c = false;
  std::size_t taken = 0;
  for (;;) {
    const bool more =
        with_index ? dic.GetNextWord(word, index, a, b, c) : dic.NextRangeWord(word, a, b, c);
    if (!more) {
      break;
    }
    FUZZ_CHECK(taken < expected.size());
    const Word& w = words[expected[taken]];
    FUZZ_CHECK_SAME(word, w.text);
    if (with_index) {
      FUZZ_CHECK(index == static_cast<std::int32_t>(expected[taken]));
    }
    CheckMarks(w, a, b, c);
    ++taken;
  }
  FUZZ_CHECK(taken == expected.size());
  // After the end: false again, with the word and the index left as they were.
  const std::string last_word = word;
  const std::int32_t last_index = index;
  FUZZ_CHECK(!dic.GetNextWord(word, index, a, b, c));
  FUZZ_CHECK(!dic.NextRangeWord(word, a, b, c));
  FUZZ_CHECK(word == last_word && index == last_index);
}

// VisitRange over one letter and length, against the model and against the cursor.
void CheckVisit(TDic& dic, const std::vector<Word>& words, char letter, std::uint8_t length) {
  const std::vector<std::size_t> expected = ExpectedRange(words, {letter, length, letter, length});
  std::size_t taken = 0;
  const bool visited =
      dic.VisitRange(letter, length, [&](std::string_view w, bool a, bool b, bool c) {
        FUZZ_CHECK(taken < expected.size());
        FUZZ_CHECK_SAME(w, words[expected[taken]].text);
        CheckMarks(words[expected[taken]], a, b, c);
        ++taken;
      });
  FUZZ_CHECK(visited);
  FUZZ_CHECK(taken == expected.size());
  FUZZ_CHECK(dic.CountRange(letter, length) == expected.size());
}

// VisitWords: every word of the model, in order, with its marks, whatever its length.
void CheckVisitWords(const TDic& dic, const std::vector<Word>& words) {
  std::size_t taken = 0;
  dic.VisitWords([&](std::string_view w, bool a, bool b, bool c) {
    FUZZ_CHECK(taken < words.size());
    FUZZ_CHECK_SAME(w, words[taken].text);
    CheckMarks(words[taken], a, b, c);
    ++taken;
  });
  FUZZ_CHECK(taken == words.size());
}

void CheckRanges(TDic& dic, const std::vector<Word>& words, std::string_view data) {
  std::vector<Range> ranges = {
      {'a', 1, 'z', 255}, {'A', 0, 'Z', 255}, {'z', 0, 'a', 255}, {'m', 3, 'm', 2},
      {'a', 2, 'c', 4},   {'x', 1, 'Z', 6},   {'1', 0, 'z', 255}, {'a', 0, '{', 255},
  };
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    ranges.push_back({letter, 0, letter, 255});
  }
  // A few ranges from the data's last bytes, whatever they are.
  for (std::size_t k = 0; k + 4 <= std::min<std::size_t>(data.size(), 16); k += 4) {
    const std::string_view tail = data.substr(data.size() - k - 4, 4);
    ranges.push_back(
        {tail[0], static_cast<std::uint8_t>(tail[1]), tail[2], static_cast<std::uint8_t>(tail[3])});
  }
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    CheckRangeWalk(dic, words, ranges[i], i % 2 == 0);
  }

  // A range that is not accepted ends a walk in progress.
  dic.SetRange('a', 0, 'z', 255);
  std::string word;
  std::int32_t index = 0;
  bool a = false;
  bool b = false;
  bool c = false;
  dic.GetNextWord(word, index, a, b, c);
  dic.SetRange('a', 0, '-', 255);
  FUZZ_CHECK(!dic.GetNextWord(word, index, a, b, c));

  // VisitRange for each letter with words, at each of its first few lengths and a length
  // without words; and a character that is no letter.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::set<std::size_t> lengths = {0, 255};
    for (const Word& w : words) {
      if (w.text[0] == letter && lengths.size() < 10) {
        lengths.insert(std::min<std::size_t>(w.text.size(), 255));
      }
    }
    if (lengths.size() == 2) {
      continue;
    }
    for (const std::size_t length : lengths) {
      CheckVisit(dic, words, letter, static_cast<std::uint8_t>(length));
    }
    CheckVisit(dic, words, static_cast<char>(letter - 'a' + 'A'),
               static_cast<std::uint8_t>(*std::next(lengths.begin())));
  }
  CheckVisit(dic, words, '#', 3);
  CheckVisitWords(dic, words);
}

// Both save forms of `dic`, and each read back.
// The plain export is loaded again only when the list came from a compressed file: for a list
// from plain text that would repeat the check of the text builder on the input.
void CheckSaves(TDic& dic, const std::vector<Word>& words, bool from_compressed_file,
                platform::ScriptedToolkit& toolkit) {
  const std::string folder = fuzz::ScratchFolder();
  const std::string text_name = folder + "out.txt";
  const std::string compressed_name = folder + "out.Dic";
  std::remove(text_name.c_str());
  std::remove(compressed_name.c_str());

  dic.Modified = true;
  dic.SaveDicFile(text_name);
  FUZZ_CHECK(!dic.Modified);
  std::string expected_text;
  std::set<std::string> plain_words;
  for (const Word& w : words) {
    expected_text += w.text + "\r\n";
    plain_words.insert(w.text);
  }
  FUZZ_CHECK_SAME(platform::ReadWholeFile(text_name), expected_text);

  dic.SaveDicFile(compressed_name);
  const std::string saved = platform::ReadWholeFile(compressed_name);
  FUZZ_CHECK_SAME(saved, CompressedFileBytes(dic.EntryList));
  // In memory: a saved list reads back byte for byte, without damage.
  CompactStringList reread;
  FUZZ_CHECK(IsCompressedForm(saved) == !dic.EntryList.Empty());
  const CompressedReadReport report = ReadCompressedEntries(saved, reread);
  FUZZ_CHECK(!report.Damaged());
  CheckSameList(reread, dic.EntryList);

  TDic from_compressed;
  from_compressed.LoadDicFile(compressed_name);
  CheckSameList(from_compressed.EntryList, dic.EntryList);
  if (from_compressed_file) {
    TDic from_text;
    from_text.LoadDicFile(text_name);
    CheckCodedWords(from_text.EntryList, plain_words);
  }
  FUZZ_CHECK(toolkit.messages.empty());
  FUZZ_CHECK(toolkit.unexpected.empty());

  // A declined overwrite writes nothing and keeps Modified; a Cancel at the save question of
  // a load leaves the dictionary as it was.
  dic.Modified = true;
  toolkit.log.clear();
  toolkit.AnswerConfirm(platform::ModalResult::kNo);
  dic.SaveDicFile(compressed_name);
  FUZZ_CHECK(dic.Modified);
  FUZZ_CHECK_SAME(platform::ReadWholeFile(compressed_name), saved);
  const std::string loaded_from = dic.DicFileName;
  toolkit.AnswerConfirm(platform::ModalResult::kCancel);
  dic.LoadDicFile(text_name);
  CheckSameList(dic.EntryList, reread);
  FUZZ_CHECK(dic.Modified && dic.Loaded && dic.DicFileName == loaded_from);
  FUZZ_CHECK(toolkit.ScriptUsedUp() && toolkit.unexpected.empty());
  FUZZ_CHECK(toolkit.log ==
             std::vector<std::string>({"confirm: Overwrite " + compressed_name + "? [Yes/No]",
                                       "confirm: Save " + loaded_from + "? [Yes/No/Cancel]"}));
}

struct Setup {
  Setup() { platform::SetProgramFolderForTesting(fuzz::ScratchFolder()); }
};

}  // namespace
}  // namespace tessellon::dictionary

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::dictionary;
  using tessellon::platform::CompactStringList;
  static const Setup setup;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // In memory, by the form test.
  const bool compressed = IsCompressedForm(bytes);
  CompactStringList entries;
  CompressedReadReport report;
  if (compressed) {
    report = ReadCompressedEntries(bytes, entries);
    // In chunks of a few bytes (the sound-file pass joins them), and by the general reader.
    CompressedReadOptions chunked;
    chunked.parallel_bytes = 0;
    chunked.chunk_bytes = 1 + size % 13;
    chunked.worker_threads = size % 64 == 0;  // now and then: the pool wakes and spins
    CompactStringList in_chunks;
    const CompressedReadReport chunked_report = ReadCompressedEntries(bytes, in_chunks, chunked);
    CheckSameList(in_chunks, entries);
    FUZZ_CHECK(chunked_report.letter_index.has_value() == report.letter_index.has_value());
    CompressedReadOptions general;
    general.sound_pass = false;
    CompactStringList by_general;
    const CompressedReadReport general_report = ReadCompressedEntries(bytes, by_general, general);
    CheckSameList(by_general, entries);
    FUZZ_CHECK(!general_report.letter_index.has_value());
    FUZZ_CHECK(general_report.skipped == report.skipped);
    FUZZ_CHECK(general_report.recoded == report.recoded);
    FUZZ_CHECK(chunked_report.skipped == report.skipped);
    FUZZ_CHECK(chunked_report.recoded == report.recoded);
  }

  // Through the loader, from a file, with a toolkit that records what it is asked to show. A
  // plain text goes through the builder here only (it is the slow part).
  tessellon::platform::ScriptedToolkit toolkit;
  tessellon::platform::ScopedToolkit scoped(toolkit);
  const std::string name = tessellon::fuzz::ScratchFolder() + "in.Dic";
  tessellon::fuzz::WriteFile(name, bytes);
  TDic dic;
  FUZZ_CHECK(!dic.VisitRange('a', 1, [](std::string_view, bool, bool, bool) {}));
  dic.LoadDicFile(name);
  if (compressed) {
    CheckSameList(dic.EntryList, entries);
  } else {
    entries = dic.EntryList;
  }
  const std::vector<Word> words = DecodeAll(entries);
  CheckSoundList(entries, words);
  const LetterIndex model_index = ModelIndex(words);
  if (compressed) {
    CheckCompressedRead(bytes, entries, report, words);
    if (report.letter_index) {
      FUZZ_CHECK(!report.Damaged());
      FUZZ_CHECK(report.letter_index->start == model_index.start);
      FUZZ_CHECK(report.letter_index->longest == model_index.longest);
    }
  } else {
    const std::set<std::string> scanned = tessellon::testing::PlainTextWords(bytes);
    FUZZ_CHECK(LineTextWords(bytes) == scanned);
    CheckCodedWords(entries, scanned);
  }

  FUZZ_CHECK(dic.Loaded && !dic.Modified && !dic.IndexStale);
  FUZZ_CHECK(dic.DicFileName == name);
  FUZZ_CHECK(dic.LetterStart == model_index.start);
  FUZZ_CHECK(dic.MaxWordLength == static_cast<std::int32_t>(model_index.longest));
  FUZZ_CHECK(!toolkit.busy);
  if (report.Damaged()) {
    FUZZ_CHECK(toolkit.messages == std::vector<std::string>{DamageMessage(name, report)});
  } else if (!compressed && !bytes.empty() &&
             bytes.find_first_not_of('\0') == std::string_view::npos) {
    FUZZ_CHECK(toolkit.messages == std::vector<std::string>{ZeroBytesMessage(name, bytes.size())});
  } else {
    FUZZ_CHECK(toolkit.messages.empty());
  }
  toolkit.messages.clear();
  // The index pass over the loaded list gives the index that loading set.
  dic.BuildLetterIndex();
  FUZZ_CHECK(dic.LetterStart == model_index.start);

  CheckRanges(dic, words, bytes);
  CheckSaves(dic, words, compressed, toolkit);
  return 0;
}
