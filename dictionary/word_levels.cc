/*
 * Gathers word levels from a folder of lists or from a table into one hash map, then uses that map
 * to cut a dictionary down to a level or to write a table out again. Both kinds of source end in
 * Add, which lowers and filters the words and keeps the smallest level, so the order of reading
 * does not change a word's level. LevelsTable writes the first line that ParseMadeFor reads back,
 * both from the same two constants, and LevelsFitDictionary compares its digest with a
 * dictionary's.
 */
#include "dictionary/word_levels.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "dictionary/dic.h"
#include "dictionary/entry_coding.h"
#include "dictionary/entry_list_builder.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/io_error.h"
#include "platform/shown_text.h"

namespace tessellon::dictionary {
namespace {

// Calls line(text) for each line of `text`, without its line break (LF, CR LF or CR).
template <typename Line>
void ForEachLine(std::string_view text, Line&& line) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    line(text.substr(at, end - at));
    at = end;
    // Taking one CR and then one LF makes CR LF a single break. "a\r\n\r\nb" gives "a", "" and
    // "b": empty lines are passed on, which keeps AddTable's line numbers right, but a break at
    // the very end starts no further line.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
}

std::string LevelRange() {
  return "a whole number from " + std::to_string(kMinWordLevel) + " to " +
         std::to_string(kMaxWordLevel);
}

// The first line of a table made for a dictionary: kMadeFor, the number of its words,
// kMadeForDigest, their SHA-256.
constexpr std::string_view kMadeFor = "# levels of ";
constexpr std::string_view kMadeForDigest = " words, SHA-256 ";

// The dictionary that `line` names in kMadeFor's form, or none.
std::optional<WordsDigest> ParseMadeFor(std::string_view line) {
  if (!line.starts_with(kMadeFor)) return std::nullopt;
  line.remove_prefix(kMadeFor.size());
  WordsDigest digest;
  std::size_t digits = 0;
  // At most 20 digits are taken; a 21st stays in `line`, so the test for kMadeForDigest fails and
  // the line names no dictionary.
  for (; digits < line.size() && digits < 20 && line[digits] >= '0' && line[digits] <= '9';
       ++digits) {
    digest.words = digest.words * 10 + static_cast<std::uint64_t>(line[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  line.remove_prefix(digits);
  if (!line.starts_with(kMadeForDigest)) return std::nullopt;
  line.remove_prefix(kMadeForDigest.size());
  if (line.size() != 64 || line.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  digest.sha256 = std::string(line);
  return digest;
}

}  // namespace

int ParseWordLevel(std::string_view text) {
  // Three characters are enough for 100 and keep the sum small. "007" gives 7; "101", "+5" and "5
  // " give -1.
  if (text.empty() || text.size() > 3) return -1;
  int level = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    level = level * 10 + (c - '0');
  }
  return level >= kMinWordLevel && level <= kMaxWordLevel ? level : -1;
}

void WordLevels::Add(std::string_view line, int level) {
  // DictionaryWord's rule, without its copies: most lines are new words.
  if (line.empty()) return;
  std::string word(line);
  for (char& c : word) {
    c = platform::LowerAscii(c);
    if (!platform::IsAsciiLower(c)) return;
  }
  // try_emplace leaves a word that is already there alone, and the next line then only ever lowers
  // its level: 35, then 10, then 50 ends as 10.
  const auto [at, added] = levels_.try_emplace(std::move(word), static_cast<unsigned char>(level));
  if (!added && at->second > level) at->second = static_cast<unsigned char>(level);
}

void WordLevels::AddList(std::string_view text, int level) {
  ForEachLine(text, [&](std::string_view line) { Add(line, level); });
}

void WordLevels::AddTable(std::string_view text, const std::string& name) {
  std::size_t number = 0;
  ForEachLine(text, [&](std::string_view line) {
    // Empty lines are counted before they are passed over, so that the number in a message is the
    // line's place in the file.
    ++number;
    if (line.empty()) return;
    if (number == 1) {
      // A first line that misses the exact form is read as a word line instead, and throws below
      // when it has no tab.
      if (std::optional<WordsDigest> made_for = ParseMadeFor(line)) {
        made_for_ = std::move(made_for);
        return;
      }
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      throw BadLevels(name + " line " + std::to_string(number) + ": no tab between word and level");
    }
    const std::string_view level_text = line.substr(tab + 1);
    const int level = ParseWordLevel(level_text);
    // The level is checked before Add looks at the word, so a bad level throws even on a line
    // whose word would be passed over.
    if (level < 0) {
      throw BadLevels(name + " line " + std::to_string(number) + ": the level \"" +
                      platform::ShownText(level_text) + "\" is not " + LevelRange());
    }
    Add(line.substr(0, tab), level);
  });
}

WordLevels WordLevels::Load(const std::string& source) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (source.empty() || !fs::exists(status)) {
    throw BadLevels("levels " + source + " not found (a folder of NAME.LEVEL lists or a " +
                    "WORD<TAB>LEVEL file)");
  }
  WordLevels levels;
  if (!fs::is_directory(status)) {
    levels.AddTable(platform::ReadWholeFile(source), source);
    return levels;
  }
  std::vector<std::pair<std::string, int>> lists;
  // Trouble in opening or stepping through the folder lands in `error` and ends the loop. It is
  // looked at before the test for no lists, so an unreadable folder is not reported as an empty
  // one.
  for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || it->is_directory(error)) continue;
    // The last dot counts: "words.en.35" has level 35. A name such as "README", without a dot,
    // makes the whole folder unusable.
    const std::size_t dot = name.rfind('.');
    const int level = dot == std::string::npos ? -1 : ParseWordLevel(name.substr(dot + 1));
    if (level < 0) {
      std::string message = "levels folder " + source;
      message += ": " + name;
      message += " is not named NAME.LEVEL with LEVEL " + LevelRange();
      throw BadLevels(message);
    }
    lists.emplace_back(it->path().string(), level);
  }
  if (error)
    throw platform::IoError("cannot read the levels folder " + source + ": " + error.message());
  if (lists.empty()) throw BadLevels("levels folder " + source + " holds no NAME.LEVEL lists");
  // A folder is listed in no fixed order; sorted, the files are read in the same order each time,
  // and so the first unreadable one is the same too.
  std::sort(lists.begin(), lists.end());
  levels.levels_.reserve(1 << 20);
  for (const auto& [file, level] : lists) levels.AddList(platform::ReadWholeFile(file), level);
  return levels;
}

// Looks the word up as it stands, without lowering it, so a word with a capital counts as
// unlisted.
int WordLevels::LevelOf(std::string_view word) const {
  const auto at = levels_.find(std::string(word));
  return at == levels_.end() ? kUnlistedLevel : at->second;
}

std::vector<int> WordLevels::Levels() const {
  std::vector<bool> seen(kMaxWordLevel + 1, false);
  for (const auto& [word, level] : levels_) seen[level] = true;
  // Set even when no list names a word at this level: words at 10 and 35 give 10, 35, 100, and an
  // empty map gives 100 alone.
  seen[kUnlistedLevel] = true;
  std::vector<int> out;
  for (int level = kMinWordLevel; level <= kMaxWordLevel; ++level) {
    if (seen[level]) out.push_back(level);
  }
  return out;
}

std::size_t KeepWordsUpToLevel(const TDic& source, const WordLevels& levels, int max_level,
                               TDic& target) {
  // LevelOf gives at most kUnlistedLevel for levels read by Load, so nothing could be dropped and
  // the entries are copied without being decoded.
  if (max_level >= kUnlistedLevel) {  // every word is kept
    if (&target != &source) {
      target.EntryList = source.EntryList;
      target.CopyLetterIndexFrom(source);
    }
    return source.EntryList.Count();
  }
  // The words are copied out before the builder writes to `target`, which may be the very
  // dictionary being visited. A negative max_level keeps none.
  std::vector<std::pair<std::string, unsigned char>> kept;
  source.VisitWords([&](std::string_view word, bool mark_a, bool mark_b, bool mark_c) {
    if (levels.LevelOf(word) > max_level) return;
    kept.emplace_back(word, MarkBits(mark_a, mark_b, mark_c));
  });
  // A list made elsewhere may be out of order; the builder takes words in order only.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // After the stable sort, two copies of a word still stand in the source's order, each with its
  // own marks, and both are added.
  EntryListBuilder builder(EntryListBuilder::Repeats::kKept);
  for (const auto& [word, marks] : kept) builder.Add(word, marks);
  builder.FinishInto(target);
  return kept.size();
}

std::string LevelsBeside(const std::string& dictionary_file) { return dictionary_file + ".levels"; }

std::optional<WordLevels> LoadLevelsBeside(const std::string& dictionary_file) {
  const std::string name = LevelsBeside(dictionary_file);
  std::error_code error;
  // A folder of that name, or a file whose status cannot be read, counts as no levels; a regular
  // file that is no proper table still throws.
  if (!std::filesystem::is_regular_file(name, error)) return std::nullopt;
  return WordLevels::Load(name);
}

std::string LevelsTable(const TDic& dic, const WordLevels& levels) {
  const WordsDigest digest = DigestOfWords(dic, DigestedWords::kAll);
  std::string table(kMadeFor);
  table.append(std::to_string(digest.words)).append(kMadeForDigest).append(digest.sha256);
  table.push_back('\n');
  std::unordered_set<std::string> listed;  // a word held twice is listed once
  dic.VisitWords([&](std::string_view word, bool, bool, bool) {
    const int level = levels.LevelOf(word);
    // A word listed at 100 gets no line either, as it reads back as 100 without one. The level is
    // tested first, so `listed` holds only words that are written.
    if (level >= kUnlistedLevel || !listed.emplace(word).second) return;
    table.append(word).push_back('\t');
    table.append(std::to_string(level)).push_back('\n');
  });
  return table;
}

bool LevelsFitDictionary(const WordLevels& levels, const TDic& dic) {
  const std::optional<WordsDigest>& made_for = levels.MadeFor();
  if (!made_for) return true;
  // The count first: another count needs no digest.
  return made_for->words == dic.EntryList.Count() &&
         *made_for == DigestOfWords(dic, DigestedWords::kAll);
}

}  // namespace tessellon::dictionary
