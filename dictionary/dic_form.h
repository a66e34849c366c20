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

  std::string Caption = "DicForm";
  platform::OpenDialog OpenDialog1;
};

// The one dictionary form: null until EnsureDicForm makes it (the first LoadLargeDic that
// finds no file, or the first LoadDicFile given an empty name). DestroyDicForm frees it and
// sets it back to null.
extern TDicForm* DicForm;
TDicForm* EnsureDicForm();
void DestroyDicForm();

}  // namespace tessellon::dictionary

#endif  // TESSELLON_DICTIONARY_DIC_FORM_H_
