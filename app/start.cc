/*
 * Settles what can be settled before Qt's application object exists: the program's own options,
 * whether a display is named, and how a failed start is reported. AnswerOwnOptions checks the
 * arguments in order and yields an exit status, or nothing when the window is to open.
 * NoDisplayGuard then surrounds Qt's start: its constructor installs HoldMessage, which queues
 * messages in one static list and turns a fatal one into ReportNoDisplay's line and the end of the
 * process. Its destructor restores the earlier handler first and then passes the queue on.
 */
#include "app/start.h"

#include <unistd.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shown_text.h"
#include "platform/version.h"

namespace tessellon::app {

// The options and exit statuses named here have to agree with AnswerOwnOptions. The text is
// printed with fputs, so a percent sign in it would need no doubling.
const char kProgramHelp[] =
    "Usage: tessellon [OPTION]... [QT-OPTION]...\n"
    "\n"
    "Opens the Tessellon window, which finds word squares: n words of n letters that\n"
    "read the same across and down. Type the first word (the top row and the left\n"
    "column) into the box and click Search; every square the dictionary completes is\n"
    "listed, numbered, then the run time. A click on STOP ends a long search.\n"
    "\n"
    "The dictionary is the \"Large Dictionary\" named in Dic.ini, else the bundled\n"
    "Full.Dic; when neither exists a file chooser asks for one (any word list will\n"
    "do, such as those in /usr/share/dict) and the choice is remembered in Dic.ini.\n"
    "\n"
    "  -h, --help          show this help and exit.\n"
    "  -V, --version       show the version and exit.\n"
    "\n"
    "QT-OPTIONs are Qt's own, such as -platform NAME, -style NAME and -reverse. The\n"
    "program takes no other argument: anything else is a usage error (status 2).\n"
    "\n"
    "Without a display the program says so and exits with status 1: tessellon-search\n"
    "runs the same search in a terminal, and tessellon-dict works on dictionary\n"
    "files.\n";

namespace {

// Qt's own options, which the application object takes from the command line: with a value
// (as the next argument or after '='), and without one. Qt takes them with one dash or two.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "name",    "title",
    "visual",      "fontengine",
};
// Names stand without dashes, as AnswerOwnOptions strips them before it searches.
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                         "dograb",  "sync",        "testability"};

// A usage error: one line, exit status 2.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "tessellon: %s (see tessellon --help)\n", message.c_str());
  return 2;
}

}  // namespace

// argv is read but not changed, so Qt's options are still there for the application object.
std::optional<int> AnswerOwnOptions(int argc, char** argv) {
  // The user's locale, as the application object takes it later: a refused argument is shown
  // by the terminal's characters (platform::ShownText).
  std::setlocale(LC_ALL, "");
  // Both are just noted in the loop and answered after it, so a wrong argument anywhere wins:
  // `--help foo` is a usage error with status 2.
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version" || arg == "-V") {
      version = true;
      continue;
    }
    if (arg.starts_with("--help=") || arg.starts_with("--version=")) {
      return UsageError(std::string(arg.substr(0, arg.find('='))) + " takes no value");
    }
    // Refuses plain words, the empty argument and a lone "-". The length test also guarantees that
    // arg[1] below exists.
    if (arg.size() < 2 || arg[0] != '-') {
      return UsageError("unexpected argument '" + platform::ShownText(arg) +
                        "': the window opens no file");
    }
    // "--style=fusion" and "-style=fusion" both become "style=fusion" here and "style" after the
    // cut at '='. Without '=', `equals` is npos and substr keeps the whole name.
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool value_given = equals != std::string_view::npos;
    name = name.substr(0, equals);
    if (std::find(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), name) !=
        std::end(kQtOptionsWithValue)) {
      // The value is skipped unexamined: in "-platform offscreen" the second word would otherwise
      // be refused as an unexpected argument. It may even look like an option: "-title --help"
      // sets a title.
      if (!value_given) {
        if (i + 1 == argc) return UsageError(std::string(arg) + " needs a value");
        ++i;
      }
      continue;
    }
    // A flag with a value, such as "-reverse=1", does not match and ends as the unknown option
    // '-reverse'.
    if (!value_given &&
        std::find(std::begin(kQtFlags), std::end(kQtFlags), name) != std::end(kQtFlags)) {
      continue;
    }
    return UsageError("unknown option '" + platform::ShownText(arg.substr(0, arg.find('='))) + "'");
  }
  // Tested before the version, so help wins when both are given, in either order.
  if (help) {
    std::fputs(kProgramHelp, stdout);
    return 0;
  }
  if (version) {
    std::printf("tessellon %s\n%s", platform::kVersion, platform::kVersionNotice);
    return 0;
  }
  return std::nullopt;
}

namespace {

// A variable set to the empty string counts as not set.
bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The message's context is left out because QMessageLogContext cannot be copied; the destructor of
// NoDisplayGuard passes an empty one instead.
struct HeldMessage {
  QtMsgType type;
  QString text;
};

// Qt's handler is a plain function without user data, so the queue has to be reachable from a
// static place. It is created on first use.
std::vector<HeldMessage>& HeldMessages() {
  static std::vector<HeldMessage> messages;
  return messages;
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    // Messages queued so far are dropped on this path; the user sees the one line alone.
    ReportNoDisplay();
    _exit(1);  // inside Qt's start: no destructors, no atexit handlers
  }
  HeldMessages().push_back({type, text});
}

}  // namespace

bool DisplayNamed(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return true;
    }
  }
  return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
         EnvironmentSet("WAYLAND_DISPLAY");
}

QString NoDisplayMessage() {
  QString tried;
  // With both variables set the texts join up: "... on the display WAYLAND_DISPLAY=wayland-0 nor
  // DISPLAY=:0".
  if (EnvironmentSet("WAYLAND_DISPLAY")) {
    tried = QStringLiteral("cannot open a window on the display WAYLAND_DISPLAY=") +
            qEnvironmentVariable("WAYLAND_DISPLAY");
  }
  if (EnvironmentSet("DISPLAY")) {
    tried = (tried.isEmpty() ? QStringLiteral("cannot open a window on the display DISPLAY=")
                             : tried + QStringLiteral(" nor DISPLAY=")) +
            qEnvironmentVariable("DISPLAY");
  }
  // Reached with `tried` empty when neither display variable is set; the platform variable is
  // named just in that case.
  if (tried.isEmpty()) {
    tried = EnvironmentSet("QT_QPA_PLATFORM")
                ? QStringLiteral("cannot open a window on the platform ") +
                      qEnvironmentVariable("QT_QPA_PLATFORM")
                : QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  return QStringLiteral("tessellon: ") + tried +
         QStringLiteral("; for a search in a terminal use tessellon-search WORD");
}

void ReportNoDisplay() {
  const QByteArray line = NoDisplayMessage().toLocal8Bit() + '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  // Needed before HoldMessage calls _exit, which does not flush stdio buffers.
  std::fflush(stderr);
}

NoDisplayGuard::NoDisplayGuard() : previous_(qInstallMessageHandler(HoldMessage)) {}

NoDisplayGuard::~NoDisplayGuard() {
  // Comes before the delivery below, so a message raised meanwhile goes straight to the earlier
  // handler and not back into the queue.
  qInstallMessageHandler(previous_);
  // Taking the list out leaves the static one empty, so a later guard does not deliver these
  // messages again.
  std::vector<HeldMessage> held = std::exchange(HeldMessages(), {});
  const QMessageLogContext context;
  for (const HeldMessage& message : held) {
    if (previous_ != nullptr) {
      previous_(message.type, context, message.text);
    } else {
      const QByteArray line = message.text.toLocal8Bit() + '\n';
      std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    }
  }
}

}  // namespace tessellon::app
