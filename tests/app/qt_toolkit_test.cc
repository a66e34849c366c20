// The Qt toolkit: the message box, the confirmation box and its keys, the file chooser and
// what carries over between its uses, the busy cursor.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/qt_toolkit.h"
#include "tests/app/dialog_script.h"

// Each dialog test queues a handler on a DialogScript and then makes the call that opens the
// dialog. The handler runs on the open dialog, notes what it shows and answers it, and the test
// compares the notes and the result once the call has returned. The tests of filter strings,
// patterns and suffixes call the conversion functions directly, without a dialog. Chooser tests
// work on files in a temporary folder of their own, and some use one chooser several times, so the
// order of their uses matters.
Q_DECLARE_METATYPE(tessellon::platform::ConfirmButtons)
Q_DECLARE_METATYPE(tessellon::platform::ModalResult)
Q_DECLARE_METATYPE(tessellon::app::testing::DialogScript::Answer)

namespace tessellon::app::testing {
namespace {

using platform::ConfirmButtons;
using platform::ModalResult;

// Gives CHOOSER the window's settings for choosing the large dictionary, opening in FOLDER.
void SetUpDictionaryChooser(platform::OpenDialog& chooser, const QTemporaryDir& folder) {
  chooser.Title = "Select Large dictionary";
  // Description and pattern alternate, separated by bars, so this holds three filters. FilterIndex
  // counts them from 1: "Any file (*.*)" is 3.
  chooser.Filter = "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*";
  // Written as a pattern, not a bare suffix; QtDefaultSuffix reduces "*.dic" to "dic".
  chooser.DefaultExt = "*.dic";
  chooser.InitialDir = QFile::encodeName(folder.path() + "/").toStdString();
}

// Qt Test runs each private slot that takes no arguments as a test and feeds it the rows of the
// slot of the same name ending in _data, if there is one. The static helpers among the slots take
// arguments, so they are not run as tests. As the class is defined in a .cc file, its moc output
// has to be included at the end.
class QtToolkitTest : public QObject {
  Q_OBJECT

 private slots:
  void MessageBoxHasOk() {
    DialogScript script;
    QString buttons;
    // A failed QVERIFY returns from the lambda only, not from the test. What the handler sees is
    // therefore copied out and compared after the call; if the handler stops early, buttons stays
    // empty and that comparison fails.
    script.Then([&buttons](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      QVERIFY(box != nullptr);
      buttons = QString::number(box->standardButtons());
      // The click ends the modal box, which lets ShowMessage return.
      box->button(QMessageBox::Ok)->click();
    });
    QtToolkit().ShowMessage("Dictionary file /x/Full.Dic not found");
    // Each entry in seen joins the window title and the text with a colon, so this checks both,
    // and that exactly one box came up.
    QCOMPARE(script.seen, QStringList({"Tessellon: Dictionary file /x/Full.Dic not found"}));
    QCOMPARE(buttons, QString::number(QMessageBox::Ok));
  }

  // Each row is a set of buttons, a way to answer and the result wanted. The column types are not
  // built into Qt's meta-type system, hence the Q_DECLARE_METATYPE lines at the top.
  void ConfirmAnswers_data() {
    QTest::addColumn<ConfirmButtons>("buttons");
    QTest::addColumn<DialogScript::Answer>("answer");
    QTest::addColumn<ModalResult>("result");
    const auto yn = ConfirmButtons::kYesNo;
    const auto ync = ConfirmButtons::kYesNoCancel;
    QTest::newRow("Yes/No, Enter") << yn << PressKey(Qt::Key_Return) << ModalResult::kYes;
    QTest::newRow("Yes/No, No") << yn << PressButton(QMessageBox::No) << ModalResult::kNo;
    // Without a Cancel button Escape means No, while closing the box, in the next row, still gives
    // kCancel. A caller can thus get kCancel from a Yes/No question.
    QTest::newRow("Yes/No, Escape") << yn << PressKey(Qt::Key_Escape) << ModalResult::kNo;
    QTest::newRow("Yes/No, closed") << yn << CloseBox() << ModalResult::kCancel;
    QTest::newRow("Y/N/C, Enter") << ync << PressKey(Qt::Key_Return) << ModalResult::kYes;
    QTest::newRow("Y/N/C, Yes") << ync << PressButton(QMessageBox::Yes) << ModalResult::kYes;
    QTest::newRow("Y/N/C, No") << ync << PressButton(QMessageBox::No) << ModalResult::kNo;
    QTest::newRow("Y/N/C, Cancel")
        << ync << PressButton(QMessageBox::Cancel) << ModalResult::kCancel;
    QTest::newRow("Y/N/C, Escape") << ync << PressKey(Qt::Key_Escape) << ModalResult::kCancel;
    QTest::newRow("Y/N/C, closed") << ync << CloseBox() << ModalResult::kCancel;
  }

  void ConfirmAnswers() {
    QFETCH(ConfirmButtons, buttons);
    QFETCH(DialogScript::Answer, answer);
    QFETCH(ModalResult, result);
    DialogScript script;
    QString look;
    script.Then([&look, answer](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      QVERIFY(box != nullptr);
      // The look is taken before the answer, since answering ends the box. It joins icon, button
      // set and default button as numbers in one string, so that a single comparison afterwards
      // covers all three.
      look = QStringLiteral("%1 %2 %3")
                 .arg(box->icon())
                 .arg(box->standardButtons())
                 .arg(box->standardButton(box->defaultButton()));
      answer(dialog);
    });
    const ModalResult got = QtToolkit().Confirm("Overwrite /x/words.txt?", buttons);
    QCOMPARE(script.seen, QStringList({"Confirm: Overwrite /x/words.txt?"}));
    // Cancel may appear only when it was asked for; Yes is the default button in both cases, which
    // is why Enter gives kYes in the rows.
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == ConfirmButtons::kYesNoCancel) shown |= QMessageBox::Cancel;
    QCOMPARE(
        look,
        QStringLiteral("%1 %2 %3").arg(QMessageBox::Question).arg(shown).arg(QMessageBox::Yes));
    // Compared as integers so that a mismatch prints both values.
    QCOMPARE(static_cast<int>(got), static_cast<int>(result));
  }

  void NameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the dictionary's")
        << "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*"
        << QStringList({"Dictionaries (*.dic)", "Text files (*.txt)", "Any file (*.*)"});
    // The description has no patterns in parentheses, so they are added, with the semicolon turned
    // into a blank: "Words|*.txt;*.lst" becomes "Words (*.txt *.lst)".
    QTest::newRow("patterns appended")
        << "Words|*.txt;*.lst" << QStringList({"Words (*.txt *.lst)"});
    // Parentheses that do not hold the patterns don't count: "(old)" stays and "(*.lst)" follows
    // it.
    QTest::newRow("other parentheses")
        << "Lists (old)|*.lst" << QStringList({"Lists (old) (*.lst)"});
    QTest::newRow("no description") << "|*.dic" << QStringList({"(*.dic)"});
    // A last description without a pattern makes no filter, so "Rest" is dropped.
    QTest::newRow("dangling description") << "Words|*.txt|Rest" << QStringList({"Words (*.txt)"});
    QTest::newRow("empty") << "" << QStringList();
  }

  void NameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter.toStdString()), expected);
  }

  // A leading "*." or "." is removed, a bare suffix stays as it is, and an empty one stays empty,
  // which WithDefaultSuffix takes as no default extension.
  void DefaultSuffix() {
    QCOMPARE(QtDefaultSuffix("*.dic"), QStringLiteral("dic"));
    QCOMPARE(QtDefaultSuffix(".txt"), QStringLiteral("txt"));
    QCOMPARE(QtDefaultSuffix("dic"), QStringLiteral("dic"));
    QCOMPARE(QtDefaultSuffix(""), QString());
  }

  void ChooserShowsItsSettingsAndCarriesTheChoiceOver() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Opening for writing creates the file, empty. It must exist before the second use, which
    // chooses it.
    QFile words(folder.filePath("words.txt"));
    QVERIFY(words.open(QIODevice::WriteOnly));
    words.close();
    platform::OpenDialog chooser;
    SetUpDictionaryChooser(chooser, folder);
    QtToolkit toolkit;

    // First use: the settings; a typed name of no file gets the default extension.
    DialogScript script;
    QStringList first_look;
    // The settings can be read only while the dialog is open, so the look is passed along with the
    // choice of "fresh".
    script.Then(ChooseFile("fresh", [&first_look](QWidget* dialog) {
      auto* d = static_cast<QFileDialog*>(dialog);
      first_look << d->windowTitle() << d->directory().absolutePath() << d->nameFilters()
                 << d->selectedNameFilter() << d->defaultSuffix() << QString::number(d->fileMode())
                 << QString::number(d->acceptMode());
    }));
    QVERIFY(chooser.Execute());
    // The three name filters are spread into the list as separate entries, so nine strings are
    // compared. The folder was set with a slash at its end, which absolutePath() leaves out.
    QCOMPARE(first_look,
             QStringList({"Select Large dictionary", QDir(folder.path()).absolutePath(),
                          "Dictionaries (*.dic)", "Text files (*.txt)", "Any file (*.*)",
                          // The default extension is the program's to add (WithDefaultSuffix):
                          // Qt's own would be added to existing files without a point too.
                          "Dictionaries (*.dic)", "", QString::number(QFileDialog::AnyFile),
                          QString::number(QFileDialog::AcceptOpen)}));
    QCOMPARE(QString::fromStdString(chooser.FileName), folder.filePath("fresh.dic"));
    QCOMPARE(chooser.FilterIndex, 1);

    // Second use: an existing file under the second filter.
    script.Then([&](QWidget* dialog) {
      auto* d = static_cast<QFileDialog*>(dialog);
      // The filter is changed before the file is chosen, since ChooseFile's function also ends the
      // dialog. FilterIndex must then follow the user's filter, from 1 to 2.
      d->selectNameFilter("Text files (*.txt)");
      ChooseFile(folder.filePath("words.txt"))(dialog);
    });
    QVERIFY(chooser.Execute());
    QCOMPARE(QString::fromStdString(chooser.FileName), folder.filePath("words.txt"));
    QCOMPARE(chooser.FilterIndex, 2);

    // Third use: the last choice is preselected with its filter; a cancel changes nothing.
    QStringList third_look;
    script.Then(CancelChooser([&third_look](QWidget* dialog) {
      auto* d = static_cast<QFileDialog*>(dialog);
      third_look << d->selectedFiles() << d->selectedNameFilter();
    }));
    QVERIFY(!chooser.Execute());
    // Both values come from the second use: the same chooser object carries FileName and
    // FilterIndex into the next Execute.
    QCOMPARE(third_look, QStringList({folder.filePath("words.txt"), "Text files (*.txt)"}));
    QCOMPARE(QString::fromStdString(chooser.FileName), folder.filePath("words.txt"));
    QCOMPARE(chooser.FilterIndex, 2);
    QVERIFY(script.unexpected.isEmpty());
  }

  void DefaultSuffixOnlyForANewNameWithoutPoint() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QVERIFY(QFile(dir.filePath("american-english")).open(QIODevice::WriteOnly));
    QVERIFY(dir.mkdir("lists"));
    // The link "dangling" points to "gone", which is never created. QFile::exists follows links
    // and reports false for it, so an existence test alone would take the name for a new one.
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    struct Case {
      const char* typed;
      const char* suffix;
      const char* expected;
    };
    const Case cases[] = {
        {"fresh", "dic", "fresh.dic"},                    // new, no point: added
        {"american-english", "dic", "american-english"},  // exists: as it is
        {"lists", "dic", "lists"},                        // a folder of that name
        {"dangling", "dic", "dangling"},                  // a link, even to nothing
        {"fresh.txt", "dic", "fresh.txt"},                // has an extension
        {"v1.2/fresh", "dic", "v1.2/fresh.dic"},          // a point in the folder only
        {"fresh", "", "fresh"},                           // no default extension
    };
    for (const Case& c : cases) {
      // Both sides are full paths in the folder. For "v1.2/fresh" only the last part counts: its
      // point is in the folder's name, so the result is "v1.2/fresh.dic", though no such folder
      // exists.
      QCOMPARE(WithDefaultSuffix(dir.filePath(c.typed), QString::fromLatin1(c.suffix)),
               dir.filePath(c.expected));
    }
  }

  void FilterPatternsOnThisSystem() {
    // Gives one list of patterns per filter, in the order of the filters. "*.*" becomes "*",
    // because Qt's wildcard would otherwise demand a point in the name and leave out
    // "american-english". The blank after the semicolon in "*.a; *.*" is dropped.
    const std::vector<QStringList> patterns = QtFilterPatterns(
        "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*|Two|*.a; *.*");
    QCOMPARE(patterns.size(), std::size_t{4});
    QCOMPARE(patterns[0], QStringList({"*.dic"}));
    QCOMPARE(patterns[1], QStringList({"*.txt"}));
    QCOMPARE(patterns[2], QStringList({"*"}));
    QCOMPARE(patterns[3], QStringList({"*.a", "*"}));
  }

  // The names the chooser's list shows (enabled entries of its folder), sorted.
  static QStringList ShownNames(QFileDialog* chooser) {
    auto* list = chooser->findChild<QListView*>(QStringLiteral("listView"));
    // A name that matches no expected list, so that a missing view fails the comparison instead of
    // crashing.
    if (list == nullptr || list->model() == nullptr) return {"no list"};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
      const QModelIndex index = list->model()->index(row, 0, root);
      // A file dialog may keep entries that fail the filter in its model and merely disable them,
      // so the flag decides, not the row's presence.
      if (index.flags() & Qt::ItemIsEnabled) names << index.data().toString();
    }
    // The sort is case-sensitive, so capitals come first: "Full.Dic" stands before
    // "american-english" in the expected lists.
    names.sort();
    return names;
  }

  // Chooses the filter with the mouse's way: the combo box's activation.
  static void UseFilter(QFileDialog* chooser, int index) {
    auto* combo = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo != nullptr);
    // Setting the index from code does not emit activated(), which Qt reserves for the user's own
    // choice, so both activation signals are emitted by hand below.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
  }

  void AnyFileShowsEveryFileAndAListWithoutExtensionIsTakenAsItIs() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    // One name for each filter and one without an extension. "Full.Dic" must also be found by
    // "*.dic", whatever its case.
    for (const char* name : {"american-english", "Full.Dic", "notes.txt"}) {
      QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
    }
    platform::OpenDialog chooser;
    SetUpDictionaryChooser(chooser, folder);
    QtToolkit toolkit;
    platform::ScopedToolkit installed(toolkit);
    DialogScript script;

    // Clicked through: every file under "Any file (*.*)", the label as it is; the picked
    // list keeps its name.
    QStringList labels;
    QStringList shown_by_filter[3];
    script.Then([&](QWidget* dialog) {
      auto* d = static_cast<QFileDialog*>(dialog);
      labels = d->nameFilters();
      // Indexes of the combo box count from 0. Starting and ending with 2 shows that "Any file
      // (*.*)" works both at first and after the other filters, and leaves it selected for the
      // click below.
      for (const int index : {2, 0, 1, 2}) {
        UseFilter(d, index);
        const QStringList expected[] = {
            {"Full.Dic"}, {"notes.txt"}, {"Full.Dic", "american-english", "notes.txt"}};
        // The file system model fills and filters in the background, so the names are polled until
        // they match or the time runs out.
        QTRY_COMPARE(ShownNames(d), expected[index]);
        shown_by_filter[index] = ShownNames(d);
      }
      // The view on show (the list or the details), as the user sees it.
      QAbstractItemView* list = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      if (!list->isVisible()) list = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
      QVERIFY(list != nullptr && list->isVisible());
      QModelIndex picked;
      for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        // An index stays valid for the click only if it comes from the model of the view that is
        // clicked, so the row is looked up in that view.
        if (index.data().toString() == u"american-english") picked = index;
      }
      QVERIFY(picked.isValid());
      // Scrolling comes first, because visualRect gives the place in the viewport and the click
      // must land inside it.
      list->scrollTo(picked);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(picked).center());
      // The dialog is accepted only once the click has put the name into the edit field, since
      // accept() takes the file from there.
      QTRY_COMPARE(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                   QStringLiteral("american-english"));
      // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
      // QFileDialog's own version still runs.
      static_cast<QDialog*>(d)->accept();
    });
    QVERIFY(chooser.Execute());
    QCOMPARE(labels, QStringList({"Dictionaries (*.dic)", "Text files (*.txt)", "Any file (*.*)"}));
    // Compared again outside the handler, because a failure inside would only have ended the
    // handler.
    QCOMPARE(shown_by_filter[2], QStringList({"Full.Dic", "american-english", "notes.txt"}));
    QCOMPARE(QString::fromStdString(chooser.FileName), dir.filePath("american-english"));
    QCOMPARE(chooser.FilterIndex, 3);

    // Typed, under a filter that does not show it: taken as it is too.
    chooser.FileName.clear();
    // The cleared name keeps the last choice from being preselected, and filter 1 shows only
    // "*.dic". The typed name exists, so "dic" is not added to it.
    chooser.FilterIndex = 1;
    script.Then(ChooseFile(dir.filePath("american-english")));
    QVERIFY(chooser.Execute());
    QCOMPARE(QString::fromStdString(chooser.FileName), dir.filePath("american-english"));
    QVERIFY(script.unexpected.isEmpty());
  }

  // The chooser opened with "Any file (*.*)" selected (as in a folder of word lists) shows
  // the lists without extension at once, and its detail view's columns are as wide as their
  // texts, within the view.
  void ChooserOpensWithItsFilterAppliedAndItsColumnsWhole() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    QFile big(dir.filePath("american-english"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.write(QByteArray(985000, 'a')) == 985000);  // "961.91 KiB": a wide size
    // Closing writes out what is still buffered, so the dialog sees the full size.
    big.close();
    QVERIFY(QFile(dir.filePath("README.select-wordlist")).open(QIODevice::WriteOnly));
    platform::OpenDialog chooser;
    SetUpDictionaryChooser(chooser, folder);
    // Set before Execute, so the filter is in force from the start without any activation signal;
    // this differs from UseFilter's way.
    chooser.FilterIndex = 3;
    QtToolkit toolkit;
    platform::ScopedToolkit installed(toolkit);
    DialogScript script;
    QStringList shown;
    QString filter;
    script.Then([&](QWidget* dialog) {
      auto* d = static_cast<QFileDialog*>(dialog);
      filter = d->selectedNameFilter();
      // Read from the list view before the switch to details, which changes the view on show.
      QTRY_COMPARE(ShownNames(d), QStringList({"README.select-wordlist", "american-english"}));
      shown = ShownNames(d);
      d->setViewMode(QFileDialog::Detail);
      auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
      QVERIFY(view != nullptr && view->isVisible());
      const QHeaderView* header = view->header();
      QCOMPARE(header->count(), 4);  // name, size, type, date
      for (int column = 0; column < header->count(); ++column) {
        // The cast is needed because sizeHintForColumn is protected in QTreeView and public in its
        // base class. Widths are polled, as they may change while the model is still loading.
        QTRY_VERIFY2(header->sectionSize(column) >=
                         static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                     qPrintable(QString::number(column)));
      }
      // header->length() is the sum of all section widths, so nothing needs sideways scrolling.
      QVERIFY2(header->length() <= view->viewport()->width(),
               qPrintable(QString("%1 > %2").arg(header->length()).arg(view->viewport()->width())));
      static_cast<QDialog*>(d)->reject();
    });
    QVERIFY(!chooser.Execute());
    QCOMPARE(filter, QStringLiteral("Any file (*.*)"));
    QCOMPARE(shown, QStringList({"README.select-wordlist", "american-english"}));
    QVERIFY(script.unexpected.isEmpty());
  }

  // What the chooser's settings rely on is there in this Qt: a file system model to apply
  // the patterns to and a detail view whose columns can be fitted.
  void ChooserHasWhatItsSettingsNeed() {
    QFileDialog chooser;
    // The views and the model are Qt's own widgets, which a native dialog would not have.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setNameFilters({"Any file (*.*)"});
    // One inner list for the single filter set above, in the form QtFilterPatterns returns.
    QVERIFY(ShowEveryFileForStarDotStar(chooser, {{"*"}}));
    QVERIFY(FitChooserToNames(chooser));
    QVERIFY(chooser.width() >= QFontMetrics(chooser.font()).averageCharWidth() * 80);
  }

  void BusyCursor() {
    QtToolkit toolkit;
    toolkit.SetBusyCursor();
    // Qt keeps override cursors on a stack and returns null when it is empty, so null after
    // SetNormalCursor means that nothing was left behind.
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit.SetNormalCursor();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    toolkit.SetNormalCursor();  // one too many is harmless
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }
};

}  // namespace

// The class is local to this file, so other code gets the test through this function. The object
// has no parent, so the caller owns it.
QObject* NewQtToolkitTest() { return new QtToolkitTest; }

}  // namespace tessellon::app::testing

#include "qt_toolkit_test.moc"
