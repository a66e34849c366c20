#ifndef TESSELLON_TESTS_SUPPORT_EDIT_MODEL_H_
#define TESSELLON_TESTS_SUPPORT_EDIT_MODEL_H_

// The model of a dictionary's edits, which the edit tests and the edit fuzzing harness hold
// the dictionary to: a map of each word to its marker bits.

#include <map>
#include <string>
#include <vector>

#include "dictionary/dic_edit.h"

namespace tessellon::testing {

using EditModel = std::map<std::string, unsigned char>;

// What the edit does to `model`, and the report it must give: the named words sorted, each
// once, in the lists of dictionary::EditReport.
dictionary::EditReport ApplyEditToModel(EditModel& model, dictionary::EditKind kind,
                                        unsigned char mark, std::vector<std::string> words);

}  // namespace tessellon::testing

#endif  // TESSELLON_TESTS_SUPPORT_EDIT_MODEL_H_
