#include "platform/toolkit.h"

namespace tessellon::platform {
namespace {

// Stands in until a front end installs its toolkit: shows nothing, never waits, and answers
// so that nothing is done on the user's behalf.
class SilentToolkit : public Toolkit {
 public:
  void ShowMessage(const std::string&) override {}
  ModalResult Confirm(const std::string&, ConfirmButtons buttons) override {
    return buttons == ConfirmButtons::kYesNoCancel ? ModalResult::kCancel : ModalResult::kNo;
  }
  bool ExecuteOpenDialog(OpenDialog&) override { return false; }
  void SetBusyCursor() override {}
  void SetNormalCursor() override {}
  void ProcessMessages() override {}
};

SilentToolkit& Silent() {
  static SilentToolkit silent;
  return silent;
}

Toolkit* current_toolkit = nullptr;

}  // namespace

bool OpenDialog::Execute() { return CurrentToolkit().ExecuteOpenDialog(*this); }

Toolkit& CurrentToolkit() { return current_toolkit != nullptr ? *current_toolkit : Silent(); }

void SetCurrentToolkit(Toolkit* toolkit) { current_toolkit = toolkit; }

ScopedToolkit::ScopedToolkit(Toolkit& toolkit) : previous_(current_toolkit) {
  SetCurrentToolkit(&toolkit);
}

ScopedToolkit::~ScopedToolkit() { SetCurrentToolkit(previous_); }

}  // namespace tessellon::platform
