// Folding a word list into the letters a to z with ICU's transliterators.
//
// ICU transliterates a few hundred thousand short words slowly (about 4 microseconds each), so
// a word is folded piece by piece: each letter with the combining marks after it (a cluster)
// is folded by ICU once, the first time the list holds it, and kept; a word is then its
// clusters' forms one after the other. The transliterators fold letter by letter apart from
// the letter case of a few two-letter forms (Æ as AE or Ae, after the next letter), which the
// reader's lowering takes away; FoldWordByIcu folds whole words for the tests that show this.
//
// The transliterator is built on a thread of its own while the text is scanned. A text with
// few bytes above 127 is folded in two steps: the scan finds the stretches that change (a
// word with a character outside ASCII, a character that is no part of a word) and the
// clusters of the words, without the transliterator; then the clusters met are folded (a few
// hundred in a large list) and each word's form made. A text with many (whose stretches would
// take more memory than the text) is folded as it is scanned, waiting for the transliterator
// at its first cluster. The forms are written over the text's own bytes where they fit (no
// copy of the list is made), else into a copy.

#include "dictionary/word_folding.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/utrans.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dictionary/text_reader.h"
#include "platform/ascii.h"
#include "platform/io_error.h"
#include "platform/thread_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessellon::dictionary {
namespace {

constexpr char kEndOfText = 26;

// ICU is opened when a list is first folded, not linked: its libraries and their 30 MB of
// data would otherwise be mapped at every start of every tool, and a tool that folds nothing
// starts in less time and less memory without them (a run under a tight address-space limit
// among them). The functions are taken by their names in the ICU version built against
// (ICU's headers make u_isalpha a macro for u_isalpha_72, which the name takes in).
#define TESSELLON_ICU_STRING(x) #x
#define TESSELLON_ICU_NAME(x) TESSELLON_ICU_STRING(x)
#define TESSELLON_ICU_FUNCTION(name) TESSELLON_ICU_NAME(name)

struct Icu {
  decltype(&u_isalpha) is_alpha = nullptr;
  decltype(&u_charType) char_type = nullptr;
  decltype(&u_tolower) to_lower = nullptr;
  decltype(&uscript_getScript) get_script = nullptr;
  decltype(&u_errorName) error_name = nullptr;
  decltype(&ucnv_open) converter_open = nullptr;
  decltype(&ucnv_toUChars) converter_to_uchars = nullptr;
  decltype(&ucnv_close) converter_close = nullptr;
  decltype(&utrans_openU) transliterator_open = nullptr;
  decltype(&utrans_transUChars) transliterate = nullptr;
  decltype(&utrans_close) transliterator_close = nullptr;
  std::string error;  // why ICU could not be opened; empty when it was
};

template <typename Function>
bool Take(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

Icu OpenIcu() {
  Icu icu;
  // libicui18n brings libicuuc and the data with it.
  const char* const library_name = "libicui18n.so." TESSELLON_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);
  void* const library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    icu.error = std::string("folding needs ICU: ") + dlerror();
    return icu;
  }
  const bool all = Take(library, TESSELLON_ICU_FUNCTION(u_isalpha), icu.is_alpha) &&
                   Take(library, TESSELLON_ICU_FUNCTION(u_charType), icu.char_type) &&
                   Take(library, TESSELLON_ICU_FUNCTION(u_tolower), icu.to_lower) &&
                   Take(library, TESSELLON_ICU_FUNCTION(uscript_getScript), icu.get_script) &&
                   Take(library, TESSELLON_ICU_FUNCTION(u_errorName), icu.error_name) &&
                   Take(library, TESSELLON_ICU_FUNCTION(ucnv_open), icu.converter_open) &&
                   Take(library, TESSELLON_ICU_FUNCTION(ucnv_toUChars), icu.converter_to_uchars) &&
                   Take(library, TESSELLON_ICU_FUNCTION(ucnv_close), icu.converter_close) &&
                   Take(library, TESSELLON_ICU_FUNCTION(utrans_openU), icu.transliterator_open) &&
                   Take(library, TESSELLON_ICU_FUNCTION(utrans_transUChars), icu.transliterate) &&
                   Take(library, TESSELLON_ICU_FUNCTION(utrans_close), icu.transliterator_close);
  if (!all) {
    icu.error = std::string("folding needs ICU: ") + library_name + " lacks a function";
  }
  return icu;  // the library stays open for the rest of the process
}

// ICU, opened on first need; throws IoError when it cannot be.
const Icu& TheIcu() {
  static const Icu icu = OpenIcu();
  if (!icu.error.empty()) {
    throw platform::IoError(icu.error);
  }
  return icu;
}

bool IsMark(const Icu& icu, UChar32 c) { return (U_MASK(icu.char_type(c)) & U_GC_M_MASK) != 0; }

bool IsWordCharacter(const Icu& icu, UChar32 c) {
  if (c < 0x80) {
    return platform::IsAsciiLetter(static_cast<char>(c));
  }
  return icu.is_alpha(c) || IsMark(icu, c);
}

// The two tests above for the characters of the alphabets written in Latin letters, asked of
// ICU once each.
class CharacterClasses {
 public:
  explicit CharacterClasses(const Icu& icu) : icu_(icu) {}
  bool IsWord(UChar32 c) { return (Of(c) & kWord) != 0; }
  bool IsMark(UChar32 c) { return (Of(c) & kMark) != 0; }

 private:
  static constexpr UChar32 kKept = 0x3000;
  static constexpr std::uint8_t kWord = 1;
  static constexpr std::uint8_t kMark = 2;
  static constexpr std::uint8_t kUnknown = 0x80;
  std::uint8_t Ask(UChar32 c) const {
    return static_cast<std::uint8_t>((IsWordCharacter(icu_, c) ? kWord : 0) |
                                     (dictionary::IsMark(icu_, c) ? kMark : 0));
  }
  std::uint8_t Of(UChar32 c) {
    if (c < 0 || c >= kKept) {
      return Ask(c);
    }
    std::uint8_t& kept = classes_[static_cast<std::size_t>(c)];
    if (kept == kUnknown) {
      kept = Ask(c);
    }
    return kept;
  }
  const Icu& icu_;
  std::vector<std::uint8_t> classes_ = std::vector<std::uint8_t>(kKept, kUnknown);
};

// Catalan writes a double l that is read as two l sounds with a middle dot between them
// (col·lecció); crosswords write it as ll. Such a dot belongs to its word and is dropped.
constexpr UChar32 kMiddleDot = 0xB7;
bool IsLetterL(char c) { return c == 'l' || c == 'L'; }
// Whether the middle dot that ends before `after` joins an l before `before` to one after it.
bool JoinsDoubleL(std::string_view bytes, std::size_t before, std::size_t after) {
  return before > 0 && IsLetterL(bytes[before - 1]) && after < bytes.size() &&
         IsLetterL(bytes[after]);
}

// Whether a character may be folded into Latin letters: a letter of the Latin script, or a
// character that belongs to no script of its own (marks, modifier letters).
bool IsFoldableScript(const Icu& icu, UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = icu.get_script(c, &status);
  return U_SUCCESS(status) &&
         (script == USCRIPT_LATIN || script == USCRIPT_COMMON || script == USCRIPT_INHERITED);
}

// One of ICU's transliterators.
class Transliterator {
 public:
  explicit Transliterator(FoldRule rule) : icu_(TheIcu()) {
    const char* const id = rule == FoldRule::kGerman ? "de-ASCII" : "Latin-ASCII";
    std::u16string id16(id, id + std::strlen(id));
    UErrorCode status = U_ZERO_ERROR;
    transliterator_ = icu_.transliterator_open(id16.data(), static_cast<std::int32_t>(id16.size()),
                                               UTRANS_FORWARD, nullptr, 0, nullptr, &status);
    if (U_FAILURE(status) || transliterator_ == nullptr) {
      throw platform::IoError(std::string("ICU has no transliterator ") + id + ": " +
                              icu_.error_name(status));
    }
  }
  ~Transliterator() { icu_.transliterator_close(transliterator_); }
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  const Icu& icu() const { return icu_; }

  // The transliteration of `text` lowered, or empty when it holds a character that is not
  // foldable or the result keeps a character outside ASCII.
  std::optional<std::string> Fold(const UChar32* text, std::size_t length) const {
    std::u16string units;
    for (std::size_t i = 0; i < length; ++i) {
      if (!IsFoldableScript(icu_, text[i])) {
        return std::nullopt;
      }
      if (text[i] > 0xFFFF) {
        units.push_back(static_cast<char16_t>(U16_LEAD(text[i])));
        units.push_back(static_cast<char16_t>(U16_TRAIL(text[i])));
      } else {
        units.push_back(static_cast<char16_t>(text[i]));
      }
    }
    for (std::size_t capacity = units.size() * 4 + 16;; capacity *= 2) {
      std::u16string buffer = units;
      buffer.resize(capacity);
      auto text_length = static_cast<std::int32_t>(units.size());
      std::int32_t limit = text_length;
      UErrorCode status = U_ZERO_ERROR;
      icu_.transliterate(transliterator_, reinterpret_cast<UChar*>(buffer.data()), &text_length,
                         static_cast<std::int32_t>(capacity), 0, &limit, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        continue;
      }
      if (U_FAILURE(status)) {
        return std::nullopt;
      }
      std::string folded;
      for (std::int32_t i = 0; i < text_length; ++i) {
        if (buffer[static_cast<std::size_t>(i)] >= 0x80) {
          return std::nullopt;
        }
        folded.push_back(
            platform::LowerAscii(static_cast<char>(buffer[static_cast<std::size_t>(i)])));
      }
      return folded;
    }
  }

 private:
  const Icu& icu_;
  UTransliterator* transliterator_ = nullptr;
};

// The characters of bytes in one encoding, one at a time.
class Decoder {
 public:
  explicit Decoder(TextEncoding encoding) : utf8_(encoding == TextEncoding::kUtf8) {
    for (int b = 0; b < 256; ++b) {
      table_[b] = b;
    }
    if (encoding == TextEncoding::kLatin9) {
      // The eight places where ISO-8859-15 differs from ISO-8859-1, from ICU's converter.
      const Icu& icu = TheIcu();
      UErrorCode status = U_ZERO_ERROR;
      UConverter* converter = icu.converter_open("ISO-8859-15", &status);
      if (U_FAILURE(status)) {
        throw platform::IoError(std::string("ICU has no converter ISO-8859-15: ") +
                                icu.error_name(status));
      }
      for (int b = 0x80; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar unit = 0;
        status = U_ZERO_ERROR;
        if (icu.converter_to_uchars(converter, &unit, 1, &byte, 1, &status) == 1 &&
            U_SUCCESS(status)) {
          table_[b] = unit;
        }
      }
      icu.converter_close(converter);
    }
  }

  // The character at `pos` of `bytes` (which `pos` is moved past), or a negative value for
  // bytes that are not valid; `pos` < bytes.size().
  UChar32 Next(std::string_view bytes, std::size_t& pos) const {
    const auto first = static_cast<unsigned char>(bytes[pos]);
    if (first < 0x80 || !utf8_) {
      ++pos;
      return table_[first];
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data() + pos);
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - pos, 4));
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    pos += static_cast<std::size_t>(i);
    return c;
  }

 private:
  bool utf8_;
  std::array<UChar32, 256> table_{};
};

// The clusters of the words met (a letter with the combining marks after it), each held once
// under a number, and, once the transliterator is there, their forms.
class ClusterTable {
 public:
  // The number of the cluster, given the first time it is met.
  std::uint32_t IdOf(const UChar32* cluster, std::size_t length) {
    if (length == 1 && cluster[0] < kDirect) {
      std::int32_t& slot = direct_[static_cast<std::size_t>(cluster[0])];
      if (slot < 0) {
        slot = static_cast<std::int32_t>(Add(cluster, length));
      }
      return static_cast<std::uint32_t>(slot);
    }
    key_.assign(cluster, cluster + length);
    const auto [found, added] = other_.try_emplace(key_, 0);
    if (added) {
      found->second = Add(cluster, length);
    }
    return found->second;
  }

  bool Empty() const { return starts_.size() == 1; }

  // Folds every cluster met by `transliterator`.
  void FoldAll(const Transliterator& transliterator) {
    forms_.clear();
    for (std::size_t id = 0; id + 1 < starts_.size(); ++id) {
      forms_.push_back(
          transliterator.Fold(characters_.data() + starts_[id], starts_[id + 1] - starts_[id]));
    }
  }

  // The form of cluster `id` (folded by `transliterator` the first time it is asked for), or
  // nullptr when it cannot be folded.
  const std::string* FoldNow(std::uint32_t id, const Transliterator& transliterator) {
    if (forms_.size() <= id) {
      forms_.resize(id + 1);
      asked_.resize(id + 1, false);
    }
    if (!asked_[id]) {
      asked_[id] = true;
      forms_[id] =
          transliterator.Fold(characters_.data() + starts_[id], starts_[id + 1] - starts_[id]);
    }
    return FormOf(id);
  }

  // The form of cluster `id`, or nullptr when it cannot be folded.
  // REQUIRES: FoldAll after the cluster was met.
  const std::string* FormOf(std::uint32_t id) const {
    const std::optional<std::string>& form = forms_[id];
    return form ? &*form : nullptr;
  }

 private:
  static constexpr UChar32 kDirect = 0x3000;

  std::uint32_t Add(const UChar32* cluster, std::size_t length) {
    characters_.insert(characters_.end(), cluster, cluster + length);
    starts_.push_back(characters_.size());
    return static_cast<std::uint32_t>(starts_.size() - 2);
  }

  std::vector<std::int32_t> direct_ = std::vector<std::int32_t>(kDirect, -1);
  std::unordered_map<std::u32string, std::uint32_t> other_;
  std::u32string key_;
  std::vector<UChar32> characters_;        // the clusters one after the other
  std::vector<std::size_t> starts_ = {0};  // where each begins, and the end
  std::vector<std::optional<std::string>> forms_;
  std::vector<bool> asked_;  // (FoldNow) forms_[id] is the cluster's
};

// The transliterator of a rule, built on a thread of its own while the calling thread scans
// the text, when the fold may use more than one: ICU reads the list of its transliterators
// (about 11 ms) and compiles the rule's few hundred rules
// each time one is opened, which takes about 14 ms, as long as the whole plain-text load of a
// 7 MB list for a search. On one thread (or when no thread can be started) it is built when
// first asked for.
class TransliteratorBuild {
 public:
  TransliteratorBuild(FoldRule rule, bool own_thread) : rule_(rule) {
    if (own_thread) {
      try {
        building_ = std::async(std::launch::async,
                               [rule] { return std::make_unique<const Transliterator>(rule); });
      } catch (const std::system_error&) {
        // built on this thread below
      }
    }
  }

  bool OnItsOwnThread() const { return building_.valid(); }

  const Transliterator& Get() {
    if (built_ == nullptr) {
      built_ = building_.valid() ? building_.get() : std::make_unique<const Transliterator>(rule_);
    }
    return *built_;
  }

 private:
  FoldRule rule_;
  std::future<std::unique_ptr<const Transliterator>> building_;  // waits for its thread
  std::unique_ptr<const Transliterator> built_;
};

// A set of 64-bit hashes, open addressing with linear probing (std::unordered_set spends more
// on its nodes than the fold on its words). 0 stands for an empty slot, so 0 is kept apart.
class HashSet {
 public:
  // True when `h` was not in the set before.
  bool Insert(std::uint64_t h) {
    if (h == 0) {
      return !std::exchange(has_zero_, true);
    }
    if ((count_ + 1) * 2 > slots_.size()) {
      Grow();
    }
    std::size_t i = h & (slots_.size() - 1);
    while (slots_[i] != 0) {
      if (slots_[i] == h) {
        return false;
      }
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = h;
    ++count_;
    return true;
  }
  bool Contains(std::uint64_t h) const {
    if (h == 0) {
      return has_zero_;
    }
    if (slots_.empty()) {
      return false;
    }
    for (std::size_t i = h & (slots_.size() - 1); slots_[i] != 0;
         i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == h) {
        return true;
      }
    }
    return false;
  }
  std::size_t Size() const { return count_ + (has_zero_ ? 1 : 0); }

 private:
  void Grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
    count_ = 0;
    for (const std::uint64_t h : old) {
      if (h != 0) {
        Insert(h);
      }
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
  bool has_zero_ = false;
};

// The end of the run of ASCII bytes that begins at `pos`: sixteen bytes at a time.
std::size_t AsciiRunEnd(std::string_view bytes, std::size_t pos) {
#if defined(__SSE2__)
  while (pos + 16 <= bytes.size()) {
    const int high =
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + pos)));
    if (high != 0) {
      return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
    pos += 16;
  }
#endif
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  while (pos + 8 <= bytes.size()) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes.data() + pos, sizeof eight);
    if ((eight & kHighBits) != 0) {
      break;
    }
    pos += 8;
  }
  while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) {
    ++pos;
  }
  return pos;
}

void AppendUtf8(std::string& out, UChar32 c) {
  char units[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(units, length, U8_MAX_LENGTH, c, error);
  if (!error) {
    out.append(units, static_cast<std::size_t>(length));
  }
}

}  // namespace

std::optional<FoldRule> FoldRuleNamed(std::string_view name) {
  const std::string lowered = platform::LowerAscii(name);
  if (lowered.empty() || lowered == "latin") {
    return FoldRule::kDropAccents;
  }
  if (lowered == "de") {
    return FoldRule::kGerman;
  }
  return std::nullopt;
}

std::optional<TextEncoding> TextEncodingNamed(std::string_view name) {
  const std::string lowered = platform::LowerAscii(name);
  if (lowered == "utf-8" || lowered == "utf8") {
    return TextEncoding::kUtf8;
  }
  if (lowered == "iso-8859-1" || lowered == "latin1") {
    return TextEncoding::kLatin1;
  }
  if (lowered == "iso-8859-15" || lowered == "latin9") {
    return TextEncoding::kLatin9;
  }
  return std::nullopt;
}

std::string_view TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kLatin1:
      return "ISO-8859-1";
    case TextEncoding::kLatin9:
      return "ISO-8859-15";
    default:
      return "UTF-8";
  }
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
  const Decoder utf8(TextEncoding::kUtf8);
  bool valid = true;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      pos = AsciiRunEnd(bytes, pos);
    } else if (utf8.Next(bytes, pos) < 0) {
      valid = false;
      break;
    }
  }
  if (valid) {
    return TextEncoding::kUtf8;
  }
  std::array<bool, 256> latin9_letter{};
  for (const char c : std::string_view("\xA6\xA8\xB4\xB8\xBC\xBD\xBE")) {
    latin9_letter[static_cast<unsigned char>(c)] = true;
  }
  const bool latin9 = std::any_of(bytes.begin(), bytes.end(), [&](char c) {
    return latin9_letter[static_cast<unsigned char>(c)];
  });
  return latin9 ? TextEncoding::kLatin9 : TextEncoding::kLatin1;
}

bool IsWrittenCompressedFile(std::string_view bytes) {
  if (bytes.size() < 4 || (static_cast<unsigned char>(bytes[0]) & 0x8F) != 0x80) {
    return false;
  }
  std::size_t i = 1;
  while (i < bytes.size() && platform::IsAsciiLower(bytes[i])) {
    ++i;
  }
  return i > 1 && bytes.substr(i, 2) == "\r\n";
}

std::string FoldWordByIcu(std::string_view word, FoldRule rule) {
  std::string joined;
  constexpr std::string_view kDotUtf8 = "\xC2\xB7";
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word.substr(i, 2) == kDotUtf8 && JoinsDoubleL(word, i, i + 2)) {
      ++i;
    } else {
      joined.push_back(word[i]);
    }
  }
  const Transliterator transliterator(rule);
  std::vector<UChar32> characters;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(joined.size());) {
    UChar32 c = 0;
    U8_NEXT(joined.data(), i, static_cast<std::int32_t>(joined.size()), c);
    if (c < 0) {
      return std::string();
    }
    characters.push_back(c);
  }
  const std::optional<std::string> folded =
      transliterator.Fold(characters.data(), characters.size());
  return folded.value_or(std::string());
}

namespace {

// A stretch of the text that the fold writes otherwise than as it stands: a character that is
// no part of a word, or bytes not valid in the encoding (a blank takes its place), or a word
// with a character outside ASCII, the ASCII letters before that character included (its form
// takes its place, or a blank when it is skipped).
struct FoldSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool word = false;
  bool foldable = false;          // (a word) it has a form
  std::uint32_t first_piece = 0;  // (a word) its pieces in TextFold::pieces_
  std::uint32_t pieces = 0;
  std::uint64_t key = 0;    // (a word, when words are counted) the hash of the word lowered
  std::size_t form_at = 0;  // (a foldable word) its form in TextFold::forms_
  std::size_t form_length = 0;
};

// A word's pieces: below 0x80 an ASCII letter lowered, else 0x80 + the number of a cluster.
constexpr std::uint32_t kClusterPiece = 0x80;

// The fold of one text (see the top of this file), in one of two ways. Planned: Plan finds
// the stretches that change and the clusters of their words while the transliterator is
// built, Form then folds the clusters and makes the forms, and the callers write the text
// from spans() and forms(). Streamed (a text of many words to fold, for which the stretches
// would take more memory than the text): Stream folds each word as the scan meets it and
// writes the text as it goes.
class TextFold {
 public:
  // `threads`: how many the fold may use.
  TextFold(std::string_view bytes, const FoldOptions& options, FoldReport& report, int threads);
  TextFold(const TextFold&) = delete;
  TextFold& operator=(const TextFold&) = delete;

  // The text up to its first Ctrl-Z.
  std::string_view bytes() const { return bytes_; }
  // Whether the text holds a byte above 127 (else nothing changes, and ICU is not opened).
  bool Changes() const { return transliterator_.has_value(); }
  // Whether the transliterator is being built on a thread of its own.
  bool Overlapped() const { return transliterator_ && transliterator_->OnItsOwnThread(); }
  // Whether the text has few bytes above 127 (at most one in 256), so that its stretches
  // take little memory.
  bool Sparse() const;

  void Plan();
  // The stretches that change, in the order of the text.
  const std::vector<FoldSpan>& spans() const { return spans_; }
  // (after Plan) folds the clusters met (waiting for the transliterator) and makes each
  // word's form; the report's counts when asked for.
  void Form();
  const std::string& forms() const { return forms_; }
  // (after Form) no form is longer than its word's bytes
  bool FormsFit() const { return forms_fit_; }

  // Folds and writes the text over `text` (which the bytes are the start of) while every
  // form fits in its word's bytes (a form followed by carriage returns, which the reader
  // drops, a blank by blanks), from the first form that does not as a copy (WriteFolded's
  // text, not lowered), which is returned. The report's counts when asked for.
  std::optional<std::string> Stream(std::span<char> text);

 private:
  // Calls on_span(span, pieces, count) for each stretch that changes, in order (a word's
  // span with its pieces).
  template <typename OnSpan>
  void Scan(OnSpan&& on_span);
  // The hashes of the words of ASCII letters in [from, to) of the bytes, to ascii_words_.
  void HashAsciiWords(std::size_t from, std::size_t to);
  // Appends the form of a word of `count` pieces to `form`; false (`form` as it was) when a
  // cluster has none. `now`: clusters are folded as they come.
  bool MakeForm(const std::uint32_t* pieces, std::size_t count, std::string& form, bool now);
  // Counts a word of the text for the report.
  void CountWord(const FoldSpan& span, std::string_view form);
  void FinishCounts();

  std::string_view bytes_;
  const FoldOptions& options_;
  FoldReport& report_;
  std::optional<TransliteratorBuild> transliterator_;
  ClusterTable clusters_;
  std::vector<FoldSpan> spans_;
  std::vector<std::uint32_t> pieces_;
  std::string forms_;
  bool forms_fit_ = true;
  // (words counted) the hashes of the words written as they stood (runs of ASCII letters
  // outside the words that change), lowered; the distinct folded words (lowered), their
  // forms and the distinct skipped words, each as a 64-bit hash of its bytes (the counts are
  // what is wanted, and two of some hundred thousand words share a hash about once in 10^9
  // lists).
  std::vector<std::uint64_t> ascii_words_;
  HashSet sources_;
  HashSet folded_forms_;
  HashSet skipped_;
};

TextFold::TextFold(std::string_view bytes, const FoldOptions& options, FoldReport& report,
                   int threads)
    : bytes_(bytes.substr(0, std::min(bytes.find(kEndOfText), bytes.size()))),
      options_(options),
      report_(report) {
  report_ = FoldReport{};
  if (AsciiRunEnd(bytes_, 0) == bytes_.size()) {
    report_.encoding =
        options.encoding == TextEncoding::kDetect ? TextEncoding::kUtf8 : options.encoding;
    return;  // ASCII alone: no ICU
  }
  transliterator_.emplace(options.rule, threads > 1);
  report_.encoding =
      options.encoding == TextEncoding::kDetect ? DetectTextEncoding(bytes_) : options.encoding;
}

bool TextFold::Sparse() const {
  std::size_t high = 0;
  for (std::size_t pos = AsciiRunEnd(bytes_, 0); pos < bytes_.size();
       pos = AsciiRunEnd(bytes_, pos + 1)) {
    if (++high > bytes_.size() / 256) {
      return false;
    }
  }
  return true;
}

template <typename OnSpan>
void TextFold::Scan(OnSpan&& on_span) {
  if (!Changes()) {
    return;
  }
  const Icu& icu = TheIcu();
  const Decoder decoder(report_.encoding);
  CharacterClasses classes(icu);
  const std::hash<std::string_view> hash;
  std::vector<UChar32> word;
  std::vector<std::uint32_t> pieces;
  std::string key;
  std::size_t ascii_from = 0;  // where the words of ASCII letters not yet hashed begin
  for (std::size_t pos = AsciiRunEnd(bytes_, 0); pos < bytes_.size();) {
    if (static_cast<unsigned char>(bytes_[pos]) < 0x80) {
      pos = AsciiRunEnd(bytes_, pos);
      continue;
    }
    std::size_t next = pos;
    const UChar32 c = decoder.Next(bytes_, next);
    if (c < 0 || (!classes.IsWord(c) && !(c == kMiddleDot && JoinsDoubleL(bytes_, pos, next)))) {
      report_.invalid += c < 0 ? next - pos : 0;
      on_span(FoldSpan{.begin = pos, .end = next}, nullptr, 0);
      pos = next;
      continue;
    }
    // A word that holds a character outside ASCII: it begins with the ASCII letters before
    // it, and goes on to the next character that is no letter or mark.
    std::size_t start = pos;
    while (start > 0 && platform::IsAsciiLetter(bytes_[start - 1])) {
      --start;
    }
    word.clear();
    std::size_t end = start;
    while (end < bytes_.size()) {
      std::size_t after = end;
      const UChar32 w = decoder.Next(bytes_, after);
      if (w < 0 || (!classes.IsWord(w) && !(w == kMiddleDot && JoinsDoubleL(bytes_, end, after)))) {
        break;
      }
      word.push_back(w);
      end = after;
    }
    pieces.clear();
    for (std::size_t i = 0; i < word.size();) {
      std::size_t j = i + 1;
      while (j < word.size() && classes.IsMark(word[j])) {
        ++j;
      }
      if (j == i + 1 && word[i] < 0x80) {
        pieces.push_back(
            static_cast<std::uint32_t>(platform::LowerAscii(static_cast<char>(word[i]))));
      } else if (word[i] != kMiddleDot) {  // (a dot only between two l: the word goes on)
        pieces.push_back(kClusterPiece + clusters_.IdOf(&word[i], j - i));
      }
      i = j;
    }
    FoldSpan span{.begin = start, .end = end, .word = true};
    if (options_.count_words) {
      key.clear();
      for (const UChar32 w : word) {
        AppendUtf8(key, icu.to_lower(w));
      }
      span.key = hash(key);
      HashAsciiWords(ascii_from, start);
      ascii_from = end;
    }
    on_span(span, pieces.data(), pieces.size());
    pos = end;
  }
  if (options_.count_words) {
    HashAsciiWords(ascii_from, bytes_.size());
  }
}

void TextFold::HashAsciiWords(std::size_t from, std::size_t to) {
  const std::hash<std::string_view> hash;
  std::string lowered;
  for (std::size_t i = from; i < to;) {
    if (!platform::IsAsciiLetter(bytes_[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < to && platform::IsAsciiLetter(bytes_[j])) {
      ++j;
    }
    lowered.assign(bytes_.substr(i, j - i));
    for (char& c : lowered) {
      c = platform::LowerAscii(c);
    }
    ascii_words_.push_back(hash(lowered));
    i = j;
  }
}

bool TextFold::MakeForm(const std::uint32_t* pieces, std::size_t count, std::string& form,
                        bool now) {
  const std::size_t at = form.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (pieces[k] < kClusterPiece) {
      form.push_back(static_cast<char>(pieces[k]));
      continue;
    }
    const std::uint32_t id = pieces[k] - kClusterPiece;
    const std::string* piece =
        now ? clusters_.FoldNow(id, transliterator_->Get()) : clusters_.FormOf(id);
    if (piece == nullptr) {
      form.resize(at);
      return false;
    }
    form += *piece;
  }
  return true;
}

void TextFold::CountWord(const FoldSpan& span, std::string_view form) {
  if (!options_.count_words || !span.word) {
    return;
  }
  if (!span.foldable) {
    skipped_.Insert(span.key);
  } else if (sources_.Insert(span.key)) {
    folded_forms_.Insert(std::hash<std::string_view>()(form));
  }
}

void TextFold::FinishCounts() {
  if (!options_.count_words) {
    return;
  }
  report_.folded = sources_.Size();
  report_.merged = sources_.Size() - folded_forms_.Size();
  report_.skipped = skipped_.Size();
  // The words written as they stood whose form is also a folded word's: each is one more
  // word merged (counted once).
  HashSet met;
  for (const std::uint64_t h : ascii_words_) {
    if (folded_forms_.Contains(h) && met.Insert(h)) {
      ++report_.merged;
    }
  }
}

void TextFold::Plan() {
  Scan([this](FoldSpan span, const std::uint32_t* pieces, std::size_t count) {
    span.first_piece = static_cast<std::uint32_t>(pieces_.size());
    span.pieces = static_cast<std::uint32_t>(count);
    pieces_.insert(pieces_.end(), pieces, pieces + count);
    spans_.push_back(span);
  });
}

void TextFold::Form() {
  if (!clusters_.Empty()) {
    clusters_.FoldAll(transliterator_->Get());
  }
  for (FoldSpan& span : spans_) {
    if (!span.word) {
      continue;
    }
    span.form_at = forms_.size();
    span.foldable = MakeForm(pieces_.data() + span.first_piece, span.pieces, forms_, false);
    span.form_length = forms_.size() - span.form_at;
    forms_fit_ = forms_fit_ && span.form_length <= span.end - span.begin;
    CountWord(span, std::string_view(forms_).substr(span.form_at, span.form_length));
  }
  FinishCounts();
}

std::optional<std::string> TextFold::Stream(std::span<char> text) {
  std::optional<std::string> copy;
  std::size_t copied = 0;  // (copy) the bytes before this are in it
  // A stretch is written once the scan has gone past the next one (the scan reads the byte
  // before a middle dot, which may be a word's last).
  std::optional<FoldSpan> pending;
  std::string pending_form;
  const auto write = [&] {
    const FoldSpan& span = *pending;
    const std::size_t length = span.end - span.begin;
    if (!copy && pending_form.size() > length) {
      copy.emplace();
      copy->reserve(bytes_.size() + bytes_.size() / 8);
      copy->append(text.data(), span.begin);
      copied = span.begin;
    }
    if (copy) {
      copy->append(bytes_.substr(copied, span.begin - copied));
      copy->append(span.foldable ? std::string_view(pending_form) : std::string_view(" "));
      copied = span.end;
    } else if (span.foldable) {
      std::memcpy(text.data() + span.begin, pending_form.data(), pending_form.size());
      std::memset(text.data() + span.begin + pending_form.size(), '\r',
                  length - pending_form.size());
    } else {
      std::memset(text.data() + span.begin, ' ', length);
    }
  };
  std::string form;
  Scan([&](FoldSpan span, const std::uint32_t* pieces, std::size_t count) {
    form.clear();
    span.foldable = span.word && MakeForm(pieces, count, form, true);
    CountWord(span, form);
    if (pending) {
      write();
    }
    pending = span;
    pending_form.swap(form);
  });
  if (pending) {
    write();
  }
  if (copy) {
    copy->append(bytes_.substr(copied));
  }
  FinishCounts();
  return copy;
}

// The folded text, its ASCII letters lowered when `lower`.
// REQUIRES: fold.Form() done.
std::string WriteFolded(const TextFold& fold, bool lower) {
  const std::string_view bytes = fold.bytes();
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t pos = 0;
  const auto copy_to = [&](std::size_t end) {
    const std::size_t at = out.size();
    out.append(bytes.substr(pos, end - pos));
    if (lower) {
      for (std::size_t i = at; i < out.size(); ++i) {
        out[i] = platform::LowerAscii(out[i]);
      }
    }
  };
  for (const FoldSpan& span : fold.spans()) {
    copy_to(span.begin);
    if (span.foldable) {
      out.append(fold.forms(), span.form_at, span.form_length);
    } else {
      out.push_back(' ');
    }
    pos = span.end;
  }
  copy_to(bytes.size());
  return out;
}

// The forms written over their words' bytes in `text`, each followed by blanks up to the
// length of its word's bytes; a stretch without a form blank.
// REQUIRES: fold.Form() done and fold.FormsFit(); `text` what fold.bytes() begins.
void WriteFoldedInPlace(const TextFold& fold, std::span<char> text) {
  for (const FoldSpan& span : fold.spans()) {
    char* const at = text.data() + span.begin;
    const std::size_t length = span.end - span.begin;
    if (span.foldable) {
      std::memcpy(at, fold.forms().data() + span.form_at, span.form_length);
      std::memset(at + span.form_length, ' ', length - span.form_length);
    } else {
      std::memset(at, ' ', length);
    }
  }
}

// Whether a carriage return in `bytes` is followed by an ASCII letter or a byte above 127: the
// reader joins the letters on either side of it, so that a folded word may take in letters
// from beyond its own bytes.
bool ReturnJoinsLetters(std::string_view bytes) {
  for (std::size_t at = bytes.find('\r'); at != std::string_view::npos;
       at = bytes.find('\r', at + 1)) {
    if (at + 1 < bytes.size() && (platform::IsAsciiLetter(bytes[at + 1]) ||
                                  static_cast<unsigned char>(bytes[at + 1]) >= 0x80)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string FoldText(std::string_view bytes, const FoldOptions& options, FoldReport& report) {
  TextFold fold(bytes, options, report, platform::ThreadPool::Shared().ThreadLimit());
  fold.Plan();
  fold.Form();
  return WriteFolded(fold, options.count_words);
}

std::optional<std::string> FoldTextInPlace(std::span<char> text, const FoldOptions& options,
                                           FoldReport& report) {
  TextFold fold(std::string_view(text.data(), text.size()), options, report,
                platform::ThreadPool::Shared().ThreadLimit());
  return fold.Stream(text);
}

bool BuildFoldedEntries(std::span<char> text, const FoldOptions& options, FoldReport& report,
                        platform::CompactStringList& entries, LetterIndex* index,
                        const TextReadOptions& plain) {
  const int limit = platform::ThreadPool::Shared().ThreadLimit();
  const int threads = plain.threads > 0 ? std::min(plain.threads, limit) : limit;
  TextFold fold(std::string_view(text.data(), text.size()), options, report, threads);
  if (!fold.Overlapped() || !fold.Sparse() || ReturnJoinsLetters(fold.bytes())) {
    std::optional<std::string> copy = fold.Stream(text);
    return BuildEntriesFromText(copy ? std::span<char>(copy->data(), copy->size()) : text, entries,
                                index, plain);
  }
  fold.Plan();
  // The text is read while the transliterator is built, with its changed stretches blank
  // (with no carriage return joining letters, a word's form is a word or words of its own),
  // on one thread fewer than the process may use; the forms are read after.
  for (const FoldSpan& span : fold.spans()) {
    std::memset(text.data() + span.begin, ' ', span.end - span.begin);
  }
  TextReadOptions scan_options = plain;
  scan_options.threads = threads - 1;
  TextScan scan(text, scan_options);
  fold.Form();
  if (fold.FormsFit() && scan.ScannedInPlace()) {
    WriteFoldedInPlace(fold, text);
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (const FoldSpan& span : fold.spans()) {
      if (span.foldable) {
        stretches.emplace_back(span.begin, span.begin + span.form_length);
      }
    }
    scan.AddStretches(stretches);
  } else {
    std::string more;
    for (const FoldSpan& span : fold.spans()) {
      if (span.foldable) {
        more.append(fold.forms(), span.form_at, span.form_length).push_back('\n');
      }
    }
    scan.AddText(more);
  }
  return scan.Finish(entries, index);
}

}  // namespace tessellon::dictionary
