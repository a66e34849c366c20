/*
 * Puts the core's messages, questions, file choice, busy cursor and event yield on Qt widgets,
 * turning byte strings into QString on the way in and back on the way out. ExecuteOpenDialog ties
 * the free functions together: ParseFilter reads the filter string once for the texts the chooser
 * shows and once for the patterns its file model applies, and the two lists match by position. The
 * filters must be set and one selected before those patterns are applied, because both are read
 * back from the chooser. The dialogs run in exec(), so a call returns when the user has answered.
 */
#include "app/qt_toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

#include "app/application.h"

namespace tessellon::app {

void QtToolkit::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramCaption),
                  QFile::decodeName(text.c_str()), QMessageBox::Ok, DialogParent());
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

platform::ModalResult QtToolkit::Confirm(const std::string& text,
                                         platform::ConfirmButtons buttons) {
  const bool with_cancel = buttons == platform::ConfirmButtons::kYesNoCancel;
  QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
  if (with_cancel) shown |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QFile::decodeName(text.c_str()),
                  shown, DialogParent());
  // Both buttons are set explicitly because the set shown varies: Escape needs No when there is no
  // Cancel to fall back on.
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::No);
  // Escape and the buttons click a button; closing the box does not (Qt then reports the
  // escape button as clicked without the signal), and counts as Cancel.
  QAbstractButton* pressed = nullptr;
  // The lambda writes to the local `pressed`, which outlives exec(), the time in which the signal
  // can come.
  QObject::connect(&box, &QMessageBox::buttonClicked,
                   [&pressed](QAbstractButton* button) { pressed = button; });
  box.exec();
  // This happens for kYesNo too, so a caller that offers no Cancel must still handle kCancel.
  if (pressed == nullptr) return platform::ModalResult::kCancel;
  switch (box.standardButton(pressed)) {
    case QMessageBox::Yes:
      return platform::ModalResult::kYes;
    case QMessageBox::No:
      return platform::ModalResult::kNo;
    default:
      return platform::ModalResult::kCancel;
  }
}

bool QtToolkit::ExecuteOpenDialog(platform::OpenDialog& dialog) {
  QFileDialog chooser(DialogParent(), QFile::decodeName(dialog.Title.c_str()));
  // Set before the other properties, as Qt requires. A native dialog would also have no
  // QFileSystemModel or QTreeView children for the two helpers below to find.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(dialog.Filter);
  if (!filters.isEmpty()) {
    chooser.setNameFilters(filters);
    // FilterIndex counts from 1, the list from 0: with two filters, 2 selects filters[1], while 0
    // or 3 is out of range and falls back to filters[0].
    const int index = dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()
                          ? dialog.FilterIndex - 1
                          : 0;
    chooser.selectNameFilter(filters[index]);
  }
  // Has to follow selectNameFilter, which would put the text's own patterns back into the model.
  // With an empty filter string the pattern list is empty and nothing changes.
  ShowEveryFileForStarDotStar(chooser, QtFilterPatterns(dialog.Filter));
  FitChooserToNames(chooser);
  // Goes before selectFile: a FileName with a folder must be able to replace this directory, and a
  // bare name needs it in place.
  if (!dialog.InitialDir.empty()) {
    chooser.setDirectory(QFile::decodeName(dialog.InitialDir.c_str()));
  }
  if (!dialog.FileName.empty()) {
    // A name with a folder opens that folder; a bare name is looked for in InitialDir.
    chooser.selectFile(QFile::decodeName(dialog.FileName.c_str()));
  }
  // Both early returns leave `dialog` as the caller filled it; its fields are written after a
  // confirmed choice.
  if (chooser.exec() != QDialog::Accepted) return false;
  const QStringList chosen = chooser.selectedFiles();
  if (chosen.isEmpty()) return false;
  // A typed "words" in /tmp with DefaultExt "*.dic" becomes "/tmp/words.dic", unless /tmp/words
  // exists.
  const QString name = WithDefaultSuffix(QFileInfo(chosen.first()).absoluteFilePath(),
                                         QtDefaultSuffix(dialog.DefaultExt));
  dialog.FileName = QFile::encodeName(name).toStdString();
  // Back to counting from 1: the second filter is found at 1 and stored as 2. If the text is not
  // in the list, as with an empty filter, FilterIndex stays.
  const qsizetype used = filters.indexOf(chooser.selectedNameFilter());
  if (used >= 0) dialog.FilterIndex = static_cast<int>(used) + 1;
  return true;
}

void QtToolkit::SetBusyCursor() { ShowBusyCursor(true); }

void QtToolkit::SetNormalCursor() { ShowBusyCursor(false); }

// Pending events are handled inside this call, so slots such as a button's click handler can run
// before it returns; the caller's state must allow for that.
void QtToolkit::ProcessMessages() { QCoreApplication::processEvents(); }

// Qt keeps a stack, so calls must pair up: on, on, off still shows the wait cursor. An off with an
// empty stack does nothing.
void ShowBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (QApplication::overrideCursor() != nullptr) {
    QApplication::restoreOverrideCursor();
  }
}

namespace {

struct NameFilter {
  QString description;
  QStringList patterns;
};

// The filter's pairs "description|patterns" (patterns apart by ';'), blanks trimmed; a pair
// without patterns is dropped.
std::vector<NameFilter> ParseFilter(const std::string& filter) {
  // An empty string splits into one empty part, and the loop needs two, so it yields no filter.
  // "A|*.a|B" has three parts, and the unpaired "B" is left out.
  const QStringList parts = QFile::decodeName(filter.c_str()).split(u'|');
  std::vector<NameFilter> filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    // Trimming can leave empty patterns that SkipEmptyParts did not see: "*.dic; " splits into
    // "*.dic" and a blank, which is removed here.
    patterns.removeAll(QString());
    if (!patterns.isEmpty()) filters.push_back({parts[i].trimmed(), patterns});
  }
  return filters;
}

}  // namespace

// Gives one list per filter, in the order of QtNameFilters, because both start from ParseFilter
// and so drop the same pairs.
std::vector<QStringList> QtFilterPatterns(const std::string& filter) {
  std::vector<QStringList> all;
  for (NameFilter& parsed : ParseFilter(filter)) {
    for (QString& pattern : parsed.patterns) {
      if (pattern == u"*.*") pattern = QStringLiteral("*");
    }
    all.push_back(parsed.patterns);
  }
  return all;
}

bool ShowEveryFileForStarDotStar(QFileDialog& chooser, const std::vector<QStringList>& patterns) {
  auto* model = chooser.findChild<QFileSystemModel*>();
  if (model == nullptr) return false;
  // The chooser sets the model's patterns from the filter's text whenever a filter is
  // selected, by the user (filterSelected follows) or by the program (selectNameFilter, done
  // before this is called); these put the file system's patterns in their place.
  const QStringList filters = chooser.nameFilters();
  // Filters and patterns are captured by copy because the connection outlives this call; with the
  // model as its context object it ends when the model does. A filter text that occurs twice gets
  // the patterns of its first place.
  const auto apply = [model, filters, patterns](const QString& filter) {
    const qsizetype index = filters.indexOf(filter);
    if (index < 0 || static_cast<std::size_t>(index) >= patterns.size()) return;
    if (model->nameFilters() != patterns[static_cast<std::size_t>(index)]) {
      model->setNameFilters(patterns[static_cast<std::size_t>(index)]);
    }
  };
  QObject::connect(&chooser, &QFileDialog::filterSelected, model, apply);
  apply(chooser.selectedNameFilter());
  return true;
}

bool FitChooserToNames(QFileDialog& chooser) {
  auto* model = chooser.findChild<QFileSystemModel*>();
  const QList<QTreeView*> views = chooser.findChildren<QTreeView*>();
  // Room for a long name, its size, its type and its date side by side, within the screen.
  const QFontMetrics metrics(chooser.font());
  // With an average character of 8 pixels and lines of 16 this asks for 960 x 512. A screen with
  // 1920 x 1080 available caps it at 1728 x 972, and the chooser's size hint is the lower bound.
  QSize size(metrics.averageCharWidth() * 120, metrics.lineSpacing() * 32);
  const QScreen* screen = chooser.screen();
  if (screen != nullptr) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  chooser.resize(size.expandedTo(chooser.sizeHint()));
  if (model == nullptr || views.isEmpty()) return false;
  // The columns are as wide as their texts once a folder's names are in.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &chooser, [views] {
    // The list of views is a copy, and the views are the chooser's children; the chooser is also
    // the connection's context, so this does not run after it is gone.
    for (QTreeView* view : views) {
      if (view->model() == nullptr) continue;
      for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
        view->resizeColumnToContents(column);
      }
    }
  });
  return true;
}

QString WithDefaultSuffix(const QString& path, const QString& suffix) {
  if (suffix.isEmpty()) return path;
  const QFileInfo info(path);
  // Just the last path component is searched for a point, so "/tmp/a.b/words" still gets a suffix,
  // while ".words" does not. exists() follows links and is false for a dangling one, hence the
  // separate isSymLink test.
  if (info.fileName().contains(u'.') || info.exists() || info.isSymLink()) return path;
  return path + u'.' + suffix;
}

QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const NameFilter& parsed : ParseFilter(filter)) {
    const QString shown = QStringLiteral("(") + parsed.patterns.join(u' ') + QStringLiteral(")");
    if (parsed.description.isEmpty()) {
      filters.append(shown);
    } else {
      // The comparison is with the patterns joined by blanks, so "Words (*.txt;*.lst)" does not
      // count as ending in them and gets " (*.txt *.lst)" appended.
      filters.append(parsed.description.endsWith(shown)
                         ? parsed.description
                         : parsed.description + QStringLiteral(" ") + shown);
    }
  }
  return filters;
}

QString QtDefaultSuffix(const std::string& default_ext) {
  QString suffix = QFile::decodeName(default_ext.c_str());
  // Stops at the first other character, so "tar.gz" stays whole. "*.*" is used up entirely, and
  // the empty result makes WithDefaultSuffix add nothing.
  qsizetype start = 0;
  while (start < suffix.size() && (suffix[start] == u'*' || suffix[start] == u'.')) ++start;
  return suffix.mid(start);
}

}  // namespace tessellon::app
