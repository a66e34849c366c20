/*
 * Turns --fold and --encoding into loading options and loads a dictionary with or without folding.
 * The table's handlers store the values in a FoldChoice during parsing, Options then checks the
 * pair and fills in defaults, and LoadMaybeFolded picks the loader by the result. The handlers
 * hold a reference to the FoldChoice, so it must outlive the table, and Options must wait until
 * parsing is over.
 */
#include "cli/fold_options.h"

#include <string>
#include <string_view>

#include "cli/tool_main.h"
#include "dictionary/dic_load.h"
#include "platform/shown_text.h"

namespace tessellon::cli {

std::optional<dictionary::FoldOptions> FoldChoice::Options(bool count_words) const {
  // The check sits here and not in the --encoding handler, because --encoding may come before
  // --fold on the line.
  if (!rule) {
    if (encoding) throw UsageError("--encoding needs --fold: a list is folded to be decoded");
    return std::nullopt;
  }
  dictionary::FoldOptions options;
  options.rule = *rule;
  options.encoding = encoding.value_or(dictionary::TextEncoding::kDetect);
  options.count_words = count_words;
  return options;
}

std::vector<Option> FoldOptionTable(FoldChoice& choice) {
  return {
      {"fold", 0, "RULE",
       "fold a plain-text dictionary into the letters a to z as it is loaded, as crosswords "
       "write words: accented letters become their base letters, letters written with two as "
       "the language writes them (sharp s as ss, the ligatures ae and oe as ae and oe, o with "
       "stroke as o, thorn as th). RULE de writes a, o and u with umlaut as ae, oe and ue "
       "(German); latin, the default, drops the umlaut too. Words of another script (Greek, "
       "Cyrillic) are skipped. A compressed file is taken as it is.",
       [&choice](std::string_view value) {
         // The value is optional, so a bare --fold also arrives here and relies on FoldRuleNamed
         // to supply the default rule. getopt_long takes an optional value only after "=": in
         // "--fold de" the "de" is an operand.
         choice.rule = dictionary::FoldRuleNamed(value);
         if (!choice.rule) {
           throw UsageError("--fold takes the rule latin or de, not \"" +
                            platform::ShownText(value) + "\"");
         }
       },
       "", /*value_optional=*/true},
      {"encoding", 0, "E",
       "with --fold: the list's encoding, utf-8, iso-8859-1 or iso-8859-15. By default UTF-8 "
       "when the list is valid UTF-8, else ISO-8859-15 when it holds one of the letters that "
       "ISO-8859-1 lacks (S, Z and Y with their accents, the ligature oe), else ISO-8859-1.",
       [&choice](std::string_view value) {
         choice.encoding = dictionary::TextEncodingNamed(value);
         if (!choice.encoding) {
           throw UsageError("--encoding takes utf-8, iso-8859-1 or iso-8859-15, not \"" +
                            platform::ShownText(value) + "\"");
         }
       },
       "utf-8, iso-8859-1 or iso-8859-15"},
  };
}

bool LoadMaybeFolded(dictionary::TDic& dic, const std::string& name,
                     const std::optional<dictionary::FoldOptions>& fold,
                     dictionary::FoldReport* report, const std::vector<std::size_t>& lengths) {
  dictionary::TextReadOptions plain;
  plain.lengths = lengths;
  if (!fold) {
    // No lengths means no filter, so the ordinary loader serves. Success of either loader is read
    // from dic.Loaded afterwards.
    if (lengths.empty()) {
      dic.LoadDicFile(name);
    } else {
      dictionary::LoadDicFileOfLengths(dic, name, plain);
    }
    return dic.Loaded;
  }
  const std::optional<dictionary::FoldReport> folded =
      dictionary::LoadFoldedDicFile(dic, name, *fold, plain);
  // The caller's report is left untouched when loading fails, and null means that none is wanted.
  if (folded && report != nullptr) *report = *folded;
  return folded.has_value();
}

std::string FoldRuleName(dictionary::FoldRule rule) {
  return rule == dictionary::FoldRule::kGerman ? "de" : "latin";
}

}  // namespace tessellon::cli
