/*
 * Stands in for the user in tests by taking answers queued beforehand, first in, first out.
 * Confirmations and choosers have separate queues, so only the shared log shows how the two kinds
 * of dialog interleaved.
 */
#include "platform/scripted_toolkit.h"

#include <utility>

namespace tessellon::platform {

void ScriptedToolkit::AnswerConfirm(ModalResult answer) { confirm_answers_.push_back(answer); }

void ScriptedToolkit::AnswerChooser(std::optional<std::string> file_name) {
  chooser_answers_.push_back(std::move(file_name));
}

void ScriptedToolkit::ShowMessage(const std::string& text) {
  log.push_back("message: " + text);
  messages.push_back(text);
}

ModalResult ScriptedToolkit::Confirm(const std::string& text, ConfirmButtons buttons) {
  const bool with_cancel = buttons == ConfirmButtons::kYesNoCancel;
  std::string line = "confirm: " + text + (with_cancel ? " [Yes/No/Cancel]" : " [Yes/No]");
  log.push_back(line);
  if (confirm_answers_.empty()) {
    unexpected.push_back(std::move(line));
    // Cancel is returned only where the box offers it.
    return with_cancel ? ModalResult::kCancel : ModalResult::kNo;
  }
  const ModalResult answer = confirm_answers_.front();
  confirm_answers_.pop_front();
  return answer;
}

bool ScriptedToolkit::ExecuteOpenDialog(OpenDialog& dialog) {
  std::string line = "chooser: " + dialog.Title + " | " + dialog.InitialDir;
  log.push_back(line);
  // Copied before an answer is filled in, so FileName here is still what the caller passed.
  last_chooser = dialog;
  if (chooser_answers_.empty()) {
    unexpected.push_back(std::move(line));
    return false;
  }
  std::optional<std::string> answer = std::move(chooser_answers_.front());
  chooser_answers_.pop_front();
  // A scripted cancel returns false like an empty queue, but adds nothing to `unexpected`.
  if (!answer.has_value()) {
    return false;
  }
  dialog.FileName = std::move(*answer);
  return true;
}

void ScriptedToolkit::SetBusyCursor() {
  log.push_back("busy");
  busy = true;
}

void ScriptedToolkit::SetNormalCursor() {
  log.push_back("normal");
  // A flag, not a count: one call ends the busy state however many SetBusyCursor calls came
  // before.
  busy = false;
}

void ScriptedToolkit::ProcessMessages() { ++yields; }

}  // namespace tessellon::platform
