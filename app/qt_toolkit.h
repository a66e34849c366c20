#ifndef TESSELLON_APP_QT_TOOLKIT_H_
#define TESSELLON_APP_QT_TOOLKIT_H_

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/toolkit.h"

class QFileDialog;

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
  // InitialDir, with FileName preselected. The pattern "*.*" shows every file, as it does
  // on the system the filters were written for (here it would show only names with a
  // point: none of the word lists in /usr/share/dict). DefaultExt is added to a name without
  // an extension only when no file of that name exists (WithDefaultSuffix). On a confirmed
  // choice FileName becomes the chosen file's absolute path and FilterIndex the filter in
  // use.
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

// The patterns of each filter, as the chooser applies them on this system: "*.*" becomes
// "*" (every file).
std::vector<QStringList> QtFilterPatterns(const std::string& filter);

// Makes `chooser` apply `patterns` (one list per name filter, in order) to the filter
// selected now and whenever the user selects one, in place of the patterns in the filter's
// text, which stay what it shows. False when the chooser has no file system model to apply
// them to (a Qt that builds its chooser otherwise): its own patterns then stay.
bool ShowEveryFileForStarDotStar(QFileDialog& chooser, const std::vector<QStringList>& patterns);

// Gives `chooser` a size that shows a long name with its size, type and date, within the
// screen, and makes its detail view's columns as wide as their texts whenever a folder's names
// are in. False when it has no file system model or detail view (a Qt that builds its
// chooser otherwise): only the size is given then.
bool FitChooserToNames(QFileDialog& chooser);

// `path` with "." + `suffix` added when its file name has no point and nothing of that name
// exists (a picked or typed existing file is taken as it is); `path` itself otherwise.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

// The default extension without leading '*' and '.': "*.dic" -> "dic", ".txt" -> "txt".
QString QtDefaultSuffix(const std::string& default_ext);

}  // namespace tessellon::app

#endif  // TESSELLON_APP_QT_TOOLKIT_H_
