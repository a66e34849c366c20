/*
 * Edits a dictionary by walking its words in order beside a sorted list of named words and passing
 * what stays to an EntryListBuilder, which replaces the old list only at the end. EditWordSplitter
 * prepares the named words from arguments or a byte stream. EditDicFile wraps the edit for a file:
 * lock, check the form, load, edit, write back in the same form. Checks that can refuse the file
 * come before the write, so a refusal leaves it as it was.
 */
#include "dictionary/dic_edit.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_load.h"
#include "dictionary/entry_coding.h"
#include "dictionary/entry_list_builder.h"
#include "platform/ascii.h"
#include "platform/file_lock.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/shown_text.h"
#include "platform/text_lines.h"

namespace tessellon::dictionary {
namespace {

// Limits a caller's mark to the marker bits, so no other bit can reach an entry through it.
constexpr unsigned char kMarkBits = kMarkABit | kMarkBBit | kMarkCBit;

bool IsWord(std::string_view text) {
  // The test for empty is needed because all_of is true of an empty range.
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
  // A refusal throws before FinishInto is reached, so the dictionary still holds its old list.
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

void EditWordSplitter::Add(std::string_view text) {
  // Nothing is split here: "two words" is refused as one text, because a blank is no word letter.
  current_.assign(text);
  EndWord();
}

bool EditWordSplitter::Feed(std::string_view bytes) {
  // An unfinished word stays in current_ between calls, so "ap" followed by "ple " gives "apple".
  for (const char c : bytes) {
    if (too_long_) {
      return false;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      if (!current_.empty()) {
        EndWord();
      }
    } else if (current_.size() == kMaxWordBytes) {
      // A word of exactly 65536 bytes still passes; the next byte that is no separator sets the
      // flag. The partial word is dropped so that it is neither kept nor counted as refused.
      too_long_ = true;
      current_.clear();
    } else {
      current_.push_back(c);
    }
  }
  return !too_long_;
}

void EditWordSplitter::Finish() {
  // The last word may have no separator after it, so it is ended here.
  if (!current_.empty() && !too_long_) {
    EndWord();
  }
  Compact();
}

void EditWordSplitter::EndWord() {
  if (std::optional<std::string> word = DictionaryWord(current_)) {
    words_.push_back(std::move(*word));
    if (words_.size() >= compact_at_) {
      Compact();
    }
  } else {
    // The count goes on after refused_ is full, so a caller can tell how many refused words are
    // not named.
    ++refused_count_;
    if (refused_.size() < named_at_most_) {
      refused_.push_back(current_);
    }
  }
  current_.clear();
}

// The sort must come first, since unique drops only neighbouring repeats. With 3000 distinct words
// left the next pass comes at 6000 words; with 1000 left it comes at the floor of 4096.
void EditWordSplitter::Compact() {
  std::sort(words_.begin(), words_.end());
  words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  // Compacted again when the words have doubled: each word is sorted O(log n) times.
  compact_at_ = std::max<std::size_t>(2 * words_.size(), 4096);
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

// Works as a merge of two ascending lists. Adding "bee" and "cat" to "ant", "cat" keeps "ant",
// puts "bee" in before "cat", and reports "bee" as changed and "cat" as unchanged.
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
    // Named words that sort before the current word cannot turn up later in the list, so they are
    // settled now. An added word must also reach the builder before the current one to keep the
    // order ascending.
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
        // Returning without Keep is what removes the word: it never enters the new list.
        return;
      case EditKind::kMark:
        ((marks & mark) == mark ? report.unchanged : report.changed).push_back(named);
        // Set only after the report has compared the old bits; otherwise each word would seem to
        // be marked already.
        marks |= mark;
        break;
      case EditKind::kUnmark:
        ((marks & mark) == 0 ? report.unchanged : report.changed).push_back(named);
        marks &= static_cast<unsigned char>(~mark);
        break;
    }
    Keep(builder, word, marks);
  });
  // Names left over sort after the last word of the dictionary; for an empty dictionary that is
  // all of them.
  while (next < words.size()) {
    absent(words[next++]);
  }
  // When nothing changed the builder is simply dropped, and the dictionary keeps its list and its
  // Modified flag.
  if (!report.changed.empty()) {
    builder.FinishInto(dic);
    dic.Modified = true;
  }
  return report;
}

namespace {

const char* VerbOf(EditKind kind) {
  switch (kind) {
    case EditKind::kAdd:
      return "add";
    case EditKind::kRemove:
      return "remove";
    case EditKind::kMark:
      return "mark";
    case EditKind::kUnmark:
      return "unmark";
  }
  return "";
}

// True when `file` is the dictionary the window loads.
bool IsTheWindowsDictionary(const TDic& dic, const std::string& file) {
  std::error_code error;
  // Compares the files themselves, so two different paths to one file match. An error, such as a
  // missing file, gives false instead of an exception.
  return !dic.LargeDicName.empty() && std::filesystem::equivalent(file, dic.LargeDicName, error);
}

}  // namespace

FileEditResult EditDicFile(const std::string& name, const FileEdit& edit) {
  // Taken before the file is read and held until the function returns, so no other edit that takes
  // the lock can come between the read and the write.
  const platform::FileLock lock(name, edit.lock_wait);
  if (const std::string problem = DicFileProblem(name); !problem.empty()) {
    throw DicFileRefused(problem);
  }
  FileEditResult result;
  result.unlocked = lock.unsupported();
  std::string data = platform::ReadWholeFile(name);
  // A file without a line of its own (empty, or blank lines only) has no form yet: it takes
  // the one that a save gives its name, so that an empty *.Dic file starts a compressed
  // dictionary.
  const bool blank = data.find_first_not_of("\r\n") == std::string::npos;
  result.plain_word_list = blank ? IsPlainWordListName(name) : !IsCompressedForm(data);
  if (result.plain_word_list) {
    if (edit.kind == EditKind::kMark || edit.kind == EditKind::kUnmark) {
      throw DicFileRefused(name + " is a plain word list, which holds no markers: convert it " +
                           "to the compressed form first (tessellon-dict convert " + name +
                           " NEW.Dic) and " + VerbOf(edit.kind) + " the words there");
    }
    // Checked on the raw bytes, because the loaded list no longer shows what loading left out. It
    // must also come before data is moved into the loader.
    if (const std::optional<std::string> other = FirstLineNotAWord(data)) {
      throw DicFileRefused(name +
                           " is plain text but not a plain word list (one word in the letters a " +
                           "to z on each line), so rewriting it would lose " + *other +
                           ". Convert it first: tessellon-dict convert " + name +
                           " NEW.Dic (or NEW.txt for a plain word list)");
    }
  }
  TDic dic;  // with the Dic.ini lookup: LargeDicName is the window's dictionary
  const CompressedReadReport read = FillFromFileBytes(dic, std::move(data), name);
  // Writing back a list with skipped entries would make their loss permanent, so even a dry run
  // stops here.
  if (read.Damaged()) {
    throw platform::IoError(DamageMessage(name, read) +
                            "; nothing written. tessellon-dict convert " + name +
                            " NEW.Dic writes what loads of it to a new file");
  }
  result.report = EditWords(dic, edit.kind, edit.mark, edit.words);
  if (!edit.dry_run && !result.report.changed.empty()) {
    // Asked before the write, which gives the file a new inode (a hard link to the window's
    // file is then no longer one).
    result.window_dictionary = IsTheWindowsDictionary(dic, name);
    WriteDicFileInForm(dic, name, result.plain_word_list);
    result.written = true;
  }
  return result;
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
    // For "  cat " begin is 2 and the last letter is at 4, so the length is 4 + 1 - 2 = 3.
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
    // Also steps over repeats: a second "cat" in own_lines is passed when the next dictionary word
    // comes.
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
  // An estimate to save regrowth, not a limit: words written in full take more room than
  // prefix-compressed entries.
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
    // The line is not trimmed or lowered here, so "cat " and "Cat" are both reported, while empty
    // lines pass.
    if (!line.empty() && !IsWord(line)) {
      return "line " + std::to_string(number) + " (\"" + platform::ShownText(line) + "\")";
    }
  }
  // Looked for in the whole text, since the line reader stops at this byte and the loop cannot
  // meet it. An offending line before it is reported first.
  if (text.find('\x1a') != std::string_view::npos) {
    return std::string("a Ctrl-Z (byte 26), after which nothing is read");
  }
  return std::nullopt;
}

}  // namespace tessellon::dictionary
