#include "dictionary/dic_form.h"

#include "dictionary/dic.h"

namespace tessellon::dictionary {

TDicForm* DicForm = nullptr;

TDicForm::TDicForm() {
  OpenDialog1.Title = "Select a dictionary";
  OpenDialog1.Filter = "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*";
  OpenDialog1.DefaultExt = "*.dic";
  OpenDialog1.InitialDir = "";
  OpenDialog1.FilterIndex = 1;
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
