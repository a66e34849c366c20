#include "dictionary/dic_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary/entry_coding.h"
#include "platform/text_lines.h"

namespace tessellon::dictionary {
namespace {

bool AllWordLetters(std::string_view s) { return std::all_of(s.begin(), s.end(), IsWordLetter); }

// The word a line stands for, decoded over the word of the line before it; a blank line
// stands for nothing. Returns false for a blank line.
bool DecodeLine(std::string_view line, std::string& chain) {
  if (line.empty()) {
    return false;
  }
  DecodeEntryInPlace(line, chain);
  return true;
}

bool IsSoundWord(std::string_view word) { return !word.empty() && AllWordLetters(word); }

// Adds the entry of a kept line: its own bytes when they decode to `word` against `kept`
// (the word kept before it), else the word coded anew with the line's markers. A first entry
// must have count 0 so that it decodes on its own, as the letter index expects.
void AddKept(std::string_view line, const std::string& word, const std::string& kept,
             std::string& scratch, platform::CompactStringList& entries,
             CompressedReadReport& report) {
  const auto flag = static_cast<unsigned char>(line[0]);
  scratch.assign(kept);
  DecodeEntryInPlace(line, scratch);
  if (scratch == word && !(kept.empty() && (flag & kCountMask) != 0)) {
    entries.Add(line);
    return;
  }
  entries.Add(EncodeEntry(kept, word, (flag & kMarkABit) != 0, (flag & kMarkBBit) != 0,
                          (flag & kMarkCBit) != 0));
  ++report.recoded;
}

// The common case, one pass: keeps each line whose word is sound and after the word kept
// before it. Returns false at the first sound word that is not after it: the order can then
// only be judged over the whole file (see ReadOutOfOrder).
bool ReadInOrder(std::string_view data, platform::CompactStringList& entries,
                 CompressedReadReport& report) {
  std::string kept;   // the word of the last kept entry
  std::string chain;  // the word of the last non-blank line, when in_sync is false
  std::string scratch;
  bool in_sync = true;  // chain == kept
  bool in_order = true;
  platform::SplitCompressedLines(data, [&](std::string_view line) {
    if (!in_order) {
      return;
    }
    if (line.empty()) {
      ++report.skipped;
      return;
    }
    if (in_sync) {
      // Fast path: the word is kept[0, shared) + suffix, after kept when suffix comes after
      // the rest of kept (or extends all of it).
      const unsigned count = static_cast<unsigned char>(line[0]) & kCountMask;
      const std::string_view suffix = line.substr(1);
      const std::size_t shared = std::min<std::size_t>(count, kept.size());
      if (!suffix.empty() && AllWordLetters(suffix) &&
          (shared == kept.size() || suffix > std::string_view(kept).substr(shared)) &&
          !(kept.empty() && count != 0)) {
        kept.resize(shared);
        kept.append(suffix);
        entries.Add(line);
        return;
      }
      chain = kept;
    }
    DecodeLine(line, chain);
    if (!IsSoundWord(chain)) {
      ++report.skipped;
      in_sync = chain == kept;
      return;
    }
    if (chain <= kept) {
      in_order = false;
      return;
    }
    AddKept(line, chain, kept, scratch, entries, report);
    kept = chain;
    in_sync = true;
  });
  return in_order;
}

// A file with words out of order: keeps the longest run of sound lines whose words ascend
// (patience sorting, O(n log n)), so one entry that is far out of place costs only itself,
// not every entry after it. Where two choices keep as many, the earlier line wins, as it
// would when the file is read from the top.
void ReadOutOfOrder(std::string_view data, platform::CompactStringList& entries,
                    CompressedReadReport& report) {
  struct Candidate {
    std::string_view line;
    std::string word;
  };
  std::vector<Candidate> candidates;
  std::string chain;
  platform::SplitCompressedLines(data, [&](std::string_view line) {
    if (!DecodeLine(line, chain) || !IsSoundWord(chain)) {
      ++report.skipped;
      return;
    }
    candidates.push_back({line, chain});
  });

  // Walked from the end: tails[k] is the run of length k+1 with the largest first word seen
  // so far (its word falls as k grows), next[] links each run to the rest of it.
  std::vector<std::size_t> tails;
  std::vector<std::size_t> next(candidates.size(), SIZE_MAX);
  for (std::size_t i = candidates.size(); i-- > 0;) {
    const std::string& word = candidates[i].word;
    const auto place = std::partition_point(
        tails.begin(), tails.end(), [&](std::size_t t) { return candidates[t].word > word; });
    if (place != tails.begin()) {
      next[i] = *(place - 1);
    }
    if (place == tails.end()) {
      tails.push_back(i);
    } else {
      *place = i;  // an equal or larger first word, and earlier in the file
    }
  }
  std::vector<std::size_t> kept_lines;
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = next[i]) {
    kept_lines.push_back(i);
  }
  report.skipped += candidates.size() - kept_lines.size();

  std::string kept;
  std::string scratch;
  for (const std::size_t i : kept_lines) {
    AddKept(candidates[i].line, candidates[i].word, kept, scratch, entries, report);
    kept = candidates[i].word;
  }
}

// Byte classes of the plain-text scan.
enum : unsigned char { kSeparator, kLetter, kDropped, kEndOfText };

constexpr std::array<unsigned char, 256> MakeTextClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) {
    classes[c] = kLetter;
    classes[c - 'a' + 'A'] = kLetter;
  }
  classes['\r'] = kDropped;
  classes[26] = kEndOfText;
  return classes;
}
constexpr std::array<unsigned char, 256> kTextClasses = MakeTextClasses();

// A word of the text: its place in the buffer of letters.
struct WordRef {
  std::uint32_t offset;
  std::uint32_t length;
};

}  // namespace

bool IsCompressedForm(std::string_view data) {
  // Blank lines are made of CR and LF only; the first other byte begins the first line that
  // is not empty. A byte 26 there ends the text: no line at all, plain text.
  const std::size_t first = data.find_first_not_of("\r\n");
  return first != std::string_view::npos && (static_cast<unsigned char>(data[first]) & 0x80);
}

CompressedReadReport ReadCompressedEntries(std::string_view data,
                                           platform::CompactStringList& entries) {
  CompressedReadReport report;
  if (!ReadInOrder(data, entries, report)) {
    entries.Clear();
    report = CompressedReadReport();
    ReadOutOfOrder(data, entries, report);
  }
  return report;
}

void BuildEntriesFromText(std::string& text, platform::CompactStringList& entries) {
  // One pass lowers the letters and packs the words end to end at the front of the buffer
  // (the writer never overtakes the reader). A dropped CR joins the letters on either side
  // of it, as it is dropped from its line; every other byte ends a word.
  std::vector<WordRef> words;
  words.reserve(text.size() / 8 + 16);
  char* const buffer = text.data();
  const std::size_t size = text.size();
  std::size_t write = 0;
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t read = 0; read < size; ++read) {
    const char c = buffer[read];
    const unsigned char kind = kTextClasses[static_cast<unsigned char>(c)];
    if (kind == kLetter) {
      if (!in_word) {
        start = write;
        in_word = true;
      }
      buffer[write++] = static_cast<char>(c | 0x20);
    } else if (kind == kSeparator) {
      if (in_word) {
        words.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(write - start)});
        in_word = false;
      }
    } else if (kind == kEndOfText) {
      break;
    }
  }
  if (in_word) {
    words.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(write - start)});
  }

  const auto view = [buffer](const WordRef& w) {
    return std::string_view(buffer + w.offset, w.length);
  };
  std::sort(words.begin(), words.end(),
            [&view](const WordRef& a, const WordRef& b) { return view(a) < view(b); });
  words.erase(
      std::unique(words.begin(), words.end(),
                  [&view](const WordRef& a, const WordRef& b) { return view(a) == view(b); }),
      words.end());

  // Size the list exactly, then code each word against the one before it.
  std::size_t bytes = 0;
  std::string_view prev;
  for (const WordRef& w : words) {
    const std::string_view word = view(w);
    bytes += 1 + word.size() - SharedPrefixCount(prev, word);
    prev = word;
  }
  entries.Reserve(words.size(), bytes);
  std::string entry;
  prev = std::string_view();
  for (const WordRef& w : words) {
    const std::string_view word = view(w);
    const std::size_t count = SharedPrefixCount(prev, word);
    entry.assign(1, EntryFlag(count, false, false, false));
    entry.append(word.substr(count));
    entries.Add(entry);
    prev = word;
  }
}

std::string CompressedFileBytes(const platform::CompactStringList& entries) {
  std::string data;
  data.reserve(entries.DataBytes() + 2 * entries.Count());
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    data.append(entries[i]);
    data.append("\r\n");
  }
  return data;
}

std::string DamageMessage(const std::string& name, const CompressedReadReport& report) {
  const auto count = [](std::size_t n, const char* what) {
    return std::to_string(n) + (n == 1 ? " entry was " : " entries were ") + what;
  };
  std::string text = "Dictionary file " + name + " is damaged: ";
  if (report.skipped != 0) {
    text += count(report.skipped, "skipped");
  }
  if (report.recoded != 0) {
    text += (report.skipped != 0 ? " and " : "") + count(report.recoded, "repaired");
  }
  return text;
}

}  // namespace tessellon::dictionary
