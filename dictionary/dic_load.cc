#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dictionary/dic.h"
#include "dictionary/dic_edit.h"
#include "dictionary/dic_file.h"
#include "dictionary/dic_form.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/io_error.h"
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
  platform::UninitializedVector<char> data = platform::ReadWholeFileLarge(file_name);
  BusyCursor busy;
  // (Looked at before the bytes go to the reader: a file of zero bytes is said below.)
  const bool zero_bytes = IsAllZeroBytes(std::string_view(data.data(), data.size()));
  const std::size_t size = data.size();
  const CompressedReadReport report = FillFromFileBytes(*this, std::span<char>(data), file_name);
  platform::UninitializedVector<char>().swap(data);  // the file's bytes go before the messages
  Loaded = true;
  Modified = false;
  DicFileName = file_name;
  busy.Restore();
  if (report.Damaged()) {
    platform::CurrentToolkit().ShowMessage(DamageMessage(file_name, report));
  } else if (zero_bytes) {
    // A file of nothing but zero bytes (a sparse or preallocated file) is no word list:
    // loading it as an empty dictionary is said, not silent.
    platform::CurrentToolkit().ShowMessage(ZeroBytesMessage(file_name, size));
  }
}

}  // namespace tessellon::dictionary
