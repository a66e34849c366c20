#ifndef TESSELLON_APP_START_H_
#define TESSELLON_APP_START_H_

#include <QString>
#include <QStringList>
#include <QtMessageHandler>
#include <optional>

namespace tessellon::app {

// The program's own options, answered before the window toolkit starts (so they work without
// a display): `-h`/`--help` prints the usage, `-V`/`--version` the version, each exits 0.
// Qt's own options are left to Qt (-platform NAME, -style NAME, ...); any other argument is a
// usage error, one line on standard error, exit status 2. Returns the exit status when the
// program is done, std::nullopt when the window is to open.
std::optional<int> AnswerOwnOptions(int argc, char** argv);

// The usage that `tessellon --help` prints.
extern const char kProgramHelp[];

// Whether a window can be tried at all: QT_QPA_PLATFORM or -platform names a platform
// (offscreen, vnc, ... are Qt's business), or DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayNamed(int argc, char** argv);

// The one line, on standard error, for a display that is missing or cannot be reached. It
// names the display tried (none: neither variable is set) and tessellon-search for a search
// in a terminal.
QString NoDisplayMessage();
void ReportNoDisplay();

// While it lives, Qt's messages are held back, and a fatal one (the platform could not be
// started: no connection to the display, no platform plugin) prints NoDisplayMessage and
// ends the process with status 1 instead of Qt's abort. When it goes, the messages held back
// go on to the handler that was installed before.
class NoDisplayGuard {
 public:
  NoDisplayGuard();
  ~NoDisplayGuard();
  NoDisplayGuard(const NoDisplayGuard&) = delete;
  NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace tessellon::app

#endif  // TESSELLON_APP_START_H_
