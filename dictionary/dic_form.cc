#include "dictionary/dic_form.h"

#include <filesystem>
#include <system_error>

#include "dictionary/dic.h"
#include "platform/ascii.h"

namespace tessellon::dictionary {

namespace {

// The filters' places (from 1) in the chooser's filter.
constexpr int kDictionaryFilter = 1;
constexpr int kAnyFileFilter = 3;

}  // namespace

TDicForm* DicForm = nullptr;

bool IsWordListFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  bool word_list = false;
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code not_regular;  // a link to nothing, say: not a word list either
    if (name.front() == '.' || !entry->is_regular_file(not_regular)) continue;
    const std::size_t point = name.rfind('.');
    if (point == std::string::npos) {
      // (Programs have no extension either: a portable program's folder is no word list.)
      const fs::perms executable =
          fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
      if ((entry->status(not_regular).permissions() & executable) == fs::perms::none) {
        word_list = true;
      }
    } else if (platform::LowerAscii(name.substr(point)) == ".dic") {
      return false;
    }
  }
  return word_list && !error;
}

TDicForm::TDicForm() {
  OpenDialog1.Title = "Select a dictionary";
  OpenDialog1.Filter = "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*";
  OpenDialog1.DefaultExt = "*.dic";
  OpenDialog1.InitialDir = "";
  OpenDialog1.FilterIndex = kDictionaryFilter;
}

void TDicForm::SelectFilterForFolder() {
  if (!OpenDialog1.FileName.empty()) return;  // a choice was made: its filter carries over
  OpenDialog1.FilterIndex =
      IsWordListFolder(OpenDialog1.InitialDir) ? kAnyFileFilter : kDictionaryFilter;
}

void TDicForm::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (PrimaryDic != nullptr && PrimaryDic->Loaded && PrimaryDic->Modified &&
      PrimaryDic->QuerySave() == platform::ModalResult::kCancel) {
    CanClose = false;
  }
  if (CanClose && SecondaryDic != nullptr && SecondaryDic->Loaded && SecondaryDic->Modified &&
      SecondaryDic->QuerySave() == platform::ModalResult::kCancel) {
    CanClose = false;
  }
}

TDicForm* EnsureDicForm() {
  // Its callers make it only when there is none; one made already is kept, with the
  // chooser's settings that carry over from one use to the next.
  if (DicForm == nullptr) {
    DicForm = new TDicForm();
  }
  return DicForm;
}

void DestroyDicForm() {
  delete DicForm;
  DicForm = nullptr;
}

}  // namespace tessellon::dictionary
