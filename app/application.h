#ifndef TESSELLON_APP_APPLICATION_H_
#define TESSELLON_APP_APPLICATION_H_

#include <QApplication>
#include <QIcon>
#include <QString>
#include <exception>

namespace tessellon::app {

// The caption of the program's own boxes (messages and the error box) and of its window.
inline constexpr char kProgramCaption[] = "Tessellon";

// The application object. The window's handlers show their own errors (ShowingErrors), so
// that no exception unwinds through Qt's event dispatch; an exception that still escapes a
// handler is caught here, where Qt delivers the event, and shown in the same box, and the
// program goes on with the next event.
// It names the program ("tessellon", the version, the desktop file of the application id)
// and gives every window the program's icon.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// The program's icon (a small letter grid), at the sizes built into the program.
QIcon ProgramIcon();

// The default error box: the message with an error icon and an OK button, modal over the
// program's current window.
void ShowErrorBox(const QString& message);
// The text of the error box for a caught exception: its message for a std::exception (a
// dictionary that cannot be read, a Dic.ini that cannot be written), else "Unexpected error".
// An allocation failure, whose own text ("std::bad_alloc") tells a user nothing, gives
// "Not enough memory to DOING." with what was being done ("load the dictionary FILE"), or
// "Not enough memory to finish what was being done." when DOING is empty.
QString ErrorText(const std::exception_ptr& error, const QString& doing = {});
// The error box with that text.
void ShowErrorBox(const std::exception_ptr& error, const QString& doing = {});

// Runs an event handler: an exception from it goes no further than the error box, and the
// program goes on. doing() says what the handler does, for the box; it is asked only after
// an error.
template <typename Handler, typename Doing>
void ShowingErrors(Handler&& handler, Doing&& doing) {
  try {
    handler();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    QString what;
    try {
      what = doing();
    } catch (...) {
    }
    ShowErrorBox(error, what);
  }
}

// The window that the program's boxes belong to: the open modal dialog, else the active
// window, else the first visible top-level window (where nothing hands out activation), or
// none.
QWidget* DialogParent();

}  // namespace tessellon::app

#endif  // TESSELLON_APP_APPLICATION_H_
