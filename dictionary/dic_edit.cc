#include "dictionary/dic_edit.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dic_file.h"
#include "dictionary/entry_coding.h"
#include "dictionary/entry_list_builder.h"
#include "platform/ascii.h"
#include "platform/file_replace.h"
#include "platform/io_error.h"
#include "platform/text_lines.h"

namespace tessellon::dictionary {
namespace {

constexpr unsigned char kMarkBits = kMarkABit | kMarkBBit | kMarkCBit;

bool IsWord(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsWordLetter);
}

// Calls visit(word, marks) for every word of `dic` in list order, whatever its length, with
// its marker bits.
template <typename Visit>
void ForEachWord(const TDic& dic, Visit&& visit) {
  dic.VisitWords([&](std::string_view word, bool mark_a, bool mark_b, bool mark_c) {
    visit(word, static_cast<unsigned char>((mark_a ? kMarkABit : 0) | (mark_b ? kMarkBBit : 0) |
                                           (mark_c ? kMarkCBit : 0)));
  });
}

// Adds a word of the old list to the new one; the old list is sound, so the builder takes it.
void Keep(EntryListBuilder& builder, std::string_view word, unsigned char marks) {
  if (!builder.Add(word, marks)) {
    throw std::logic_error("the dictionary's entries are not a sound ascending list");
  }
}

}  // namespace

std::optional<std::string> DictionaryWord(std::string_view text) {
  std::string word = platform::LowerAscii(text);
  if (!IsWord(word)) {
    return std::nullopt;
  }
  return word;
}

unsigned char MarkBitOf(std::string_view letter) {
  if (letter.size() != 1) {
    return 0;
  }
  switch (platform::LowerAscii(letter[0])) {
    case 'a':
      return kMarkABit;
    case 'b':
      return kMarkBBit;
    case 'c':
      return kMarkCBit;
    default:
      return 0;
  }
}

EditReport EditWords(TDic& dic, EditKind kind, unsigned char mark, std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  mark &= kMarkBits;

  EditReport report;
  EntryListBuilder builder;
  std::size_t next = 0;  // the first named word not yet met
  // A named word that the dictionary does not hold: added, or reported missing.
  const auto absent = [&](const std::string& word) {
    if (kind == EditKind::kAdd) {
      Keep(builder, word, 0);
      report.changed.push_back(word);
    } else {
      report.missing.push_back(word);
    }
  };
  ForEachWord(dic, [&](std::string_view word, unsigned char marks) {
    while (next < words.size() && words[next] < word) {
      absent(words[next++]);
    }
    if (next == words.size() || words[next] != word) {
      Keep(builder, word, marks);
      return;
    }
    const std::string& named = words[next++];
    switch (kind) {
      case EditKind::kAdd:
        report.unchanged.push_back(named);
        break;
      case EditKind::kRemove:
        report.changed.push_back(named);
        return;
      case EditKind::kMark:
        ((marks & mark) == mark ? report.unchanged : report.changed).push_back(named);
        marks |= mark;
        break;
      case EditKind::kUnmark:
        ((marks & mark) == 0 ? report.unchanged : report.changed).push_back(named);
        marks &= static_cast<unsigned char>(~mark);
        break;
    }
    Keep(builder, word, marks);
  });
  while (next < words.size()) {
    absent(words[next++]);
  }
  if (!report.changed.empty()) {
    builder.FinishInto(dic);
    dic.Modified = true;
  }
  return report;
}

std::size_t MarkWordsNotOnLinesOfTheirOwn(std::string_view text, unsigned char mark, TDic& dic) {
  mark &= kMarkBits;
  // The lines that are a word on their own, sorted, so that one walk beside the dictionary's
  // words (in the same order) tells each word's fate.
  std::vector<std::string> own_lines;
  platform::TextLineReader reader(text);
  std::string line;
  while (reader.ReadLine(line)) {
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) {
      continue;
    }
    const std::string_view word =
        std::string_view(line).substr(begin, line.find_last_not_of(" \t") + 1 - begin);
    if (IsWord(word)) {
      own_lines.emplace_back(word);
    }
  }
  std::sort(own_lines.begin(), own_lines.end());
  EntryListBuilder builder;
  std::size_t marked = 0;
  std::size_t next = 0;
  ForEachWord(dic, [&](std::string_view word, unsigned char marks) {
    while (next < own_lines.size() && own_lines[next] < word) {
      ++next;
    }
    if (next == own_lines.size() || own_lines[next] != word) {
      marks |= mark;
      ++marked;
    }
    Keep(builder, word, marks);
  });
  builder.FinishInto(dic);
  return marked;
}

std::string PlainWordListBytes(const TDic& dic) {
  std::string data;
  data.reserve(dic.EntryList.DataBytes() * 3);
  ForEachWord(dic, [&](std::string_view word, unsigned char) {
    data.append(word);
    data.append("\r\n");
  });
  return data;
}

void WriteDicFileInForm(TDic& dic, const std::string& name, bool plain_word_list) {
  platform::WriteFileReplacing(
      name, plain_word_list ? PlainWordListBytes(dic) : CompressedFileBytes(dic.EntryList));
  dic.Modified = false;
}

std::optional<std::string> FirstLineNotAWord(std::string_view text) {
  platform::TextLineReader reader(text);
  std::string line;
  for (std::size_t number = 1; reader.ReadLine(line); ++number) {
    if (!line.empty() && !IsWord(line)) {
      return "line " + std::to_string(number) + " (\"" + line + "\")";
    }
  }
  if (text.find('\x1a') != std::string_view::npos) {
    return std::string("a Ctrl-Z (byte 26), after which nothing is read");
  }
  return std::nullopt;
}

}  // namespace tessellon::dictionary
