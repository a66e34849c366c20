/*
 * Takes each named word down one of two paths: a word the map lacks is added or reported missing
 * at once, while a word it holds goes through the switch, which decides whether the edit changes
 * it.
 */
#include "tests/support/edit_model.h"

#include <algorithm>

namespace tessellon::testing {

dictionary::EditReport ApplyEditToModel(EditModel& model, dictionary::EditKind kind,
                                        unsigned char mark, std::vector<std::string> words) {
  using dictionary::EditKind;
  // std::unique drops only neighbouring duplicates, so the sort must come first: b, a, b becomes
  // a, b.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  dictionary::EditReport report;
  for (const std::string& w : words) {
    const auto it = model.find(w);
    if (it == model.end()) {
      if (kind == EditKind::kAdd) {
        model[w] = 0;
        report.changed.push_back(w);
      } else {
        report.missing.push_back(w);
      }
      continue;
    }
    unsigned char& marks = it->second;
    bool changes = false;
    switch (kind) {
      case EditKind::kAdd:
        break;
      case EditKind::kRemove:
        changes = true;
        break;
      case EditKind::kMark:
        // Tested before the bits are set: marks 4 with mark 1 counts as changed and becomes 5.
        changes = (marks & mark) == 0;
        marks |= mark;
        break;
      case EditKind::kUnmark:
        changes = (marks & mark) != 0;
        marks &= static_cast<unsigned char>(~mark);
        break;
    }
    (changes ? report.changed : report.unchanged).push_back(w);
    // Erased last, because `marks` refers into this entry.
    if (kind == EditKind::kRemove) model.erase(it);
  }
  return report;
}

}  // namespace tessellon::testing
