// The main window on the offscreen platform: layout, the first activation and the dictionary
// it loads, the edit box, a search from the button and from the edit box, Stop, close during
// a run, the chooser when no dictionary is found, and the credit line's page.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "app/app_settings.h"
#include "app/main_window.h"
#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "dictionary/dic_ini.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "tests/app/dialog_script.h"

namespace tessellon::app::testing {
namespace {

// The fixture dictionary: for BIT, rows 2 and 3 have three candidates each and two squares
// can be completed (BIT ICE TEA, BIT ICE TEN); ICY and ION lead to no third row.
constexpr char kBitWords[] = "bit ice icy\nion Tea ten\ntin\n";

// Every line of the BIT report but the last (the run time).
const QStringList kBitReport = {
    "Check for word squares starting with BIT",
    "Check 3 words starting with I",
    "Check 3 words starting with T",
    "",
    "",
    "#1",
    "BIT",
    "ICE",
    "TEA",
    "",
    "#2",
    "BIT",
    "ICE",
    "TEN",
    "",
};

// The report of a first word no dictionary word fits (no dictionary loaded).
const QStringList kBitReportWithoutWords = {
    "Check for word squares starting with BIT",
    "Check 0 words starting with I",
    "Check 0 words starting with T",
    "",
    "No solutions found",
    "",
};

const QRegularExpression kRunTimeLine(
    QStringLiteral("^Run time \\(HH:MM:SS\\) \\d\\d:\\d\\d:\\d\\d$"));

// Every word of `length` letters over a..`last`, in order, one a line: for a first word of
// that length every filling of the free cells is a square.
std::string AllWords(int length, char last, const std::string& start = "") {
  if (static_cast<int>(start.size()) == length) return start + '\n';
  std::string words;
  for (char c = 'a'; c <= last; ++c) words += AllWords(length, last, start + c);
  return words;
}

// Every 4-letter word over a..e: for ABCD every filling of the free cells is a square
// (5^6 = 15625 of them), a run long enough to stop.
std::string AllWordsOverFiveLetters() { return AllWords(4, 'e'); }

class DesktopRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

// Swallows the window's activation events: a platform that hands out no activation.
class NoActivation : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::WindowActivate;
  }
};

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void StartShowsTheIntroductionBitAndNoStopPanel();
  void LayoutIsScaledFromTheTable_data();
  void LayoutIsScaledFromTheTable();
  void KeyboardOrderAndNoDefaultButton();
  void TypedLettersBecomeCapitals_data();
  void TypedLettersBecomeCapitals();
  void SearchGivesTheFullReport_data();
  void SearchGivesTheFullReport();
  void LongReportReachesTheMemoWhole();
  void StopPanelAndBusyCursorShowDuringARun();
  void StopClickEndsALongRunWithItsClosingLines();
  void CloseDuringARunStopsItAndClosesAfter();
  void FirstActivationOnlyLoadsTheDictionary();
  void WithoutDictionaryTheChooserAsksAndTheChoiceIsKept();
  void ChooserCancelReportsTheNameAndTheWindowWorks();
  void ErrorInTheFirstActivationShowsInABoxAndTheProgramGoesOn();
  void HandlerShowsItsOwnErrorOutsideEventDispatch();
  void OutOfMemoryInTheLoadSaysWhatWasBeingDone();
  void FailedWriteBackIsToldAndTheChoiceIsLoaded();
  void BadLargeDictionaryIsReportedAndTheWindowWorks_data();
  void BadLargeDictionaryIsReportedAndTheWindowWorks();
  void OnlyWebAddressesAreOpened_data();
  void OnlyWebAddressesAreOpened();
  void CreditLineClickOpensTheHomePage();
  void CreditLineWithNoBrowserSaysSoInABox();
  void MemoIsTheUsersToEditWithTheUsualMenu();
  void NotSmallerThanDesignedAndTheControlsKeepTheirPlaces();
  void EscapeLeavesARunAlone();
  void PastedTextLosesBlanksAtItsEnds_data();
  void PastedTextLosesBlanksAtItsEnds();

 private:
  QString Path(const QString& name) const { return folder_->filePath(name); }
  void Put(const QString& name, const std::string& bytes);
  // Makes the dictionaries (reading Dic.ini from the test's folder) and the window, shows it
  // and waits for its first activation to be over.
  void ShowWindow(bool activate = true);
  QStringList MemoLines() const;
  // Checks the memo against `expected` and a run-time line after it.
  void ExpectReport(const QStringList& expected);
  // Searches for BIT with the Search button and checks the report.
  void ExpectBitReport(const QStringList& expected);

  std::unique_ptr<QTemporaryDir> folder_;
  QByteArray saved_config_home_;
  std::unique_ptr<DialogScript> script_;
  NoActivation no_activation_;
  std::unique_ptr<TForm1> form_;
};

void MainWindowTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  platform::SetProgramFolderForTesting(QFile::encodeName(folder_->path() + "/").toStdString());
  // Where Dic.ini would go if the folder could not hold it: never the real user's.
  saved_config_home_ = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path("user-config")));
  script_ = std::make_unique<DialogScript>();
}

void MainWindowTest::cleanup() {
  form_.reset();
  Form1 = nullptr;
  const QStringList unexpected = script_->unexpected;
  const bool done = script_->Done();
  script_.reset();
  platform::SetProgramFolderForTesting("");
  if (saved_config_home_.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", saved_config_home_);
  }
  folder_.reset();
  QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(" / ")));
  QVERIFY2(done, "a scripted dialog never opened");
}

void MainWindowTest::Put(const QString& name, const std::string& bytes) {
  QFile file(Path(name));
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
           static_cast<qint64>(bytes.size()));
}

void MainWindowTest::ShowWindow(bool activate) {
  delete dictionary::PrimaryDic;
  delete dictionary::SecondaryDic;
  dictionary::MakeDictionaries();
  form_ = std::make_unique<TForm1>();
  Form1 = form_.get();
  if (!activate) form_->installEventFilter(&no_activation_);
  form_->show();
  // The first activation is over when every scripted dialog has been answered and the
  // window's own event loop has run once more.
  QTRY_VERIFY(script_->Done());
  QTest::qWait(20);
}

QStringList MainWindowTest::MemoLines() const { return form_->Memo1->toPlainText().split(u'\n'); }

void MainWindowTest::ExpectBitReport(const QStringList& expected) {
  form_->Edit1->setText(QStringLiteral("BIT"));
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  ExpectReport(expected);
}

void MainWindowTest::ExpectReport(const QStringList& expected) {
  QStringList lines = MemoLines();
  QVERIFY(!lines.isEmpty());
  const QString run_time = lines.takeLast();
  QCOMPARE(lines, expected);
  QVERIFY2(kRunTimeLine.match(run_time).hasMatch(), qPrintable(run_time));
}

void MainWindowTest::StartShowsTheIntroductionBitAndNoStopPanel() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  const QStringList intro = MemoLines();
  QCOMPARE(intro.size(), 23);
  QCOMPARE(form_->Memo1->toPlainText(), IntroductionText());
  // What the introduction shows: its heading, and the three small squares side by side.
  QCOMPARE(intro[0], QStringLiteral("Word squares"));
  QVERIFY(intro.contains("    A          O N          B I T"));
  QVERIFY(intro.contains("               N O          I C E"));
  QVERIFY(intro.contains("                            T E N"));
  QVERIFY(intro.contains("To add a word: tessellon-dict add FILE WORD"));
  // Every line fits the memo's width, so none wraps and the squares keep their shape.
  const int room = form_->Memo1->viewport()->width() -
                   2 * static_cast<int>(form_->Memo1->document()->documentMargin());
  for (const QString& line : intro) {
    QVERIFY2(form_->Memo1->fontMetrics().horizontalAdvance(line) < room, qPrintable(line));
  }
  QCOMPARE(form_->Edit1->text(), QStringLiteral("BIT"));
  QVERIFY(!form_->StopPanel->isVisible());
  QCOMPARE(form_->windowTitle(), QStringLiteral("Tessellon"));
  QCOMPARE(form_->Label1->text(), QStringLiteral("Enter  the 1st word of  word squares to build"));
  QCOMPARE(form_->StaticText1->text(), QString::fromUtf8(kCreditText));
  QCOMPARE(form_->StopPanel->text(), QStringLiteral("STOP"));
  // The first activation loaded Full.Dic and put the Stop panel over the input controls.
  QCOMPARE(dictionary::PrimaryDic->EntryList.Count(), std::size_t{7});
  QCOMPARE(form_->StopPanel->pos(), form_->Label1->pos());
  QVERIFY(!dictionary::SecondaryDic->Loaded);
  QVERIFY(!platform::FileExists(QFile::encodeName(Path("Dic.ini")).toStdString()));
}

void MainWindowTest::LayoutIsScaledFromTheTable_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");  // at 120 dpi
  QTest::addColumn<int>("font_pixels");
  QTest::addColumn<QString>("family");
  QTest::newRow("Label1") << "Label1" << QRect(592, 80, 145, 41) << 14 << "Arial";
  QTest::newRow("SearchBtn") << "SearchBtn" << QRect(596, 155, 86, 29) << 14 << "Arial";
  QTest::newRow("Memo1") << "Memo1" << QRect(41, 30, 528, 491) << 17 << "Courier New";
  QTest::newRow("Edit1") << "Edit1" << QRect(592, 120, 121, 24) << 14 << "Arial";
  QTest::newRow("StopPanel") << "StopPanel" << QRect(592, 80, 161, 121) << 23 << "Arial";
  QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 802, 597) << 14 << "Arial";
  QTest::newRow("StaticText1") << "StaticText1" << QRect(0, 597, 802, 23) << 17 << "Arial";
}

void MainWindowTest::LayoutIsScaledFromTheTable() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(int, font_pixels);
  QFETCH(QString, family);
  Put("Full.Dic", kBitWords);
  ShowWindow();
  const double scale = form_->logicalDpiX() / 120.0;
  QCOMPARE(form_->Scaled(1000), qRound(1000 * scale));
  QCOMPARE(form_->size(), QSize(form_->Scaled(802), form_->Scaled(620)));
  auto* control = form_->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  const QRect expected(form_->Scaled(geometry.left()), form_->Scaled(geometry.top()),
                       form_->Scaled(geometry.width()), form_->Scaled(geometry.height()));
  QCOMPARE(control->geometry(), expected);
  QCOMPARE(control->font().pixelSize(), form_->Scaled(font_pixels));
  QCOMPARE(control->font().family(), family);
  if (name == "StaticText1") {
    QVERIFY(control->font().bold());
    QVERIFY(control->font().underline());
    QCOMPARE(control->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(control->cursor().shape(), Qt::PointingHandCursor);
    // Docked: the credit line stays along the bottom edge and the panel takes the rest.
    form_->resize(form_->Scaled(900), form_->Scaled(700));
    QCOMPARE(control->geometry(), QRect(0, form_->Scaled(700) - form_->Scaled(23),
                                        form_->Scaled(900), form_->Scaled(23)));
    QCOMPARE(form_->Panel1->height(), form_->Scaled(700) - form_->Scaled(23));
    QCOMPARE(form_->SearchBtn->pos(), QPoint(form_->Scaled(596), form_->Scaled(155)));
  }
}

void MainWindowTest::KeyboardOrderAndNoDefaultButton() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  QCOMPARE(form_->focusWidget(), form_->SearchBtn);
  QTest::keyClick(form_->SearchBtn, Qt::Key_Tab);
  QCOMPARE(form_->focusWidget(), form_->Memo1);
  QTest::keyClick(form_->Memo1, Qt::Key_Tab);  // moves on, no tab character in the memo
  QCOMPARE(form_->focusWidget(), form_->Edit1);
  QCOMPARE(form_->Memo1->toPlainText(), IntroductionText());
  QTest::keyClick(form_->Edit1, Qt::Key_Tab);
  QCOMPARE(form_->focusWidget(), form_->SearchBtn);
  for (QWidget* skipped :
       {static_cast<QWidget*>(form_->StopPanel), static_cast<QWidget*>(form_->StaticText1),
        static_cast<QWidget*>(form_->Panel1), static_cast<QWidget*>(form_->Label1)}) {
    QCOMPARE(skipped->focusPolicy(), Qt::NoFocus);
  }
  // Enter in the edit box starts nothing: the button is not the default one.
  QVERIFY(!form_->SearchBtn->isDefault());
  QVERIFY(!form_->SearchBtn->autoDefault());
  QTest::keyClick(form_->Edit1, Qt::Key_Return);
  QTest::keyClick(form_->Edit1, Qt::Key_Enter);
  QCOMPARE(form_->Memo1->toPlainText(), IntroductionText());
  // The focused button answers Enter and Space.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    form_->Memo1->setPlainText(IntroductionText());
    QTest::keyClick(form_->SearchBtn, key);
    ExpectReport(kBitReport);
  }
}

void MainWindowTest::TypedLettersBecomeCapitals_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("cursor");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("after");
  QTest::addColumn<int>("cursor_after");
  QTest::newRow("letters") << "" << 0 << "word"
                           << "WORD" << 4;
  QTest::newRow("in the middle, cursor kept") << "AC" << 1 << "b"
                                              << "ABC" << 2;
  QTest::newRow("other characters stay") << "" << 0 << "a1-z ?"
                                         << "A1-Z ?" << 6;
  QTest::newRow("Latin-1 letters") << "" << 0 << QString::fromUtf8("\xc3\xa9\xc3\xbe")
                                   << QString::fromUtf8("\xc3\x89\xc3\x9e") << 2;
  QTest::newRow("no Latin-1 capital") << "" << 0 << QString::fromUtf8("\xc3\x9f\xc3\xbf\xc3\xb7")
                                      << QString::fromUtf8("\xc3\x9f\xc3\xbf\xc3\xb7") << 3;
  QTest::newRow("beyond Latin-1 refused")
      << "AB" << 2 << QString::fromUtf8("\xc5\x82") << "AB" << 2;
}

void MainWindowTest::TypedLettersBecomeCapitals() {
  QFETCH(QString, before);
  QFETCH(int, cursor);
  QFETCH(QString, typed);
  QFETCH(QString, after);
  QFETCH(int, cursor_after);
  Put("Full.Dic", kBitWords);
  ShowWindow();
  QLineEdit* edit = form_->Edit1;
  edit->setText(before);
  edit->setCursorPosition(cursor);
  for (const QChar c : typed) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &release);
  }
  QCOMPARE(edit->text(), after);
  QCOMPARE(edit->cursorPosition(), cursor_after);
  // A paste goes the same way.
  edit->clear();
  edit->insert(QStringLiteral("paste"));
  QCOMPARE(edit->text(), QStringLiteral("PASTE"));
  // Text set by the program gets capitals too.
  edit->setText(QStringLiteral("bIt"));
  QCOMPARE(edit->text(), QStringLiteral("BIT"));
}

void MainWindowTest::SearchGivesTheFullReport_data() {
  QTest::addColumn<bool>("from_edit_box");
  QTest::newRow("Search button") << false;
  QTest::newRow("click into the edit box") << true;
}

void MainWindowTest::SearchGivesTheFullReport() {
  QFETCH(bool, from_edit_box);
  Put("Full.Dic", kBitWords);
  ShowWindow();
  for (int run = 0; run < 2; ++run) {  // every run clears the memo and starts at #1
    if (from_edit_box) {
      QTest::mouseClick(form_->Edit1, Qt::LeftButton);
    } else {
      QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
    }
    ExpectReport(kBitReport);
    QCOMPARE(form_->SolutionCount, 2);
    QCOMPARE(form_->WordSize, 3);
  }
  // The search takes the word the box holds at the click.
  form_->Edit1->setText(QStringLiteral("TEN"));
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QCOMPARE(MemoLines().mid(0, 3),
           QStringList({"Check for word squares starting with TEN", "Check 0 words starting with E",
                        "Check 0 words starting with N"}));
}

void MainWindowTest::LongReportReachesTheMemoWhole() {
  Put("Full.Dic", AllWordsOverFiveLetters());
  ShowWindow();
  // The squares of ABCD in the order found: row 2 is B r22 r23 r24, row 3 C r23 r33 r34,
  // row 4 D r24 r34 r44, each row's candidates in alphabetical order.
  QStringList expected = {"Check for word squares starting with ABCD",
                          "Check 125 words starting with B", "Check 125 words starting with C",
                          "Check 125 words starting with D", ""};
  const QString letters = QStringLiteral("ABCDE");
  int number = 0;
  for (QChar r22 : letters)
    for (QChar r23 : letters)
      for (QChar r24 : letters)
        for (QChar r33 : letters)
          for (QChar r34 : letters)
            for (QChar r44 : letters) {
              expected << "" << QStringLiteral("#%1").arg(++number) << "ABCD"
                       << QString("B") + r22 + r23 + r24 << QString("C") + r23 + r33 + r34
                       << QString("D") + r24 + r34 + r44;
            }
  expected << "";
  form_->Edit1->setText(QStringLiteral("ABCD"));
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QCOMPARE(form_->SolutionCount, 15625);
  ExpectReport(expected);
  // Each paragraph's line count, which the scroll bar adds up, is the number of lines it
  // holds, in every paragraph of the report however the batches were cut.
  int counted_lines = 0;
  for (QTextBlock block = form_->Memo1->document()->firstBlock(); block.isValid();
       block = block.next()) {
    const int lines_held = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
    QVERIFY2(block.lineCount() == lines_held,
             qPrintable(QStringLiteral("paragraph %1: %2 lines counted, %3 held")
                            .arg(block.blockNumber())
                            .arg(block.lineCount())
                            .arg(lines_held)));
    counted_lines += lines_held;
  }
  QCOMPARE(counted_lines, static_cast<int>(expected.size()) + 1);
  // The scroll bar counts lines, also those of paragraphs not laid out yet.
  const int visible_lines =
      form_->Memo1->viewport()->height() / QFontMetrics(form_->Memo1->font()).lineSpacing();
  const int last_top_line = static_cast<int>(expected.size()) + 1 - visible_lines;
  QVERIFY2(qAbs(form_->Memo1->verticalScrollBar()->maximum() - last_top_line) <= 2,
           qPrintable(QString::number(form_->Memo1->verticalScrollBar()->maximum())));
  // A copy of the memo gives the same lines.
  form_->Memo1->selectAll();
  form_->Memo1->copy();
  QCOMPARE(QApplication::clipboard()->text(), form_->Memo1->toPlainText());
}

void MainWindowTest::StopPanelAndBusyCursorShowDuringARun() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  bool checked = false;
  bool panel_visible = false;
  bool busy = false;
  bool covers = false;
  bool on_top = false;
  QStringList memo_at_yield;
  // Runs at the run's first yield, after square #1.
  QTimer::singleShot(0, form_.get(), [&] {
    checked = true;
    panel_visible = form_->StopPanel->isVisible();
    busy = QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    const QRect panel = form_->StopPanel->geometry();
    covers = panel.contains(form_->Label1->geometry()) &&
             panel.contains(form_->Edit1->geometry()) &&
             panel.contains(form_->SearchBtn->geometry());
    on_top = true;
    for (QWidget* under :
         {static_cast<QWidget*>(form_->Label1), static_cast<QWidget*>(form_->Edit1),
          static_cast<QWidget*>(form_->SearchBtn)}) {
      const QPoint centre = under->geometry().center();
      if (form_->Panel1->childAt(centre) != form_->StopPanel) on_top = false;
    }
    memo_at_yield = MemoLines();
  });
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QVERIFY(checked);
  QVERIFY(panel_visible);
  QVERIFY(busy);
  QVERIFY(covers);
  QVERIFY(on_top);
  // What was written up to the yield was in the memo at the yield.
  QCOMPARE(memo_at_yield, kBitReport.mid(0, 9));
  // Afterwards the panel is hidden, the cursor normal, and the controls usable again.
  QVERIFY(!form_->StopPanel->isVisible());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(form_->Panel1->childAt(form_->SearchBtn->geometry().center()), form_->SearchBtn);
}

void MainWindowTest::StopClickEndsALongRunWithItsClosingLines() {
  Put("Full.Dic", AllWordsOverFiveLetters());
  ShowWindow();
  form_->Edit1->setText(QStringLiteral("ABCD"));
  // The click waits in the queue until the run yields, after square #1. The last row's loop
  // then runs to its end: the four other fillings of its last cell still appear.
  QTimer::singleShot(0, form_.get(), [&] { QTest::mouseClick(form_->StopPanel, Qt::LeftButton); });
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QCOMPARE(form_->Tag, 1);
  QCOMPARE(form_->SolutionCount, 5);
  QStringList lines = MemoLines();
  QVERIFY2(kRunTimeLine.match(lines.takeLast()).hasMatch(), "no run time at the end");
  QCOMPARE(lines.takeLast(), QString());
  QVERIFY(!lines.contains("No solutions found"));
  QCOMPARE(
      lines.mid(0, 5),
      QStringList({"Check for word squares starting with ABCD", "Check 125 words starting with B",
                   "Check 125 words starting with C", "Check 125 words starting with D", ""}));
  QCOMPARE(lines.size(), 5 + 5 * 6);
  for (int square = 1; square <= 5; ++square) {
    const QStringList rows = lines.mid(5 + (square - 1) * 6, 6);
    QCOMPARE(rows.mid(0, 3), QStringList({"", QStringLiteral("#%1").arg(square), "ABCD"}));
    QCOMPARE(rows[5], QStringLiteral("DAA%1").arg(QChar(u'A' + square - 1)));
  }
  QVERIFY(!form_->StopPanel->isVisible());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  // The next run starts afresh.
  form_->Edit1->setText(QStringLiteral("BIT"));
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QCOMPARE(form_->Tag, 0);
  QCOMPARE(MemoLines().first(), QStringLiteral("Check for word squares starting with BIT"));
}

void MainWindowTest::CloseDuringARunStopsItAndClosesAfter() {
  Put("Full.Dic", AllWordsOverFiveLetters());
  ShowWindow();
  form_->Edit1->setText(QStringLiteral("ABCD"));
  bool closed_at_once = true;
  bool visible_during_run = false;
  int second_start_lines = -1;
  QTimer::singleShot(0, form_.get(), [&] {
    closed_at_once = form_->close();
    visible_during_run = form_->isVisible();
    // A second start from a yield is refused and leaves the run's report alone.
    const int before = static_cast<int>(MemoLines().size());
    form_->SearchBtn->click();
    second_start_lines = static_cast<int>(MemoLines().size()) - before;
  });
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QVERIFY(!closed_at_once);
  QVERIFY(visible_during_run);
  QCOMPARE(second_start_lines, 0);
  QCOMPARE(form_->SolutionCount, 5);  // stopped at the first yield
  QVERIFY(kRunTimeLine.match(MemoLines().last()).hasMatch());
  QVERIFY(!form_->isVisible());
  // Not running, a close closes at once.
  form_->show();
  QVERIFY(form_->close());
}

void MainWindowTest::FirstActivationOnlyLoadsTheDictionary() {
  Put("Full.Dic", kBitWords);
  // Shown where nothing hands out activation, as on a bare X server: the dictionary is
  // loaded all the same before the user can search.
  ShowWindow(/*activate=*/false);
  QCOMPARE(dictionary::PrimaryDic->EntryList.Count(), std::size_t{7});
  QCOMPARE(form_->StopPanel->pos(), form_->Label1->pos());
  // Coming back to the window does not load again.
  form_->removeEventFilter(&no_activation_);
  Put("Full.Dic", "one two\n");
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(form_.get(), &activate);
  form_->hide();
  form_->show();
  QTest::qWait(20);
  QCOMPARE(dictionary::PrimaryDic->EntryList.Count(), std::size_t{7});
  ExpectBitReport(kBitReport);
}

void MainWindowTest::WithoutDictionaryTheChooserAsksAndTheChoiceIsKept() {
  Put("my words.txt", kBitWords);
  const QString folder = folder_->path();
  QString directory;
  QString suffix;
  QStringList filters;
  script_->Then(ChooseFile(Path("my words.txt"), [&](QWidget* dialog) {
    auto* chooser = static_cast<QFileDialog*>(dialog);
    directory = chooser->directory().absolutePath();
    filters = chooser->nameFilters();
    suffix = chooser->defaultSuffix();
  }));
  ShowWindow();
  QCOMPARE(script_->seen, QStringList({"Select Large dictionary"}));
  QCOMPARE(directory, QDir(folder).absolutePath());
  QCOMPARE(filters, QStringList({"Dictionaries (*.dic)", "Text files (*.txt)", "Any file (*.*)"}));
  // The chooser's default extension is the dictionary's; the toolkit adds it by its own rule
  // (only to a new name without a point), not Qt's.
  QCOMPARE(dictionary::DicForm->OpenDialog1.DefaultExt, std::string("*.dic"));
  QCOMPARE(suffix, QString());
  const std::string chosen = QFile::encodeName(Path("my words.txt")).toStdString();
  const platform::IniFile ini(QFile::encodeName(Path("Dic.ini")).toStdString());
  QCOMPARE(ini.ReadString("Files", "Large Dictionary", ""), chosen);
  QCOMPARE(dictionary::PrimaryDic->DicFileName, chosen);
  QCOMPARE(form_->StopPanel->pos(), form_->Label1->pos());
  ExpectBitReport(kBitReport);
  // The next start loads the remembered file without asking.
  ShowWindow();
  QCOMPARE(dictionary::PrimaryDic->DicFileName, chosen);
  QCOMPARE(script_->seen.size(), 1);
}

void MainWindowTest::ChooserCancelReportsTheNameAndTheWindowWorks() {
  script_->Then(CancelChooser());
  script_->Then(PressButton(QMessageBox::Ok));
  ShowWindow();
  QCOMPARE(script_->seen,
           QStringList({"Select Large dictionary",
                        "Tessellon: Dictionary file " + Path("Full.Dic") + " not found"}));
  QVERIFY(!QFile::exists(Path("Dic.ini")));
  QCOMPARE(form_->StopPanel->pos(), form_->Label1->pos());
  ExpectBitReport(kBitReportWithoutWords);
}

void RemoveBeforeReading(const std::string& name) { std::remove(name.c_str()); }

void MainWindowTest::ErrorInTheFirstActivationShowsInABoxAndTheProgramGoesOn() {
  // The dictionary vanishes between the existence test and the read: the load raises.
  Put("Full.Dic", kBitWords);
  platform::SetReadHookForTesting(&RemoveBeforeReading);
  QString look;
  script_->Then(PressButton(QMessageBox::Ok, &look));
  ShowWindow();
  platform::SetReadHookForTesting(nullptr);
  QCOMPARE(script_->seen, QStringList({"Tessellon: Cannot open file " + Path("Full.Dic") +
                                       ": No such file or directory"}));
  QCOMPARE(look, QStringLiteral("icon %1, buttons %2, default %2")
                     .arg(QMessageBox::Critical)
                     .arg(QMessageBox::Ok));
  // FormActivate ended at the error: the panel stays below the button, nothing was loaded,
  // and the window goes on working.
  QCOMPARE(form_->StopPanel->pos(), QPoint(form_->Scaled(592), form_->Scaled(192)));
  QVERIFY(!dictionary::PrimaryDic->Loaded);
  ExpectBitReport(kBitReportWithoutWords);
}

void MainWindowTest::HandlerShowsItsOwnErrorOutsideEventDispatch() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  // Called directly, with no Qt event around it to catch what escapes: the handler itself
  // shows the error in the box and returns. The dictionary vanishes before the read.
  platform::SetReadHookForTesting(&RemoveBeforeReading);
  QString look;
  script_->Then(PressButton(QMessageBox::Ok, &look));
  try {
    form_->FormActivate(form_.get());
  } catch (...) {
    platform::SetReadHookForTesting(nullptr);
    QFAIL("an exception left FormActivate");
  }
  platform::SetReadHookForTesting(nullptr);
  QVERIFY(script_->Done());
  QCOMPARE(script_->seen, QStringList({"Tessellon: Cannot open file " + Path("Full.Dic") +
                                       ": No such file or directory"}));
  QCOMPARE(look, QStringLiteral("icon %1, buttons %2, default %2")
                     .arg(QMessageBox::Critical)
                     .arg(QMessageBox::Ok));
  // The load emptied the word list before the read failed; the window goes on working.
  QCOMPARE(dictionary::PrimaryDic->EntryList.Count(), std::size_t{0});
  ExpectBitReport(kBitReportWithoutWords);
}

void RunOutOfMemoryReadingFullDic(const std::string& name) {
  if (name.ends_with("/Full.Dic")) throw std::bad_alloc();
}

void MainWindowTest::OutOfMemoryInTheLoadSaysWhatWasBeingDone() {
  Put("Full.Dic", kBitWords);
  platform::SetReadHookForTesting(&RunOutOfMemoryReadingFullDic);  // as the read allocates
  script_->Then(PressButton(QMessageBox::Ok));
  ShowWindow();
  platform::SetReadHookForTesting(nullptr);
  QCOMPARE(script_->seen, QStringList({"Tessellon: Not enough memory to load the dictionary " +
                                       Path("Full.Dic") + "."}));
  QVERIFY(!dictionary::PrimaryDic->Loaded);
  ExpectBitReport(kBitReportWithoutWords);
}

void MainWindowTest::FailedWriteBackIsToldAndTheChoiceIsLoaded() {
  // A folder where Dic.ini should be: it reads as missing, and the choice cannot be stored.
  QVERIFY(QDir(folder_->path()).mkdir("Dic.ini"));
  Put("words.txt", kBitWords);
  script_->Then(ChooseFile(Path("words.txt")));
  QString look;
  script_->Then(PressButton(QMessageBox::Ok, &look));
  ShowWindow();
  QCOMPARE(script_->seen, QStringList({"Select Large dictionary",
                                       "Tessellon: Unable to write to " + Path("Dic.ini") + "\n" +
                                           QString::fromLatin1(dictionary::kChoiceNotRemembered)}));
  QCOMPARE(look, QStringLiteral("icon %1, buttons %2, default %2")
                     .arg(QMessageBox::NoIcon)
                     .arg(QMessageBox::Ok));
  // The choice holds for this run: loaded, and FormActivate went on to place the panel.
  QCOMPARE(form_->StopPanel->pos(), form_->Label1->pos());
  QVERIFY(dictionary::PrimaryDic->Loaded);
  QCOMPARE(QString::fromStdString(dictionary::PrimaryDic->DicFileName), Path("words.txt"));
  ExpectBitReport(kBitReport);
}

void MainWindowTest::BadLargeDictionaryIsReportedAndTheWindowWorks_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("vanishes");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("words");
  // The fixture's words in the compressed form, with one entry whose letters are not a..z.
  QTest::newRow("damaged") << QByteArray(
                                  "\x80"
                                  "bit\r\n\x80"
                                  "ice\r\n\x82y\r\n\x81o?\r\n\x81on\r\n"
                                  "\x80tea\r\n\x82n\r\n\x81in\r\n")
                           << false << "Dictionary file %1 is damaged: 1 entry was skipped" << true;
  // Gone between the existence test and the read.
  QTest::newRow("vanishes") << QByteArray(kBitWords) << true
                            << "Cannot open file %1: No such file or directory" << false;
}

void MainWindowTest::BadLargeDictionaryIsReportedAndTheWindowWorks() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, vanishes);
  QFETCH(QString, message);
  QFETCH(bool, words);
  Put("Full.Dic", bytes.toStdString());
  if (vanishes) platform::SetReadHookForTesting(&RemoveBeforeReading);
  script_->Then(PressButton(QMessageBox::Ok));
  ShowWindow();
  platform::SetReadHookForTesting(nullptr);
  QCOMPARE(script_->seen, QStringList({"Tessellon: " + message.arg(Path("Full.Dic"))}));
  QCOMPARE(dictionary::PrimaryDic->Loaded, words);
  ExpectBitReport(words ? kBitReport : kBitReportWithoutWords);
}

void MainWindowTest::OnlyWebAddressesAreOpened_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("opened");
  QTest::newRow("https") << "https://tessellon.example.org/" << true;
  QTest::newRow("http with path") << "http://example.org/words?x=1" << true;
  QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.ORG/" << true;
  QTest::newRow("file") << "file:///etc/passwd" << false;
  QTest::newRow("local path") << "/usr/bin/xterm" << false;
  QTest::newRow("mailto") << "mailto:someone@example.org" << false;
  QTest::newRow("ftp") << "ftp://example.org/" << false;
  QTest::newRow("javascript") << "javascript:alert(1)" << false;
  QTest::newRow("no host") << "https://" << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("blank in host") << "https://exa mple.org/" << false;
}

void MainWindowTest::OnlyWebAddressesAreOpened() {
  QFETCH(QString, address);
  QFETCH(bool, opened);
  DesktopRecorder desktop;
  const QStringList schemes = {"http", "https", "file", "mailto", "ftp", "javascript"};
  for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
  const bool handed_over = OpenWebPage(address);
  for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
  QCOMPARE(handed_over, opened);
  QCOMPARE(desktop.opened.size(), opened ? 1 : 0);
  if (opened) QCOMPARE(desktop.opened.first(), QUrl(address));
}

void MainWindowTest::CreditLineClickOpensTheHomePage() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  DesktopRecorder desktop;
  QDesktopServices::setUrlHandler("http", &desktop, "Open");
  QDesktopServices::setUrlHandler("https", &desktop, "Open");
  QTest::mouseClick(form_->StaticText1, Qt::RightButton);
  QTest::mouseClick(form_->StaticText1, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("http");
  QDesktopServices::unsetUrlHandler("https");
  QCOMPARE(desktop.opened, QList<QUrl>({QUrl(QString::fromUtf8(kHomeUrl))}));
  QCOMPARE(form_->Memo1->toPlainText(), IntroductionText());
}

void MainWindowTest::CreditLineWithNoBrowserSaysSoInABox() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  // A handler that cannot be called: the desktop reports the page not shown, as it does
  // where no browser is installed.
  DesktopRecorder desktop;
  QDesktopServices::setUrlHandler("https", &desktop, "NoBrowser");
  script_->Then(PressButton(QMessageBox::Ok));
  QTest::mouseClick(form_->StaticText1, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("https");
  QCOMPARE(script_->seen, QStringList({"Tessellon: No web browser could be started to show " +
                                       QString::fromUtf8(kHomeUrl)}));
  QVERIFY(script_->unexpected.isEmpty());
  QCOMPARE(form_->Memo1->toPlainText(), IntroductionText());
}

void MainWindowTest::MemoIsTheUsersToEditWithTheUsualMenu() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
  QVERIFY(!form_->Memo1->isReadOnly());
  form_->Memo1->setFocus();
  // The report can be replaced, cut down and pasted into like any text.
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form_->Memo1, QStringLiteral("xy"));
  QCOMPARE(form_->Memo1->toPlainText(), QStringLiteral("xy"));
  QTest::keyClick(form_->Memo1, Qt::Key_Backspace);
  QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(form_->Memo1, Qt::Key_Return);
  QCOMPARE(form_->Memo1->toPlainText(), QStringLiteral("xpasted\n"));
  // Its context menu is the toolkit's own for an editable box, with nothing added.
  const auto texts = [](const QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions()) list << action->text();
    return list;
  };
  const std::unique_ptr<QMenu> standard(form_->Memo1->createStandardContextMenu());
  const QString standard_texts = texts(standard.get()).join(u'|');
  QVERIFY2(QString(standard_texts).remove(u'&').contains(u"Paste"), qPrintable(standard_texts));
  QCOMPARE(form_->Memo1->contextMenuPolicy(), Qt::DefaultContextMenu);
  const QPoint at(5, 5);
  QContextMenuEvent menu_event(QContextMenuEvent::Mouse, at,
                               form_->Memo1->viewport()->mapToGlobal(at));
  QApplication::sendEvent(form_->Memo1->viewport(), &menu_event);
  QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY(shown != nullptr);
  QCOMPARE(texts(shown), texts(standard.get()));
  shown->close();
}

void MainWindowTest::NotSmallerThanDesignedAndTheControlsKeepTheirPlaces() {
  Put("Full.Dic", kBitWords);
  ShowWindow();
  const QSize designed(form_->Scaled(802), form_->Scaled(620));
  QCOMPARE(form_->size(), designed);
  QCOMPARE(form_->minimumSize(), designed);
  form_->resize(designed - QSize(100, 100));
  QCOMPARE(form_->size(), designed);
  const QList<QWidget*> inside = form_->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  QCOMPARE(inside.size(), 5);
  QList<QRect> places;
  for (const QWidget* w : inside) places << w->geometry();
  const int credit_height = form_->Scaled(23);
  for (const QSize& more : {QSize(150, 0), QSize(0, 90), QSize(317, 211), QSize(0, 0)}) {
    form_->resize(designed + more);
    QCOMPARE(form_->size(), designed + more);
    // The credit line stays along the bottom edge and the panel takes the rest ...
    QCOMPARE(form_->StaticText1->geometry(),
             QRect(0, form_->height() - credit_height, form_->width(), credit_height));
    QCOMPARE(form_->Panel1->geometry(),
             QRect(0, 0, form_->width(), form_->height() - credit_height));
    // ... and what the panel holds keeps its place and size.
    for (qsizetype i = 0; i < inside.size(); ++i) {
      QVERIFY2(inside[i]->geometry() == places[i], qPrintable(inside[i]->objectName()));
    }
  }
}

void MainWindowTest::EscapeLeavesARunAlone() {
  // For ABC every filling of its three free cells is a square: 27 of them. A stop at the
  // first yield would end the run after 3 (the last row's loop runs to its end).
  Put("Full.Dic", AllWords(3, 'c'));
  ShowWindow();
  form_->Edit1->setText(QStringLiteral("ABC"));
  for (QWidget* focused : {static_cast<QWidget*>(form_->Edit1), static_cast<QWidget*>(form_->Memo1),
                           static_cast<QWidget*>(form_->SearchBtn)}) {
    focused->setFocus();
    // The key waits in the queue until the run yields, after square #1, as a Stop click does.
    QTimer::singleShot(0, form_.get(), [focused] { QTest::keyClick(focused, Qt::Key_Escape); });
    QTest::mouseClick(form_->SearchBtn, Qt::LeftButton);
    QCOMPARE(form_->Tag, 0);
    QCOMPARE(form_->SolutionCount, 27);
    QVERIFY2(kRunTimeLine.match(MemoLines().last()).hasMatch(), "no closing lines");
  }
}

void MainWindowTest::PastedTextLosesBlanksAtItsEnds_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("expected");
  for (const char* way : {"keys", "shift-insert", "menu", "drop"}) {
    const QString w = QString::fromLatin1(way);
    QTest::newRow(qPrintable(w + ", blanks and a line break"))
        << w << QStringLiteral("  bit\n") << QStringLiteral("BIT");
    QTest::newRow(qPrintable(w + ", tab and CR LF"))
        << w << QStringLiteral("\tdog \r\n") << QStringLiteral("DOG");
    QTest::newRow(qPrintable(w + ", inner blank kept"))
        << w << QStringLiteral(" a b ") << QStringLiteral("A B");
  }
}

void MainWindowTest::PastedTextLosesBlanksAtItsEnds() {
  QFETCH(QString, way);
  QFETCH(QString, pasted);
  QFETCH(QString, expected);
  Put("Full.Dic", kBitWords);
  ShowWindow();
  form_->Edit1->clear();
  form_->Edit1->setFocus();
  QGuiApplication::clipboard()->setText(pasted);
  if (way == u"keys") {
    QTest::keyClick(form_->Edit1, Qt::Key_V, Qt::ControlModifier);
  } else if (way == u"shift-insert") {
    QTest::keyClick(form_->Edit1, Qt::Key_Insert, Qt::ShiftModifier);
  } else if (way == u"menu") {
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 form_->Edit1->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form_->Edit1, &menu_event);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text().remove(u'&').startsWith(u"Paste")) paste = action;
    }
    QVERIFY2(paste != nullptr, "no Paste in the menu");
    paste->trigger();
    menu->close();
  } else {
    QMimeData data;
    data.setText(pasted);
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_->Edit1, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_->Edit1, &drop);
  }
  QCOMPARE(form_->Edit1->text(), expected);
  // Typing is untouched: a blank typed stays.
  QTest::keyClick(form_->Edit1, Qt::Key_Space);
  QCOMPARE(form_->Edit1->text(), expected + u' ');
}

}  // namespace

QObject* NewMainWindowTest() { return new MainWindowTest; }

}  // namespace tessellon::app::testing

#include "main_window_test.moc"
