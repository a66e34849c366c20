#ifndef TESSELLON_CLI_FOLD_OPTIONS_H_
#define TESSELLON_CLI_FOLD_OPTIONS_H_

// --fold[=RULE] and --encoding E, the options with which both tools fold a plain word list
// into the letters a to z while they load it (dictionary/word_folding.h).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "dictionary/dic.h"
#include "dictionary/word_folding.h"

namespace tessellon::cli {

// What the two options asked for.
struct FoldChoice {
  std::optional<dictionary::FoldRule> rule;  // set by --fold
  std::optional<dictionary::TextEncoding> encoding;

  // The options of the folding to load with, or empty without --fold. Throws UsageError for
  // --encoding without --fold.
  std::optional<dictionary::FoldOptions> Options(bool count_words) const;
};

// The table entries of --fold and --encoding, which write into `choice`.
std::vector<Option> FoldOptionTable(FoldChoice& choice);

// Loads `name` into `dic`: folded by `fold` when it is given, else as LoadDicFile does. False
// when the file was not loaded (the loader has said why). `report` gets the fold's report.
// A plain text keeps only the words of `lengths` when it is not empty (the words a run needs).
bool LoadMaybeFolded(dictionary::TDic& dic, const std::string& name,
                     const std::optional<dictionary::FoldOptions>& fold,
                     dictionary::FoldReport* report = nullptr,
                     const std::vector<std::size_t>& lengths = {});

// The name of a rule as --fold takes it: "latin" or "de".
std::string FoldRuleName(dictionary::FoldRule rule);

}  // namespace tessellon::cli

#endif  // TESSELLON_CLI_FOLD_OPTIONS_H_
