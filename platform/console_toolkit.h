#ifndef TESSELLON_PLATFORM_CONSOLE_TOOLKIT_H_
#define TESSELLON_PLATFORM_CONSOLE_TOOLKIT_H_

#include <cstdio>
#include <string>

#include "platform/toolkit.h"

namespace tessellon::platform {

// The toolkit of the command-line tools. Messages go to standard error, each on its own line.
// With `assume_yes` (the tools' --yes) every question is answered Yes, silently. Otherwise a
// question is asked on the terminal when standard input is one ("Overwrite out.dic? [y/N] ", or
// "[y/N/c] " where Cancel is offered; y or yes answers Yes, c or cancel Cancel, anything else No,
// and the end of input No, or Cancel where offered); when it is not a terminal the question is
// answered No and printed with its answer, so the user sees why nothing was written. The chooser is
// never shown: it counts as cancelled. Cursors and yields do nothing.
class ConsoleToolkit : public Toolkit {
 public:
  explicit ConsoleToolkit(bool assume_yes, std::FILE* in = stdin, std::FILE* err = stderr);

  void ShowMessage(const std::string& text) override;
  ModalResult Confirm(const std::string& text, ConfirmButtons buttons) override;
  bool ExecuteOpenDialog(OpenDialog& dialog) override;
  void SetBusyCursor() override {}
  void SetNormalCursor() override {}
  void ProcessMessages() override {}

  // What every message and question begins with (a tool's "tessellon-dict: ").
  void set_prefix(std::string prefix) { prefix_ = std::move(prefix); }

  // Number of questions answered other than Yes; a tool that then wrote nothing says so.
  int declined() const { return declined_; }

 private:
  bool assume_yes_;
  std::FILE* in_;
  std::FILE* err_;
  std::string prefix_;
  int declined_ = 0;
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_CONSOLE_TOOLKIT_H_
