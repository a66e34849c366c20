/*
 * Each timer tick takes the active modal widget, records its description and runs the answer at
 * the head of the queue on it. The factory functions further down only build closures, so nothing
 * is pressed or checked until a dialog is up. An answer must be queued before a tick finds its
 * dialog, or that dialog counts as unexpected.
 */
#include "tests/app/dialog_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tessellon::app::testing {

DialogScript::DialogScript() {
  timer_.setInterval(5);
  // Connecting by member pointer works although Poll is no slot and the class has no Q_OBJECT.
  connect(&timer_, &QTimer::timeout, this, &DialogScript::Poll);
  timer_.start();
}

void DialogScript::Poll() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || dialog == last_ || !dialog->isVisible()) return;
  // Marks the dialog as handled, so later ticks skip it if it stays open. The QPointer turns null
  // when the dialog is destroyed, which also makes the check after the answer possible.
  last_ = dialog;
  if (answers_.empty()) {
    unexpected.append(Describe(dialog));
    if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
    return;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  // Described before the answer runs, since answering may close the dialog.
  seen.append(Describe(dialog));
  answer(dialog);
  // An answer that failed leaves the dialog open: close it, so the test goes on.
  if (last_ != nullptr && last_->isVisible()) {
    unexpected.append(QStringLiteral("left open: ") + Describe(last_));
    if (auto* modal = qobject_cast<QDialog*>(last_.data())) modal->reject();
  }
}

QString Describe(QWidget* dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    return box->windowTitle() + QStringLiteral(": ") + box->text();
  }
  return dialog->windowTitle();
}

// A critical box with just an OK button, which is also its default, gives "icon 3, buttons 1024,
// default 1024".
QString BoxLook(QMessageBox* box) {
  return QStringLiteral("icon %1, buttons %2, default %3")
      .arg(box->icon())
      .arg(box->standardButtons())
      .arg(box->defaultButton() != nullptr ? box->standardButton(box->defaultButton())
                                           : QMessageBox::NoButton);
}

DialogScript::Answer PressButton(QMessageBox::StandardButton button, QString* look) {
  return [button, look](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A failed QVERIFY2 returns from this lambda only; Poll then finds the box still visible and
    // rejects it.
    QVERIFY2(box != nullptr, "a message box was expected");
    if (look != nullptr) *look = BoxLook(box);
    QAbstractButton* shown = box->button(button);
    QVERIFY2(shown != nullptr, "the button is not in the box");
    shown->click();
  };
}

DialogScript::Answer PressKey(Qt::Key key) {
  return [key](QWidget* dialog) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(dialog, &release);
  };
}

DialogScript::Answer CloseBox() {
  // As the window's close button does: a close request, with its close event.
  return [](QWidget* dialog) { dialog->close(); };
}

DialogScript::Answer ChooseFile(const QString& name, std::function<void(QWidget*)> check) {
  return [name, check](QWidget* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    QVERIFY2(chooser != nullptr, "a file chooser was expected");
    if (check) check(chooser);
    // This is the object name inside Qt's own chooser widget; a native chooser would fail the next
    // check.
    auto* name_box = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY2(name_box != nullptr, "the chooser has no name box");
    name_box->setText(name);
    // The cast is needed because accept is protected in QFileDialog but public in QDialog; the
    // virtual call still reaches the override.
    static_cast<QDialog*>(chooser)->accept();  // QFileDialog::accept, as the Open button does
  };
}

DialogScript::Answer CancelChooser(std::function<void(QWidget*)> check) {
  return [check](QWidget* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    QVERIFY2(chooser != nullptr, "a file chooser was expected");
    if (check) check(chooser);
    chooser->reject();
  };
}

}  // namespace tessellon::app::testing
