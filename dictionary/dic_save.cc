#include <algorithm>
#include <limits>
#include <string>

#include "dictionary/dic.h"
#include "dictionary/dic_file.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/toolkit.h"

namespace tessellon::dictionary {
platform::ModalResult TDic::QuerySave() {
  const platform::ModalResult answer = platform::CurrentToolkit().Confirm(
      "Save " + DicFileName + "?", platform::ConfirmButtons::kYesNoCancel);
  if (answer == platform::ModalResult::kYes) {
    SaveDicFile(DicFileName);
  }
  return answer;
}

void TDic::SaveDicFile(const std::string& Name) {
  if (platform::FileExists(Name) &&
      platform::CurrentToolkit().Confirm("Overwrite " + Name + "?",
                                         platform::ConfirmButtons::kYesNo) !=
          platform::ModalResult::kYes) {
    return;
  }
  // Either form is built in memory and then replaces the file in one step, so a failed
  // write leaves the old file as it was (and Modified with it).
  std::string data;
  if (IsPlainWordListName(Name)) {
    // The plain word list walks the range cursor over letters a..z, as a range of lengths 1
    // to MaxWordLength would, but writes every word: the cursor's 8-bit length bound (kept
    // as 255 for longer words) would drop words of more than 255 letters.
    const auto max_length = static_cast<std::uint8_t>(std::min(MaxWordLength, 255));
    SetRange('a', 1, 'z', max_length);
    data.reserve(EntryList.DataBytes() * 3);
    std::string word;
    bool mark_a = false;
    bool mark_b = false;
    bool mark_c = false;
    while (NextInRange(word, nullptr, mark_a, mark_b, mark_c,
                       std::numeric_limits<std::size_t>::max())) {
      data.append(word);
      data.append("\r\n");
    }
  } else {
    data = CompressedFileBytes(EntryList);
  }
  {
    // An edit of the same file at the same time (tessellon-dict add) is a read-modify-write
    // under this lock: the write waits for it, so it is not lost under the edit's.
    const platform::FileLock lock(Name);
    platform::WriteFileReplacing(Name, data);
  }
  Modified = false;
}

}  // namespace tessellon::dictionary
