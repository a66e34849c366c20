#ifndef TESSELLON_DICTIONARY_DIC_FILE_H_
#define TESSELLON_DICTIONARY_DIC_FILE_H_

// The dictionary file forms of entry_coding.h: the form test, the form a save writes, and the
// bytes of the compressed form (dic_file.cc). The readers are compressed_reader.h and
// text_reader.h; loading is dic_load.h.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace tessellon::dictionary {

// The form test: true when the file is in the compressed form, that is when the first byte of
// its first line has bit 7 set. A file whose first line is empty is judged by its first line
// that is not, so a compressed file that has gained a blank line at the top is still read as
// one; a file with no such line (an empty file among them) is plain text without words. A
// UTF-8 byte-order mark at the start is passed over: it begins a plain text.
bool IsCompressedForm(std::string_view data);

// The form a save writes: true (the plain word list) when the name's extension is ".txt" in
// any letter case; every other name, with or without an extension, gets the compressed form.
bool IsPlainWordListName(std::string_view name);

// The bytes of the compressed file of `entries`: each entry followed by CR LF.
std::string CompressedFileBytes(const platform::CompactStringList& entries);

// True for data of one byte or more, every one of them 0: a sparse or preallocated file, which
// loads as plain text without words.
bool IsAllZeroBytes(std::string_view data);
// The message of such a load: "Dictionary file NAME holds no words: its N bytes are all zero".
std::string ZeroBytesMessage(const std::string& name, std::size_t size);

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_FILE_H_
