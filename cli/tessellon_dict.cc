// tessellon-dict: converts dictionary files between their forms, lists the words of a range,
// prints facts about a file, and edits one. A thin main on the dictionary module: each
// command is a file of its own (dict_command.h).
#include "cli/dict_command.h"
#include "cli/tool_main.h"
#include "dictionary/dic_form.h"

int main(int argc, char** argv) {
  tessellon::cli::StartTool();
  const int status = tessellon::cli::RunTool(tessellon::cli::kDictProgram, [&] {
    return tessellon::cli::ParseDictCommandLine(argc, argv)();
  });
  tessellon::dictionary::DestroyDicForm();
  return status;
}
