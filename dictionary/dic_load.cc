#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "platform/files.h"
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

}  // namespace

void TDic::LoadDicFile(const std::string& Name) {
  if (Loaded && Modified && QuerySave() == platform::ModalResult::kCancel) {
    return;
  }
  if (!EntryList.Empty()) {
    EntryList.Clear();
  }
  std::string file_name = Name;
  if (file_name.empty()) {
    if (DicForm == nullptr) {
      EnsureDicForm();
    }
    DicForm->OpenDialog1.Execute();  // a cancel leaves the last chosen name (or none)
    file_name = DicForm->OpenDialog1.FileName;
  }
  if (!platform::FileExists(file_name)) {
    // A FIFO or a device is there, but is read as no dictionary file: say so, not "not found".
    platform::CurrentToolkit().ShowMessage(
        "Dictionary file " + file_name +
        (platform::IsSpecialFile(file_name) ? " is not a regular file" : " not found"));
    return;
  }

  // The file is read once: the form test looks at the bytes in memory.
  std::string data = platform::ReadWholeFile(file_name);
  const bool compressed = IsCompressedForm(data);
  BusyCursor busy;
  CompressedReadReport report;
  if (compressed) {
    report = ReadCompressedEntries(data, EntryList);
  } else {
    BuildEntriesFromText(data, EntryList);
  }
  if (report.letter_index) {
    // The reader learnt the index on its way through a sound file: the index that
    // BuildLetterIndex would make, without another pass over the entries.
    LetterStart = report.letter_index->start;
    MaxWordLength = static_cast<std::int32_t>(std::min<std::size_t>(
        report.letter_index->longest, std::numeric_limits<std::int32_t>::max()));
    IndexStale = false;
  } else {
    BuildLetterIndex();
  }
  Loaded = true;
  Modified = false;
  DicFileName = file_name;
  busy.Restore();
  if (report.Damaged()) {
    platform::CurrentToolkit().ShowMessage(DamageMessage(file_name, report));
  }
}

}  // namespace tessellon::dictionary
