#include "app/application.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <new>

#include "platform/version.h"

namespace tessellon::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("tessellon"));
  setApplicationVersion(QString::fromLatin1(platform::kVersion));
  // The desktop file, and so the icon and name the desktop shows for the running program.
  setDesktopFileName(QString::fromLatin1(platform::kAppId));
  setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon() {
  // Rendered from the scalable icon at build time and built into the program, so the window
  // has its icon in the build tree as much as when installed.
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorBox(std::current_exception());
  }
  return false;
}

QString ErrorText(const std::exception_ptr& error, const QString& doing) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Not enough memory to ") +
           (doing.isEmpty() ? QStringLiteral("finish what was being done") : doing) + u'.';
  } catch (const std::exception& caught) {
    // Messages carry file names, which are in the file system's encoding.
    return QFile::decodeName(caught.what());
  } catch (...) {
    return QStringLiteral("Unexpected error");
  }
}

void ShowErrorBox(const std::exception_ptr& error, const QString& doing) {
  ShowErrorBox(ErrorText(error, doing));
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
