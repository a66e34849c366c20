// Tessellon: the desktop program. The dictionary module starts first (PrimaryDic, then
// SecondaryDic, each reading Dic.ini), then the application object, then the main window;
// the message loop runs until the main window is closed. The dictionaries live until the
// process ends.
//
// Before any of that, `--help` and `--version` are answered on standard output, and a
// missing display is told in one line (exit status 1) instead of Qt's abort.

#include <QFile>
#include <exception>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "app/qt_toolkit.h"
#include "app/start.h"
#include "dictionary/dic.h"
#include "platform/toolkit.h"

int main(int argc, char** argv) {
  if (const std::optional<int> done = tessellon::app::AnswerOwnOptions(argc, argv)) return *done;
  if (!tessellon::app::DisplayNamed(argc, argv)) {
    tessellon::app::ReportNoDisplay();
    return 1;
  }

  QString start_error;
  try {
    tessellon::dictionary::MakeDictionaries();
  } catch (const std::exception& error) {
    start_error = QFile::decodeName(error.what());
  }

  std::unique_ptr<tessellon::app::Application> application;
  {
    // A display that cannot be reached ends the program in one line, not in Qt's abort.
    const tessellon::app::NoDisplayGuard guard;
    application = std::make_unique<tessellon::app::Application>(argc, argv);
  }
  if (!start_error.isEmpty()) {
    tessellon::app::ShowErrorBox(start_error);
    return 1;
  }
  tessellon::app::QtToolkit toolkit;
  tessellon::platform::ScopedToolkit installed(toolkit);

  auto form = std::make_unique<tessellon::app::TForm1>();
  tessellon::app::Form1 = form.get();
  form->show();
  const int status = tessellon::app::Application::exec();
  tessellon::app::Form1 = nullptr;
  form.reset();
  return status;
}
