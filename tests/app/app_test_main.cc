// The window tests: one Qt Test class per file, all in one program that runs as the real one
// does (our Application object, the Qt toolkit installed). The first argument may name the
// class to run ("MainWindowTest"); the rest goes to Qt Test. Windows are made on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/qt_toolkit.h"
#include "platform/toolkit.h"

namespace tessellon::app::testing {
QObject* NewApplicationTest();
QObject* NewMainWindowTest();
QObject* NewQtToolkitTest();
}  // namespace tessellon::app::testing

int main(int argc, char** argv) {
  using namespace tessellon::app;
  // Headless however the program is started; CTest sets the same.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application application(argc, argv);
  QtToolkit toolkit;
  tessellon::platform::ScopedToolkit installed(toolkit);

  struct Entry {
    const char* name;
    QObject* (*make)();
  };
  const Entry classes[] = {
      {"ApplicationTest", testing::NewApplicationTest},
      {"MainWindowTest", testing::NewMainWindowTest},
      {"QtToolkitTest", testing::NewQtToolkitTest},
  };
  std::vector<char*> args(argv, argv + argc);
  const char* only = nullptr;
  if (args.size() > 1 && args[1][0] != '-') {
    only = args[1];
    args.erase(args.begin() + 1);
  }
  int failures = 0;
  bool ran = false;
  for (const Entry& entry : classes) {
    if (only != nullptr && std::strcmp(only, entry.name) != 0) continue;
    ran = true;
    std::unique_ptr<QObject> test(entry.make());
    failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
  }
  if (!ran) {
    qWarning("no test class named %s", only);
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
