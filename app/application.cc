#include "app/application.h"

#include <QFile>
#include <QMessageBox>
#include <QWidget>
#include <exception>

namespace tessellon::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorBox(std::current_exception());
  }
  return false;
}

void ShowErrorBox(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    // Messages carry file names, which are in the file system's encoding.
    ShowErrorBox(QFile::decodeName(caught.what()));
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unexpected error"));
  }
}

void ShowErrorBox(const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramCaption), message,
                  QMessageBox::Ok, DialogParent());
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->isWindow() &&
        (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog)) {
      return widget;
    }
  }
  return nullptr;
}

}  // namespace tessellon::app
