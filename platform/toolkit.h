#ifndef TESSELLON_PLATFORM_TOOLKIT_H_
#define TESSELLON_PLATFORM_TOOLKIT_H_

#include <string>

namespace tessellon::platform {

// Answers of a confirmation box.
enum class ModalResult { kYes, kNo, kCancel };

// Buttons of a confirmation box.
enum class ConfirmButtons { kYesNo, kYesNoCancel };

// The file-open chooser: settings that carry over from one use to the next, and Execute,
// which asks the current toolkit to show it modally. After a confirmed choice Execute returns
// true and FileName holds the chosen file's full path (and FilterIndex the filter used);
// after a cancel it returns false and FileName is unchanged.
struct OpenDialog {
  std::string Title;
  // Pairs of "description|pattern", joined by '|', e.g. "Text files (*.txt)|*.txt".
  std::string Filter;
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;
  int FilterIndex = 1;  // counted from 1, as the chooser shows the filters

  bool Execute();
};

// What the core needs of a window toolkit. One implementation per front end: the Qt window,
// the console of the command-line tools, and a scripted one for tests.
class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A confirmation box captioned "Confirm" with a question icon; returns the button pressed.
  // Closing the box without a button counts as kCancel.
  virtual ModalResult Confirm(const std::string& text, ConfirmButtons buttons) = 0;
  // Shows the chooser modally; see OpenDialog.
  virtual bool ExecuteOpenDialog(OpenDialog& dialog) = 0;
  // The program-wide busy (hourglass) cursor, and back to the normal one.
  virtual void SetBusyCursor() = 0;
  virtual void SetNormalCursor() = 0;
  // Lets pending window messages run and returns when none is left.
  virtual void ProcessMessages() = 0;
};

// The toolkit the core talks to. The front end installs its own at start; until then a
// toolkit that shows nothing stands in, so that no core routine ever waits on a dialog nobody
// can see. It answers Cancel where Cancel is offered and No otherwise (the chooser:
// cancelled), so nothing is done on the user's behalf.
Toolkit& CurrentToolkit();
// Installs `toolkit` (not owned); nullptr restores the silent stand-in.
void SetCurrentToolkit(Toolkit* toolkit);

// Installs a toolkit for the lifetime of the object, restoring the one before afterwards.
class ScopedToolkit {
 public:
  explicit ScopedToolkit(Toolkit& toolkit);
  ~ScopedToolkit();
  ScopedToolkit(const ScopedToolkit&) = delete;
  ScopedToolkit& operator=(const ScopedToolkit&) = delete;

 private:
  Toolkit* previous_;
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_TOOLKIT_H_
