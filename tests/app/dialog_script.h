#ifndef TESSELLON_TESTS_APP_DIALOG_SCRIPT_H_
#define TESSELLON_TESTS_APP_DIALOG_SCRIPT_H_

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

namespace tessellon::app::testing {

// Answers the program's modal dialogs on the user's behalf, in the order they open: a timer
// looks for the open modal dialog every few milliseconds (it runs inside the dialog's own
// event loop) and hands it to the next scripted answer. A dialog with no answer left is
// recorded in `unexpected` and rejected, so no test ever waits for a person.
class DialogScript : public QObject {
 public:
  using Answer = std::function<void(QWidget* dialog)>;

  DialogScript();

  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  bool Done() const { return answers_.empty(); }

  // Each dialog answered, as "TITLE: TEXT" for a message box and "TITLE" for a chooser.
  QStringList seen;
  QStringList unexpected;

 private:
  void Poll();

  std::deque<Answer> answers_;
  QPointer<QWidget> last_;
  QTimer timer_;
};

// How a dialog is described in `seen`.
QString Describe(QWidget* dialog);

// How a message box looks beyond its caption and text: "icon I, buttons B, default D" with
// Qt's numbers for the icon, the standard buttons shown and the default button.
QString BoxLook(QMessageBox* box);

// Answers for message boxes; `look`, when given, receives BoxLook of the box answered.
DialogScript::Answer PressButton(QMessageBox::StandardButton button, QString* look = nullptr);
DialogScript::Answer PressKey(Qt::Key key);
DialogScript::Answer CloseBox();
// Answers for the file chooser: confirm this file (absolute, or a name typed into the name
// box), or cancel. `check`, when given, looks at the chooser first.
DialogScript::Answer ChooseFile(const QString& name, std::function<void(QWidget*)> check = nullptr);
DialogScript::Answer CancelChooser(std::function<void(QWidget*)> check = nullptr);

}  // namespace tessellon::app::testing

#endif  // TESSELLON_TESTS_APP_DIALOG_SCRIPT_H_
