#include "dictionary/dic_load.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "dictionary/letter_index.h"
#include "dictionary/text_reader.h"
#include "dictionary/word_folding.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/string_list.h"
#include "platform/toolkit.h"

namespace tessellon::dictionary {
namespace {

// The busy cursor for the time of a load, also when the load ends in an error.
class BusyCursor {
 public:
  BusyCursor() { platform::CurrentToolkit().SetBusyCursor(); }
  ~BusyCursor() { Restore(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void Restore() {
    if (busy_) {
      busy_ = false;
      platform::CurrentToolkit().SetNormalCursor();
    }
  }

 private:
  bool busy_ = true;
};

// The steps of a load around the reading of the file: the save question, the emptied list,
// the chooser for an empty name, the message for a missing file, the busy cursor, the fields
// of a successful load and the messages after it. `fill` fills the empty list from the
// file's bytes (which it may overwrite) and returns what the compressed reader reported.
// False when no file was read.
template <typename Fill>
bool LoadWith(TDic& dic, const std::string& Name, Fill&& fill) {
  if (dic.Loaded && dic.Modified && dic.QuerySave() == platform::ModalResult::kCancel) {
    return false;
  }
  if (!dic.EntryList.Empty()) {
    dic.EntryList.Clear();
  }
  std::string file_name = Name;
  if (file_name.empty()) {
    if (DicForm == nullptr) {
      EnsureDicForm();
    }
    DicForm->OpenDialog1.Execute();  // a cancel leaves the last chosen name (or none)
    file_name = DicForm->OpenDialog1.FileName;
  }
  if (const std::string problem = DicFileProblem(file_name); !problem.empty()) {
    platform::CurrentToolkit().ShowMessage(problem);
    return false;
  }

  // The file is read once: the form test looks at the bytes in memory.
  platform::UninitializedVector<char> data = platform::ReadWholeFileLarge(file_name);
  BusyCursor busy;
  // (Looked at before the bytes go to the reader: a file of zero bytes is said below.)
  const bool zero_bytes = IsAllZeroBytes(std::string_view(data.data(), data.size()));
  const std::size_t size = data.size();
  const CompressedReadReport report = fill(std::span<char>(data), file_name);
  platform::UninitializedVector<char>().swap(data);  // the file's bytes go before the messages
  dic.Loaded = true;
  dic.Modified = false;
  dic.DicFileName = file_name;
  busy.Restore();
  if (report.Damaged()) {
    platform::CurrentToolkit().ShowMessage(DamageMessage(file_name, report));
  } else if (zero_bytes) {
    // A file of nothing but zero bytes (a sparse or preallocated file) is no word list:
    // loading it as an empty dictionary is said, not silent.
    platform::CurrentToolkit().ShowMessage(ZeroBytesMessage(file_name, size));
  }
  return true;
}

}  // namespace

std::string DicFileProblem(const std::string& name) {
  if (platform::FileExists(name)) {
    return std::string();
  }
  // A FIFO or a device is there, but is read as no dictionary file: say so, not "not found".
  return "Dictionary file " + name +
         (platform::IsSpecialFile(name) ? " is not a regular file" : " not found");
}

CompressedReadReport FillFromFileBytes(TDic& dic, std::string data, const std::string& name) {
  return FillFromFileBytes(dic, std::span<char>(data.data(), data.size()), name);
}

namespace {

// Fills the entries and the letter index of `dic` by build(entries, index), which returns
// false for a text of more letters than a dictionary can hold.
template <typename Build>
void FillEntries(TDic& dic, const std::string& name, Build&& build) {
  LetterIndex index;
  if (!build(dic.EntryList, index)) {
    throw platform::IoError("Dictionary file " + name +
                            " holds more than 4 GiB of letters, more than a dictionary can hold");
  }
  dic.SetLetterIndex(index);  // built with the entries
}

}  // namespace

void FillFromPlainText(TDic& dic, std::span<char> text, const std::string& name,
                       const TextReadOptions& plain) {
  FillEntries(dic, name, [&](platform::CompactStringList& entries, LetterIndex& index) {
    return BuildEntriesFromText(text, entries, &index, plain);
  });
}

CompressedReadReport FillFromFileBytes(TDic& dic, std::span<char> data, const std::string& name) {
  return FillFromFileBytes(dic, data, name, TextReadOptions{});
}

CompressedReadReport FillFromFileBytes(TDic& dic, std::span<char> data, const std::string& name,
                                       const TextReadOptions& plain) {
  const std::string_view bytes(data.data(), data.size());
  if (!IsCompressedForm(bytes)) {
    FillFromPlainText(dic, data, name, plain);
    return {};
  }
  const CompressedReadReport report = ReadCompressedEntries(bytes, dic.EntryList);
  if (report.letter_index) {
    // The reader learnt the index on its way through a sound file: no pass over the entries.
    dic.SetLetterIndex(*report.letter_index);
  } else {
    dic.BuildLetterIndex();  // the general reader keeps no index
  }
  return report;
}

void TDic::LoadDicFile(const std::string& Name) {
  LoadWith(*this, Name, [this](std::span<char> data, const std::string& file_name) {
    return FillFromFileBytes(*this, data, file_name);
  });
}

void LoadDicFileOfLengths(TDic& dic, const std::string& name, const TextReadOptions& plain) {
  LoadWith(dic, name, [&](std::span<char> data, const std::string& file_name) {
    return FillFromFileBytes(dic, data, file_name, plain);
  });
}

std::optional<FoldReport> LoadFoldedDicFile(TDic& dic, const std::string& name,
                                            const FoldOptions& options,
                                            const TextReadOptions& plain) {
  FoldReport report;
  const bool loaded = LoadWith(dic, name, [&](std::span<char> data, const std::string& file_name) {
    const std::string_view bytes(data.data(), data.size());
    if (IsWrittenCompressedFile(bytes)) {
      report.compressed_file = true;
      return FillFromFileBytes(dic, data, file_name);
    }
    FillEntries(dic, file_name, [&](platform::CompactStringList& entries, LetterIndex& index) {
      return BuildFoldedEntries(data, options, report, entries, &index, plain);
    });
    return CompressedReadReport{};
  });
  if (!loaded) {
    return std::nullopt;
  }
  return report;
}

}  // namespace tessellon::dictionary
