#include "app/qt_toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::No);
  // Escape and the buttons click a button; closing the box does not (Qt then reports the
  // escape button as clicked without the signal), and counts as Cancel.
  QAbstractButton* pressed = nullptr;
  QObject::connect(&box, &QMessageBox::buttonClicked,
                   [&pressed](QAbstractButton* button) { pressed = button; });
  box.exec();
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
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(dialog.Filter);
  if (!filters.isEmpty()) {
    chooser.setNameFilters(filters);
    const int index = dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()
                          ? dialog.FilterIndex - 1
                          : 0;
    chooser.selectNameFilter(filters[index]);
  }
  chooser.setDefaultSuffix(QtDefaultSuffix(dialog.DefaultExt));
  if (!dialog.InitialDir.empty()) {
    chooser.setDirectory(QFile::decodeName(dialog.InitialDir.c_str()));
  }
  if (!dialog.FileName.empty()) {
    // A name with a folder opens that folder; a bare name is looked for in InitialDir.
    chooser.selectFile(QFile::decodeName(dialog.FileName.c_str()));
  }
  if (chooser.exec() != QDialog::Accepted) return false;
  const QStringList chosen = chooser.selectedFiles();
  if (chosen.isEmpty()) return false;
  dialog.FileName = QFile::encodeName(QFileInfo(chosen.first()).absoluteFilePath()).toStdString();
  const qsizetype used = filters.indexOf(chooser.selectedNameFilter());
  if (used >= 0) dialog.FilterIndex = static_cast<int>(used) + 1;
  return true;
}

void QtToolkit::SetBusyCursor() { ShowBusyCursor(true); }

void QtToolkit::SetNormalCursor() { ShowBusyCursor(false); }

void QtToolkit::ProcessMessages() { QCoreApplication::processEvents(); }

void ShowBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (QApplication::overrideCursor() != nullptr) {
    QApplication::restoreOverrideCursor();
  }
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QFile::decodeName(filter.c_str()).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    patterns.removeAll(QString());
    if (patterns.isEmpty()) continue;
    const QString shown = QStringLiteral("(") + patterns.join(u' ') + QStringLiteral(")");
    if (description.isEmpty()) {
      filters.append(shown);
    } else {
      filters.append(description.endsWith(shown) ? description
                                                 : description + QStringLiteral(" ") + shown);
    }
  }
  return filters;
}

QString QtDefaultSuffix(const std::string& default_ext) {
  QString suffix = QFile::decodeName(default_ext.c_str());
  qsizetype start = 0;
  while (start < suffix.size() && (suffix[start] == u'*' || suffix[start] == u'.')) ++start;
  return suffix.mid(start);
}

}  // namespace tessellon::app
