#include "dictionary/word_folding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_load.h"
#include "dictionary/letter_index.h"
#include "dictionary/text_reader.h"
#include "platform/string_list.h"
#include "tests/dictionary/dic_test_util.h"
#include "tests/support/seeded_random.h"

namespace tessellon::dictionary::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::string_literals;

// The words of a folded text as the loader keeps them.
std::vector<std::string> LoadedWords(std::string text) {
  TDic dic{TDic::WithoutDicIni{}};
  FillFromPlainText(dic, std::span<char>(text.data(), text.size()), "list");
  std::vector<std::string> words;
  dic.VisitWords([&](std::string_view word, bool, bool, bool) { words.emplace_back(word); });
  return words;
}

std::string Fold(std::string_view text, FoldRule rule,
                 TextEncoding encoding = TextEncoding::kDetect) {
  FoldReport report;
  return FoldText(text, {rule, encoding}, report);
}

// The model of a fold: the text split into words of letters and marks (and the dot of a
// Catalan l·l), each word folded by ICU as a whole, then split into runs of a to z as the
// reader does.
std::set<std::string> ModelWords(std::string_view utf8, FoldRule rule) {
  std::set<std::string> words;
  std::string word;
  const auto add_pieces = [&](const std::string& folded) {
    std::string piece;
    for (const char c : folded + " ") {
      if (c >= 'a' && c <= 'z') {
        piece.push_back(c);
      } else if (!piece.empty()) {
        words.insert(piece);
        piece.clear();
      }
    }
  };
  const auto end_word = [&] {
    if (!word.empty()) {
      add_pieces(FoldWordByIcu(word, rule));
      word.clear();
    }
  };
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(utf8.size());) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, static_cast<std::int32_t>(utf8.size()), c);
    const auto is_l = [&](std::int32_t at) {
      return at >= 0 && at < static_cast<std::int32_t>(utf8.size()) &&
             (utf8[at] == 'l' || utf8[at] == 'L');
    };
    const bool double_l_dot = c == 0xB7 && is_l(start - 1) && is_l(i);  // col·lecció
    if (c >= 0 && (u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || double_l_dot)) {
      word.append(utf8.substr(start, i - start));
    } else {
      end_word();
    }
  }
  end_word();
  return words;
}

// One word of each language, upper-case and combining forms among them, with what each rule
// writes.
struct WordCase {
  const char* language;
  std::string word;
  std::string drop_accents;
  std::string german;
};
const WordCase kWords[] = {
    {"German", "Straße", "strasse", "strasse"},
    {"German", "Äpfel", "apfel", "aepfel"},
    {"German", "ÜBUNG", "ubung", "uebung"},
    {"German", "größer", "grosser", "groesser"},
    {"German, combining", "A\xCC\x88pfel", "apfel", "aepfel"},
    {"German, capital sharp s", "GROẞ", "gross", "gross"},
    {"French", "château", "chateau", "chateau"},
    {"French", "Œuvre", "oeuvre", "oeuvre"},
    {"French", "garçon", "garcon", "garcon"},
    {"French", "NOËL", "noel", "noel"},
    {"French, combining", "e\xCC\x81le\xCC\x80ve", "eleve", "eleve"},
    {"Spanish", "niño", "nino", "nino"},
    {"Spanish", "pingüino", "pinguino", "pingueino"},
    {"Italian", "perché", "perche", "perche"},
    {"Portuguese", "coração", "coracao", "coracao"},
    {"Dutch", "reünie", "reunie", "reuenie"},
    {"Dutch", "ĳsbeer", "ijsbeer", "ijsbeer"},
    {"Danish", "blåbær", "blabaer", "blabaer"},
    {"Norwegian", "Søster", "soster", "soster"},
    {"Swedish", "räksmörgås", "raksmorgas", "raeksmoergas"},
    {"Polish", "źdźbło", "zdzblo", "zdzblo"},
    {"Polish", "ŁÓDŹ", "lodz", "lodz"},
    {"Icelandic", "þorn", "thorn", "thorn"},
    {"Catalan", "col·lecció", "colleccio", "colleccio"},
    {"Catalan, capitals", "COL·LECCIÓ", "colleccio", "colleccio"},
    {"Turkish", "ılık", "ilik", "ilik"},
};

TEST(WordFoldingTest, WordsOfEachLanguageFoldAsIcuFoldsTheWholeWord) {
  for (const WordCase& t : kWords) {
    for (const FoldRule rule : {FoldRule::kDropAccents, FoldRule::kGerman}) {
      const std::string& expected = rule == FoldRule::kGerman ? t.german : t.drop_accents;
      const std::string folded = Fold(t.word + "\n", rule);
      EXPECT_EQ(folded, expected + "\n") << t.language << " " << t.word;
      EXPECT_EQ(FoldWordByIcu(t.word, rule), expected) << t.language << " " << t.word;
      EXPECT_THAT(LoadedWords(folded), ElementsAre(expected)) << t.language << " " << t.word;
    }
  }
}

TEST(WordFoldingTest, EncodingsAreDetectedOrGiven) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding given;
    TextEncoding taken;
    std::string folded;  // by the German rule
    std::size_t invalid;
  };
  const Case cases[] = {
      {"ASCII is UTF-8", "cat\r\ndog\n", TextEncoding::kDetect, TextEncoding::kUtf8, "cat\r\ndog\n",
       0},
      {"UTF-8", "K\xC3\xA4se caf\xC3\xA9\n", TextEncoding::kDetect, TextEncoding::kUtf8,
       "kaese cafe\n", 0},
      {"Latin-1", "K\xE4se caf\xE9\n", TextEncoding::kDetect, TextEncoding::kLatin1, "kaese cafe\n",
       0},
      {"Latin-9 by its oe", "\xBDuvre \xA6ibenik\n", TextEncoding::kDetect, TextEncoding::kLatin9,
       "oeuvre sibenik\n", 0},
      {"Latin-1 given",
       "\xBD"
       "a\n",
       TextEncoding::kLatin1, TextEncoding::kLatin1, " a\n", 0},
      {"invalid UTF-8 given as UTF-8", "caf\xC3 \xFFx\xE9y\n", TextEncoding::kUtf8,
       TextEncoding::kUtf8, "caf   x y\n", 3},
      {"UTF-8 cut inside a letter", "ab\xC3", TextEncoding::kUtf8, TextEncoding::kUtf8, "ab ", 1},
      {"Ctrl-Z ends the text", "\xC3\xA4\x1A\xFF", TextEncoding::kDetect, TextEncoding::kUtf8, "ae",
       0},
  };
  for (const Case& t : cases) {
    FoldReport report;
    EXPECT_EQ(FoldText(t.bytes, {FoldRule::kGerman, t.given}, report), t.folded) << t.name;
    EXPECT_EQ(report.encoding, t.taken) << t.name;
    EXPECT_EQ(report.invalid, t.invalid) << t.name;
  }
  EXPECT_EQ(TextEncodingName(TextEncoding::kLatin9), "ISO-8859-15");
  EXPECT_EQ(TextEncodingNamed("Latin1"), TextEncoding::kLatin1);
  EXPECT_EQ(TextEncodingNamed("UTF-8"), TextEncoding::kUtf8);
  EXPECT_EQ(TextEncodingNamed("iso-8859-15"), TextEncoding::kLatin9);
  EXPECT_EQ(TextEncodingNamed("ebcdic"), std::nullopt);
  EXPECT_EQ(FoldRuleNamed(""), FoldRule::kDropAccents);
  EXPECT_EQ(FoldRuleNamed("DE"), FoldRule::kGerman);
  EXPECT_EQ(FoldRuleNamed("fr"), std::nullopt);
}

TEST(WordFoldingTest, OtherScriptsAreSkippedAndCounted) {
  // café and Café are one word; résumé, resumé and resume fold to one; σοφία, москва and the
  // mixed word are skipped, the Greek one counted once.
  const std::string list =
      "café\nCafé\ncafe\nrésumé\nresumé\nresume\nσοφία\nΣΟΦΊΑ\nмосква\nabcж\ndon’t\n";
  FoldReport report;
  const std::string folded =
      FoldText(list, {FoldRule::kDropAccents, TextEncoding::kDetect, /*count_words=*/true}, report);
  FoldReport uncounted;
  EXPECT_EQ(FoldText(list, {}, uncounted), folded);
  EXPECT_EQ(folded, "cafe\ncafe\ncafe\nresume\nresume\nresume\n \n \n \n \ndon t\n");
  EXPECT_EQ(report.folded, 3u);   // café, résumé, resumé
  EXPECT_EQ(report.merged, 3u);   // five words (case aside) are now two
  EXPECT_EQ(report.skipped, 3u);  // σοφία, москва, abcж
  EXPECT_THAT(LoadedWords(folded), ElementsAre("cafe", "don", "resume", "t"));
}

TEST(WordFoldingTest, RandomListsFoldAsTheModelFoldsEachWord) {
  tessellon::testing::SeededRandom random;
  // Letters of the languages, upper and lower case, combining marks, a few letters of other
  // scripts and separators.
  const std::vector<std::string> pieces = {
      "a",        "e",        "l", "s", "t", "Z", "ä",  "Ö",    "ü", "ß", "é", "È", "ç",
      "ñ",        "å",        "Æ", "ø", "œ", "ł", "Ż",  "ą",    "ő", "þ", "ð", "ĳ", "\xCC\x81",
      "\xCC\x88", "\xCC\xA7", "σ", "ж", "ω", " ", "\n", "\r\n", "'", "-", "’", "1"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int round = 0; round < 200; ++round) {
    std::string list;
    const std::size_t length = 1 + random() % 60;
    for (std::size_t i = 0; i < length; ++i) {
      list += pieces[pick(random)];
    }
    for (const FoldRule rule : {FoldRule::kDropAccents, FoldRule::kGerman}) {
      const std::set<std::string> model = ModelWords(list, rule);
      const std::vector<std::string> loaded = LoadedWords(Fold(list, rule));
      EXPECT_EQ(std::vector<std::string>(model.begin(), model.end()), loaded)
          << "list \"" << list << "\" rule " << static_cast<int>(rule);
    }
  }
}

// The entries of a folded load (read while the transliterator is built, the changed words
// blank and their forms read after, or folded over the list's own bytes, or as a copy from
// the first form that is longer than its word) on one thread and on several, against the
// text FoldText makes read by the plain reader; the same counts.
TEST(WordFoldingTest, FoldedEntriesAreThoseOfTheFoldedText) {
  tessellon::testing::SeededRandom random;
  // Letters that fold shorter, as long and longer than their bytes (ⅷ as viii, and Latin-1's
  // æ when a byte that is no UTF-8 makes the list Latin-1), carriage returns that join
  // letters, a Ctrl-Z, letters of another script.
  const std::vector<std::string> pieces = {
      "a", "e", "l", "T",  "ä",    "Ö", "ß", "é", "Æ",        "ø",    "ł",  "\xE2\x85\xB7", "ﬃ",
      "σ", "ж", " ", "\n", "\r\n", "'", "·", "-", "\xCC\x81", "\xE6", "\r", "\x1A"};
  for (int round = 0; round < 150; ++round) {
    // Half the lists without a lone carriage return or a Ctrl-Z, half without a Latin-1 byte.
    const std::size_t last = pieces.size() - (round % 2 == 0 ? 2 : 0);
    std::uniform_int_distribution<std::size_t> pick(0, last - 1);
    std::string list;
    for (std::size_t i = 1 + random() % 80; i > 0; --i) {
      const std::string& piece = pieces[pick(random)];
      if (round % 4 < 2 || piece != "\xE6") list += piece;
    }
    if (round % 3 == 0) {
      // Few bytes above 127 among many words of ASCII alone (as in an English list).
      for (int i = 0; i < 400; ++i) list += i % 7 == 0 ? "Tale\r\n" : "tale\n";
    }
    for (const FoldRule rule : {FoldRule::kDropAccents, FoldRule::kGerman}) {
      SCOPED_TRACE("list \"" + list + "\" rule " + std::to_string(static_cast<int>(rule)));
      const FoldOptions options{rule, TextEncoding::kDetect, /*count_words=*/true};
      FoldReport expected_report;
      std::string folded = FoldText(list, options, expected_report);
      platform::CompactStringList expected;
      ASSERT_TRUE(BuildEntriesFromText(folded, expected));
      for (const auto& [threads, piece_bytes] :
           std::vector<std::pair<int, std::size_t>>{{1, 0}, {4, 0}, {4, 5}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::string scratch = list;
        FoldReport report;
        platform::CompactStringList entries;
        LetterIndex index;
        ASSERT_TRUE(
            BuildFoldedEntries(scratch, options, report, entries, &index,
                               {.lengths = {}, .threads = threads, .piece_bytes = piece_bytes}));
        EXPECT_EQ(Entries(entries), Entries(expected));
        EXPECT_EQ(report.encoding, expected_report.encoding);
        EXPECT_EQ(report.folded, expected_report.folded);
        EXPECT_EQ(report.merged, expected_report.merged);
        EXPECT_EQ(report.skipped, expected_report.skipped);
        EXPECT_EQ(report.invalid, expected_report.invalid);
      }
      std::string in_place = list;
      FoldReport report;
      std::optional<std::string> copy = FoldTextInPlace(in_place, options, report);
      platform::CompactStringList entries;
      ASSERT_TRUE(BuildEntriesFromText(copy ? *copy : in_place, entries));
      EXPECT_EQ(Entries(entries), Entries(expected));
      EXPECT_EQ(report.merged, expected_report.merged);
    }
  }
}

TEST(WordFoldingTest, CompressedFilesAreToldFromListsThatBeginWithAnAccent) {
  struct Case {
    std::string bytes;
    bool compressed;
  };
  const Case cases[] = {
      {"\x80"
       "abc\r\n\x83"
       "d\r\n",
       true},
      {"\xC0"
       "ab\r\n",
       true},  // markers A and B, count 0
      {"\x81"
       "abc\r\n",
       false},  // a first entry has count 0
      {"\x80"
       "abc\n",
       false},              // written with CR LF
      {"\x80\r\n", false},  // a word of no letters
      {"\xC3\x89"
       "clair\r\n",
       false},  // UTF-8 Éclair
      {"\xC9"
       "clair\r\n",
       false},  // ISO-8859-1 Éclair: count 9
      {"\xEF\xBB\xBF"
       "abc\r\n",
       false},  // a byte-order mark
      {"abc\r\n", false},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(IsWrittenCompressedFile(t.bytes), t.compressed) << t.bytes;
  }
}

using FoldedLoadTest = DicTest;

TEST_F(FoldedLoadTest, LoadsAsTheListFoldedByTheModel) {
  // The list begins with an accented letter (a compressed file by its first byte, unfolded).
  const std::string list = "Éclair\nGroß\nœuvre\nÆble\nçà\nĳs\nÅngström\nαβγ\ncol·lecció\n";
  Put("list.txt", list);
  for (const FoldRule rule : {FoldRule::kDropAccents, FoldRule::kGerman}) {
    TDic folded{TDic::WithoutDicIni{}};
    const std::optional<FoldReport> report =
        LoadFoldedDicFile(folded, Path("list.txt"), {rule, TextEncoding::kDetect, true});
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->skipped, 1u);
    EXPECT_TRUE(folded.Loaded);
    EXPECT_FALSE(folded.IndexStale);
    EXPECT_EQ(folded.DicFileName, Path("list.txt"));

    std::string model_text;
    for (const std::string& word : ModelWords(list, rule)) {
      model_text += word + "\n";
    }
    auto model = LoadFrom("model.txt", model_text);
    EXPECT_EQ(Entries(folded.EntryList), Entries(model->EntryList));
    EXPECT_EQ(folded.LetterStart, model->LetterStart);
    EXPECT_EQ(folded.MaxWordLength, model->MaxWordLength);
  }
  // Saved in the compressed form, as convert writes it, the folded list loads back as any
  // compressed file (as the window loads it).
  TDic folded{TDic::WithoutDicIni{}};
  ASSERT_TRUE(LoadFoldedDicFile(folded, Path("list.txt"), {}).has_value());
  WriteDicFileInForm(folded, Path("Folded.Dic"), /*plain_word_list=*/false);
  auto reloaded = std::make_unique<TDic>();
  reloaded->LoadDicFile(Path("Folded.Dic"));
  EXPECT_EQ(Entries(reloaded->EntryList), Entries(folded.EntryList));
  EXPECT_EQ(reloaded->LetterStart, folded.LetterStart);

  // With folding asked for, such a file still loads as it is.
  TDic compressed{TDic::WithoutDicIni{}};
  const std::optional<FoldReport> compressed_report =
      LoadFoldedDicFile(compressed, Path("Folded.Dic"), {});
  ASSERT_TRUE(compressed_report.has_value());
  EXPECT_TRUE(compressed_report->compressed_file);
  EXPECT_EQ(Entries(compressed.EntryList), Entries(folded.EntryList));

  // Not there: the loader's own message, and nothing loaded.
  TDic missing{TDic::WithoutDicIni{}};
  EXPECT_EQ(LoadFoldedDicFile(missing, Path("none.txt"), {}), std::nullopt);
  EXPECT_FALSE(missing.Loaded);
  EXPECT_THAT(toolkit_.messages, ElementsAre("Dictionary file " + Path("none.txt") + " not found"));
}

}  // namespace
}  // namespace tessellon::dictionary::testing
