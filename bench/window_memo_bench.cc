// How long the window takes to show a whole search report in its memo:
//   window_memo_bench DICTIONARY WORD REPORT
// The program folder is a temporary one whose Dic.ini names DICTIONARY, so the window loads
// it at its first activation as the program does. Then WORD goes into the edit box, Search
// is clicked, and the time runs until the run has returned and the memo holds the report.
// REPORT is tessellon-search's output for the same word: the memo must hold it line for
// line (the run-time line aside). Run on the offscreen platform (window_memo_bench.sh).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/main_window.h"
#include "app/qt_toolkit.h"
#include "dictionary/dic.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/toolkit.h"

namespace {

// Lines of `text` without their ends; a final line end opens no line.
QStringList Lines(const QString& text) {
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessellon;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DICTIONARY WORD REPORT\n", argv[0]);
    return 2;
  }
  app::Application application(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const std::string program_folder = QFile::encodeName(folder.path() + "/").toStdString();
  platform::SetProgramFolderForTesting(program_folder);
  platform::IniFile(program_folder + "Dic.ini")
      .WriteString("Files", "Large Dictionary",
                   QFile::encodeName(QFileInfo(QFile::decodeName(argv[1])).absoluteFilePath())
                       .toStdString());
  dictionary::MakeDictionaries();
  app::QtToolkit toolkit;
  platform::ScopedToolkit installed(toolkit);
  app::TForm1 form;
  app::Form1 = &form;

  QElapsedTimer clock;
  clock.start();
  form.show();
  while (!dictionary::PrimaryDic->Loaded && clock.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (!dictionary::PrimaryDic->Loaded) {
    std::fprintf(stderr, "the dictionary was not loaded\n");
    return 1;
  }
  const double load_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  form.Edit1->setText(QFile::decodeName(argv[2]));
  clock.restart();
  form.SearchBtn->click();  // returns when the run has, with the memo flushed
  const double search_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  QFile report_file(QFile::decodeName(argv[3]));
  if (!report_file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  const QStringList expected = Lines(QString::fromLatin1(report_file.readAll()));
  const QStringList shown = Lines(form.Memo1->toPlainText());
  bool same = shown.size() == expected.size() && !shown.isEmpty();
  for (qsizetype i = 0; same && i + 1 < shown.size(); ++i) same = shown[i] == expected[i];
  same = same && shown.last().startsWith(u"Run time (HH:MM:SS) ");

  std::printf("window load (first activation): %10.1f ms\n", load_ms);
  std::printf("window search to full memo:     %10.1f ms  (%lld lines in the memo, %s)\n",
              search_ms, static_cast<long long>(shown.size()),
              same ? "the whole report" : "NOT the report");
  return same ? 0 : 1;
}
