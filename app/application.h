#ifndef TESSELLON_APP_APPLICATION_H_
#define TESSELLON_APP_APPLICATION_H_

#include <QApplication>
#include <QString>

namespace tessellon::app {

// The caption of the program's own boxes (messages and the error box) and of its window.
inline constexpr char kProgramCaption[] = "Tessellon";

// The application object. It is also the default error box: an exception that escapes an
// event handler (a dictionary that cannot be read, a Dic.ini that cannot be written) is
// caught where Qt delivers the event, its message is shown in a box, and the program goes on
// with the next event.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// The default error box: the message with an error icon and an OK button, modal over the
// program's current window.
void ShowErrorBox(const QString& message);

// The window that the program's boxes belong to: the open modal dialog, else the active
// window, else the first visible top-level window (where nothing hands out activation), or
// none.
QWidget* DialogParent();

}  // namespace tessellon::app

#endif  // TESSELLON_APP_APPLICATION_H_
