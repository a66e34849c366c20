// Fuzzing harness: edits of a dictionary file against a model (a map of words to markers).
//
// Input: a series of edits, each one byte and its words. The byte: bits 0-1 the edit (add,
// remove, mark, unmark), bits 2-3 the marker (A, B, C; 3 is A), bit 4 a dry run, bits 5-7
// the number of words less one. Each word: one byte, its length (low 5 bits, plus one; with
// bit 5 set, 16 more letters) and its letters from the next bytes (each byte's low 2 bits: a
// to d, so that words share long beginnings); a word cut short by the end of the input is
// taken as it is.
//
// Checks: each edit of the file (EditDicFile) reports what the model says, word by word; the
// file then holds the model's words with their markers, in order; a dry run or an edit that
// changes nothing leaves the file's bytes as they were; the letter index that loading learns
// is the one an index pass makes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_load.h"
#include "dictionary/entry_coding.h"
#include "fuzz/fuzz_check.h"
#include "platform/file_read.h"
#include "tests/support/edit_model.h"

namespace tessellon::dictionary {
namespace {

using Model = testing::EditModel;

void CheckFile(const std::string& path, const Model& model) {
  TDic dic{TDic::WithoutDicIni{}};
  FillFromFileBytes(dic, platform::ReadWholeFile(path), path);
  Model held;
  std::string last;
  dic.VisitWords([&](std::string_view word, bool a, bool b, bool c) {
    FUZZ_CHECK(held.empty() || std::string(word) > last);
    last = word;
    held[std::string(word)] = MarkBits(a, b, c);
  });
  FUZZ_CHECK(held == model);
  const auto learnt = dic.LetterStart;
  const auto longest = dic.MaxWordLength;
  dic.BuildLetterIndex();
  FUZZ_CHECK(dic.LetterStart == learnt);
  FUZZ_CHECK(dic.MaxWordLength == longest);
}

}  // namespace
}  // namespace tessellon::dictionary

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::dictionary;
  const std::string path = tessellon::fuzz::ScratchFolder() + "/edit.Dic";
  tessellon::fuzz::WriteFile(path, "");
  Model model;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t op = data[at++];
    FileEdit edit;
    edit.kind = static_cast<EditKind>(op & 3);
    const unsigned char marks[] = {kMarkABit, kMarkBBit, kMarkCBit, kMarkABit};
    edit.mark = marks[(op >> 2) & 3];
    edit.dry_run = (op & 0x10) != 0;
    const std::size_t count = (op >> 5) + 1U;
    for (std::size_t n = 0; n < count && at < size; ++n) {
      const std::uint8_t head = data[at++];
      std::size_t length = (head & 0x1F) + 1U + ((head & 0x20) != 0 ? 16 : 0);
      std::string word;
      for (; length > 0 && at < size; --length) {
        word.push_back(static_cast<char>('a' + (data[at++] & 3)));
      }
      if (!word.empty()) edit.words.push_back(word);
    }
    const std::string before = tessellon::platform::ReadWholeFile(path);
    Model after = model;
    const EditReport expected =
        tessellon::testing::ApplyEditToModel(after, edit.kind, edit.mark, edit.words);
    const FileEditResult result = EditDicFile(path, edit);
    FUZZ_CHECK(result.report.changed == expected.changed);
    FUZZ_CHECK(result.report.unchanged == expected.unchanged);
    FUZZ_CHECK(result.report.missing == expected.missing);
    FUZZ_CHECK(result.written == (!edit.dry_run && !expected.changed.empty()));
    FUZZ_CHECK(!result.plain_word_list);
    if (!result.written) {
      FUZZ_CHECK_SAME(tessellon::platform::ReadWholeFile(path), before);
    } else {
      model = after;
    }
    CheckFile(path, model);
  }
  return 0;
}
