#ifndef TESSELLON_PLATFORM_SCRIPTED_TOOLKIT_H_
#define TESSELLON_PLATFORM_SCRIPTED_TOOLKIT_H_

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit.h"

namespace tessellon::platform {

// A toolkit for tests: it records every message, question, chooser and cursor change in
// `log` and answers from a script given in advance. A dialog for which no answer was scripted
// is recorded in `unexpected` (and answered Cancel, No or "cancelled"), so a test can assert
// that nothing it did not expect was shown.
//
// Log lines:  "message: TEXT"   "confirm: TEXT [Yes/No]"   "confirm: TEXT [Yes/No/Cancel]"
//             "chooser: TITLE | INITIAL_DIR"   "busy"   "normal"   ("yield" is not logged)
class ScriptedToolkit : public Toolkit {
 public:
  // Queues the answer to the next confirmation box.
  void AnswerConfirm(ModalResult answer);
  // Queues the answer to the next chooser: a file name to confirm, or std::nullopt to cancel.
  void AnswerChooser(std::optional<std::string> file_name);

  void ShowMessage(const std::string& text) override;
  ModalResult Confirm(const std::string& text, ConfirmButtons buttons) override;
  bool ExecuteOpenDialog(OpenDialog& dialog) override;
  void SetBusyCursor() override;
  void SetNormalCursor() override;
  void ProcessMessages() override;

  // Everything shown, in order (see above).
  std::vector<std::string> log;
  // Dialogs that had no scripted answer, as their log lines.
  std::vector<std::string> unexpected;
  // Messages only, in order.
  std::vector<std::string> messages;
  // True while the busy cursor is shown.
  bool busy = false;
  int yields = 0;
  // Copy of the chooser's settings at its last Execute.
  std::optional<OpenDialog> last_chooser;

  // True when every scripted answer was used.
  bool ScriptUsedUp() const { return confirm_answers_.empty() && chooser_answers_.empty(); }

 private:
  std::deque<ModalResult> confirm_answers_;
  std::deque<std::optional<std::string>> chooser_answers_;
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_SCRIPTED_TOOLKIT_H_
