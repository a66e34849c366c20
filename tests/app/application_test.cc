// The default error box: an exception escaping an event handler is shown, and the program
// goes on with the next event.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <new>
#include <stdexcept>

#include "app/application.h"
#include "platform/io_error.h"
#include "platform/version.h"
#include "tests/app/dialog_script.h"

namespace tessellon::app::testing {
namespace {

// Throws from its handler for each user event, counting the events it was given.
class FailingReceiver : public QObject {
 public:
  int events = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++events;
    if (events == 1) throw platform::IoError("Cannot read file /tmp/x.dic: Permission denied");
    if (events == 2) throw std::logic_error("second failure");
    if (events == 3) throw 7;  // not an exception class at all
    return true;
  }
};

// Runs out of memory in its handler for a user event.
class OutOfMemoryReceiver : public QObject {
 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    throw std::bad_alloc();
  }
};

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void NamesTheProgramAndGivesItsIcon() {
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tessellon"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString::fromLatin1(platform::kVersion));
    QCOMPARE(QGuiApplication::desktopFileName(), QString::fromLatin1(platform::kAppId));
    const QIcon icon = QGuiApplication::windowIcon();
    QCOMPARE(
        icon.availableSizes(),
        QList<QSize>({{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    // Drawn, not blank: the 48-pixel image has the grid's two colours and the letters'.
    const QImage image = icon.pixmap(48, 48).toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    QVERIFY(image.pixelColor(24, 24) != image.pixelColor(1, 24));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // the rounded corner
  }

  void ErrorEscapingAHandlerShowsInABoxAndTheProgramGoesOn() {
    DialogScript script;
    QString look;
    script.Then(PressButton(QMessageBox::Ok, &look));
    script.Then(PressKey(Qt::Key_Return));
    script.Then(PressKey(Qt::Key_Escape));
    FailingReceiver receiver;
    // One at a time: events posted together would run inside the first box's event loop.
    for (int i = 1; i <= 4; ++i) {
      QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
      QTRY_COMPARE(receiver.events, i);  // every event after a failure is still handled
      QTRY_COMPARE(script.seen.size(), std::min(i, 3));
    }
    QVERIFY(script.Done());
    QCOMPARE(look, QStringLiteral("icon %1, buttons %2, default %2")
                       .arg(QMessageBox::Critical)
                       .arg(QMessageBox::Ok));
    QCOMPARE(script.seen,
             QStringList({"Tessellon: Cannot read file /tmp/x.dic: Permission denied",
                          "Tessellon: second failure", "Tessellon: Unexpected error"}));
    QVERIFY(script.unexpected.isEmpty());
  }

  void RunningOutOfMemorySaysSoInWordsNotAsStdBadAlloc() {
    // Escaping a handler, where nothing is known of what it did.
    DialogScript script;
    script.Then(PressButton(QMessageBox::Ok));
    OutOfMemoryReceiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTRY_VERIFY(script.Done());
    QCOMPARE(script.seen,
             QStringList({"Tessellon: Not enough memory to finish what was being done."}));
    // Shown by a handler that says what it was doing; other errors keep their own text.
    const auto out_of_memory = std::make_exception_ptr(std::bad_alloc());
    QCOMPARE(ErrorText(out_of_memory, QStringLiteral("search for word squares starting with BIT")),
             QStringLiteral("Not enough memory to search for word squares starting with BIT."));
    QCOMPARE(ErrorText(std::make_exception_ptr(std::length_error("too long")),
                       QStringLiteral("load the dictionary")),
             QStringLiteral("too long"));
    QVERIFY(script.unexpected.isEmpty());
  }
};

}  // namespace

QObject* NewApplicationTest() { return new ApplicationTest; }

}  // namespace tessellon::app::testing

#include "application_test.moc"
