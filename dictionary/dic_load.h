#ifndef TESSELLON_DICTIONARY_DIC_LOAD_H_
#define TESSELLON_DICTIONARY_DIC_LOAD_H_

// Loading without dialogs (dic_load.cc, beside TDic::LoadDicFile): what the window's load,
// the tools and the edits share.

#include <span>
#include <string>

#include "dictionary/compressed_reader.h"
#include "dictionary/dic.h"
#include "dictionary/text_reader.h"
#include "platform/io_error.h"

namespace tessellon::dictionary {

// "Dictionary file NAME not found", or "... is not a regular file" for a FIFO, a device or
// a pipe: why NAME is no dictionary file to read, the one wording of every loader. Empty when
// NAME is a regular file.
std::string DicFileProblem(const std::string& name);

// A dictionary file that an operation without dialogs cannot take as it is (missing, not a
// regular file, or in a form the operation cannot keep); nothing was changed. Its message is
// the one line the user sees; the tools exit with status 2 (a usage matter), where other
// IoErrors (a failing read or write, a damaged file, a lock not had) give status 1.
class DicFileRefused : public platform::IoError {
 public:
  using platform::IoError::IoError;
};

// Fills the empty entry list of `dic` from the bytes of a dictionary file, in the form they
// are in, as LoadDicFile does but without a dialog: the compressed form by its reader (what it
// skipped or repaired is in the report returned), plain text by the plain-text rules; then
// the letter index. Loaded, Modified and DicFileName stay as they are. A plain text of more
// letters than a dictionary can hold throws IoError naming `name`, the file the bytes are of.
// REQUIRES: dic.EntryList.Empty().
CompressedReadReport FillFromFileBytes(TDic& dic, std::string data, const std::string& name);
// The same on bytes held elsewhere, which the plain-text path overwrites.
CompressedReadReport FillFromFileBytes(TDic& dic, std::span<char> data, const std::string& name);
// The same, reading a plain text as `plain` says (which word lengths, how many threads).
CompressedReadReport FillFromFileBytes(TDic& dic, std::span<char> data, const std::string& name,
                                       const TextReadOptions& plain);
// The plain-text path of all three, whatever the first byte of `text` (which it overwrites).
// REQUIRES: dic.EntryList.Empty().
void FillFromPlainText(TDic& dic, std::span<char> text, const std::string& name,
                       const TextReadOptions& plain = {});

// LoadDicFile for a run that needs only the words of some lengths (plain.lengths): a plain
// text keeps those words alone, with every message, field and refusal of the whole load; a
// compressed file loads whole. The window and convert load whole.
void LoadDicFileOfLengths(TDic& dic, const std::string& name, const TextReadOptions& plain);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_LOAD_H_
