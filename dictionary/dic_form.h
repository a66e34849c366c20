#ifndef TESSELLON_DICTIONARY_DIC_FORM_H_
#define TESSELLON_DICTIONARY_DIC_FORM_H_

#include <string>

#include "platform/toolkit.h"

namespace tessellon::dictionary {

// The hidden form that holds the dictionary's file chooser. It is never shown; it is made on
// first need by EnsureDicForm and lives until DestroyDicForm (called when the main window,
// its owner, goes).
class TDicForm {
 public:
  TDicForm();

  // Asks both global dictionaries whether they may be dropped; false keeps the form open.
  void FormCloseQuery(bool& CanClose);

  // Picks the filter the chooser opens with in its InitialDir, until a file has been chosen
  // (then the filter of that choice stays): "Any file" in a folder of word lists without an
  // extension that holds no dictionary (*.dic), as /usr/share/dict is, where the first
  // filter would show an empty folder; the first filter elsewhere.
  void SelectFilterForFolder();

  std::string Caption = "DicForm";
  platform::OpenDialog OpenDialog1;
};

// Whether `folder` holds a file whose name has no extension (word lists such as
// "american-english"; hidden files, folders and programs do not count) and none ending in
// ".dic" in any letter case. An unreadable folder holds none.
bool IsWordListFolder(const std::string& folder);

// The one dictionary form: null until EnsureDicForm makes it (the first LoadLargeDic that
// finds no file, or the first LoadDicFile given an empty name). DestroyDicForm frees it and
// sets it back to null.
extern TDicForm* DicForm;
TDicForm* EnsureDicForm();
void DestroyDicForm();

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_FORM_H_
