#ifndef TESSELLON_APP_QT_TOOLKIT_H_
#define TESSELLON_APP_QT_TOOLKIT_H_

#include <QString>
#include <QStringList>
#include <string>

#include "platform/toolkit.h"

namespace tessellon::app {

// The Qt side of the toolkit interface: the dictionary's messages, questions and file chooser
// as Qt dialogs, modal over the program's window (see DialogParent), the busy cursor as Qt's
// override cursor, and the yield as QCoreApplication::processEvents. Texts from the core are
// byte strings that may hold file names, so they are decoded as file names are (UTF-8).
class QtToolkit : public platform::Toolkit {
 public:
  // A box captioned "Tessellon" with an OK button.
  void ShowMessage(const std::string& text) override;
  // A box captioned "Confirm" with a question icon. Enter answers Yes (the default button);
  // Escape answers Cancel, or No where there is no Cancel; closing the box answers Cancel.
  platform::ModalResult Confirm(const std::string& text, platform::ConfirmButtons buttons) override;
  // A QFileDialog (Qt's own, the same on every desktop) that opens files but lets the user
  // type the name of a file that does not exist. It shows the Title, the Filter as name
  // filters with the filter FilterIndex selected, opens in the folder of FileName, else in
  // InitialDir, with FileName preselected, and adds DefaultExt to a name typed without an
  // extension. On a confirmed choice FileName becomes the chosen file's absolute path and
  // FilterIndex the filter in use.
  bool ExecuteOpenDialog(platform::OpenDialog& dialog) override;
  void SetBusyCursor() override;
  void SetNormalCursor() override;
  void ProcessMessages() override;
};

// The program-wide busy cursor on (stacked, as Qt's override cursors are) or off.
void ShowBusyCursor(bool busy);

// The chooser's filter, "description|patterns|description|patterns...", with patterns
// separated by ';', as Qt name filters: "Dictionaries (*.dic)|*.dic" -> "Dictionaries (*.dic)".
// A description that does not end in its patterns in parentheses gets them appended
// ("Words|*.txt;*.lst" -> "Words (*.txt *.lst)"); a description without patterns is dropped.
QStringList QtNameFilters(const std::string& filter);

// The default extension without leading '*' and '.': "*.dic" -> "dic", ".txt" -> "txt".
QString QtDefaultSuffix(const std::string& default_ext);

}  // namespace tessellon::app

#endif  // TESSELLON_APP_QT_TOOLKIT_H_
