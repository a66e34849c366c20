// Saves a picture of the main window after a search, as a user sees it:
//   xvfb-run -a -s "-screen 0 1280x1024x24" tessellon_window_screenshot OUT.png [WORD]
// The program starts as the real one does (Full.Dic beside it), searches for WORD (BIT by
// default; an empty WORD searches nothing and shows the introduction) and saves the window's
// picture.

#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/main_window.h"
#include "app/qt_toolkit.h"
#include "dictionary/dic.h"
#include "platform/toolkit.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [WORD]\n", argv[0]);
    return 2;
  }
  tessellon::dictionary::MakeDictionaries();
  tessellon::app::Application application(argc, argv);
  tessellon::app::QtToolkit toolkit;
  tessellon::platform::ScopedToolkit installed(toolkit);
  tessellon::app::TForm1 form;
  tessellon::app::Form1 = &form;
  const QString out = QFile::decodeName(argv[1]);
  const QString word = argc > 2 ? QFile::decodeName(argv[2]) : QStringLiteral("BIT");
  form.show();
  int status = 1;
  QTimer::singleShot(500, &form, [&] {
    if (!word.isEmpty()) {
      form.Edit1->setText(word);
      form.SearchBtn->click();
      form.Memo1->verticalScrollBar()->setValue(0);
    }
    QTimer::singleShot(300, &form, [&] {
      status = form.grab().save(out) ? 0 : 1;
      std::printf("%s: %dx%d, %d squares\n", qPrintable(out), form.width(), form.height(),
                  form.SolutionCount);
      form.close();
    });
  });
  tessellon::app::Application::exec();
  return status;
}
