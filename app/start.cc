#include "app/start.h"

#include <unistd.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/version.h"

namespace tessellon::app {

const char kProgramHelp[] =
    "Usage: tessellon [--help] [--version] [Qt options]\n"
    "\n"
    "Opens the Tessellon window, which finds word squares: n words of n letters that read\n"
    "the same across and down. Type the first word (the top row and the left column) into\n"
    "the box and click Search; every square the dictionary completes is listed, numbered,\n"
    "then the run time. A click on STOP ends a long search.\n"
    "\n"
    "The dictionary is the \"Large Dictionary\" named in Dic.ini, else the bundled Full.Dic;\n"
    "when neither exists a file chooser asks for one (any word list will do, such as those in\n"
    "/usr/share/dict) and the choice is remembered in Dic.ini.\n"
    "\n"
    "  --help       this text.\n"
    "  --version    the version.\n"
    "\n"
    "Other options are Qt's, such as -platform NAME and -style NAME.\n"
    "\n"
    "Without a display the program says so and exits with status 1: tessellon-search runs\n"
    "the same search in a terminal, and tessellon-dict works on dictionary files.\n";

std::optional<int> AnswerOwnOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kProgramHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tessellon %s\n%s", platform::kVersion, platform::kVersionNotice);
      return 0;
    }
  }
  return std::nullopt;
}

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

struct HeldMessage {
  QtMsgType type;
  QString text;
};

std::vector<HeldMessage>& HeldMessages() {
  static std::vector<HeldMessage> messages;
  return messages;
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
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
  if (EnvironmentSet("WAYLAND_DISPLAY")) {
    tried = QStringLiteral("cannot open a window on the display WAYLAND_DISPLAY=") +
            qEnvironmentVariable("WAYLAND_DISPLAY");
  }
  if (EnvironmentSet("DISPLAY")) {
    tried = (tried.isEmpty() ? QStringLiteral("cannot open a window on the display DISPLAY=")
                             : tried + QStringLiteral(" nor DISPLAY=")) +
            qEnvironmentVariable("DISPLAY");
  }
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
  std::fflush(stderr);
}

NoDisplayGuard::NoDisplayGuard() : previous_(qInstallMessageHandler(HoldMessage)) {}

NoDisplayGuard::~NoDisplayGuard() {
  qInstallMessageHandler(previous_);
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
