#include "app/main_window.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <algorithm>
#include <ctime>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "app/app_settings.h"
#include "app/application.h"
#include "app/qt_toolkit.h"
#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "platform/toolkit.h"

namespace tessellon::app {

TForm1* Form1 = nullptr;

namespace {

// The layout at 120 dots per inch.
constexpr int kClientWidth = 802;
constexpr int kClientHeight = 620;
constexpr int kStaticText1Height = 23;
constexpr QRect kLabel1(592, 80, 145, 41);
constexpr QRect kSearchBtn(596, 155, 86, 29);
constexpr QRect kMemo1(41, 30, 528, 491);
constexpr QRect kEdit1(592, 120, 121, 24);
constexpr QRect kStopPanelAtStart(592, 192, 161, 121);
constexpr int kDpi = 120;

constexpr char kLabel1Caption[] = "Enter  the 1st word of  word squares to build";

// The first-word box turns every letter typed or pasted into a capital as it arrives (the
// cursor stays where it was). Words are Latin-1, one byte per character, so a character
// beyond Latin-1 is refused rather than turned into '?'. Text set by the program is taken
// as it is.
class CapitalsValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int&) const override {
    for (const QChar c : input) {
      if (c.unicode() > 0xFF) return Invalid;
    }
    const std::string upper = search::EditBoxUpperCase(input.toLatin1().toStdString());
    input = QString::fromLatin1(upper.data(), static_cast<qsizetype>(upper.size()));
    return Acceptable;
  }
};

// The first-word box tells of a left mouse press after it has taken it (focus and caret in
// place), so the handler runs on the click as a button's would. Text pasted into it (the
// paste keys, the context menu's Paste, the middle button's selection, a drop) comes without
// the blanks and line breaks at its ends; typing is untouched.
class FirstWordEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> on_left_press;

  void PasteTrimmed(QClipboard::Mode mode = QClipboard::Clipboard) {
    if (isReadOnly()) return;
    insert(QGuiApplication::clipboard()->text(mode).trimmed());
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && on_left_press) on_left_press();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      deselect();
      PasteTrimmed(QClipboard::Selection);
      event->accept();
      return;
    }
    QLineEdit::mouseReleaseEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Paste)) {
      PasteTrimmed();
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The Paste entry: named so by newer Qt versions, else known by its shortcut.
    const QString paste_keys =
        u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
      if (action->objectName() == u"edit-paste" || action->text().endsWith(paste_keys)) {
        action->disconnect();
        connect(action, &QAction::triggered, this, [this] { PasteTrimmed(); });
      }
    }
    menu->popup(event->globalPos());
  }

  void dropEvent(QDropEvent* event) override {
    if (!event->mimeData()->hasText()) {
      QLineEdit::dropEvent(event);
      return;
    }
    QMimeData trimmed;
    trimmed.setText(event->mimeData()->text().trimmed());
    QDropEvent copy(event->position(), event->possibleActions(), &trimmed, event->buttons(),
                    event->modifiers(), event->type());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
  }
};

QFont ArialFont(int pixel_size) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_size);
  return font;
}

QRect ScaledRect(const TForm1& form, const QRect& rect) {
  return QRect(form.Scaled(rect.left()), form.Scaled(rect.top()), form.Scaled(rect.width()),
               form.Scaled(rect.height()));
}

// Milliseconds of the monotonic clock at its coarse resolution (the kernel's tick).
std::int64_t CoarseNowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool IsLeftPress(const QEvent* event) {
  return event->type() == QEvent::MouseButtonPress &&
         static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  scale_ = static_cast<double>(logicalDpiX()) / kDpi;
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kProgramCaption));
  QPalette form_palette = palette();
  form_palette.setColor(QPalette::Window, form_palette.color(QPalette::Button));
  setPalette(form_palette);
  setAutoFillBackground(true);
  setFont(ArialFont(Scaled(14)));
  CreateControls();

  const QSize client(Scaled(kClientWidth), Scaled(kClientHeight));
  setMinimumSize(client);  // made larger, the controls keep their places (see resizeEvent)
  resize(client);
  if (const QScreen* screen = this->screen()) {
    QRect placed(QPoint(0, 0), client);
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());
  }
}

TForm1::~TForm1() {
  // The dictionary's hidden form goes with its owner, the main window.
  dictionary::DestroyDicForm();
}

int TForm1::Scaled(int pixels_at_120_dpi) const { return qRound(pixels_at_120_dpi * scale_); }

void TForm1::CreateControls() {
  StaticText1 = new QLabel(QString::fromUtf8(kCreditText), this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setAlignment(Qt::AlignCenter);
  StaticText1->setCursor(Qt::PointingHandCursor);
  QFont credit_font = ArialFont(Scaled(17));
  credit_font.setBold(true);
  credit_font.setUnderline(true);
  StaticText1->setFont(credit_font);
  QPalette credit_palette = StaticText1->palette();
  credit_palette.setColor(QPalette::WindowText, Qt::blue);
  StaticText1->setPalette(credit_palette);
  StaticText1->installEventFilter(this);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::NoFrame);

  SearchBtn = new QPushButton(QStringLiteral("Search"), Panel1);
  SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
  SearchBtn->setGeometry(ScaledRect(*this, kSearchBtn));
  SearchBtn->setAutoDefault(false);  // Enter in the edit box starts nothing
  SearchBtn->setDefault(false);
  connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(SearchBtn); });
  SearchBtn->installEventFilter(this);

  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(ScaledRect(*this, kMemo1));
  QFont memo_font(QStringLiteral("Courier New"));
  memo_font.setStyleHint(QFont::TypeWriter);
  memo_font.setPixelSize(Scaled(17));
  Memo1->setFont(memo_font);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setTabChangesFocus(true);  // Tab moves on to the edit box
  Memo1->setPlainText(IntroductionText());

  auto* edit = new FirstWordEdit(QStringLiteral("BIT"), Panel1);
  Edit1 = edit;
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(ScaledRect(*this, kEdit1));
  Edit1->setValidator(new CapitalsValidator(Edit1));
  edit->on_left_press = [this] { SearchBtnClick(Edit1); };

  StopPanel = new QLabel(QStringLiteral("STOP"), Panel1);
  StopPanel->setObjectName(QStringLiteral("StopPanel"));
  StopPanel->setGeometry(ScaledRect(*this, kStopPanelAtStart));
  StopPanel->setAlignment(Qt::AlignCenter);
  StopPanel->setFont(ArialFont(Scaled(23)));
  StopPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  StopPanel->setAutoFillBackground(true);
  StopPanel->setFocusPolicy(Qt::NoFocus);
  StopPanel->installEventFilter(this);
  StopPanel->hide();

  Label1 = new QLabel(QString::fromLatin1(kLabel1Caption), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setGeometry(ScaledRect(*this, kLabel1));

  StopPanel->raise();  // above every other control of Panel1

  // Keyboard order: SearchBtn, Memo1, Edit1; the labels and panels take no focus.
  setTabOrder(SearchBtn, Memo1);
  setTabOrder(Memo1, Edit1);
  SearchBtn->setFocus();
}

// Each handler shows its own errors (see ShowingErrors).

void TForm1::StaticText1Click(QObject*) {
  ShowingErrors([] { OpenWebPage(QString::fromUtf8(kHomeUrl)); },
                [] { return QStringLiteral("open the web page ") + QString::fromUtf8(kHomeUrl); });
}

void TForm1::SearchBtnClick(QObject*) {
  std::exception_ptr error;
  try {
    search::SquareSearch::SearchBtnClick(host_, dictionary::PrimaryDic);
  } catch (...) {
    error = std::current_exception();
  }
  // The run is over either way; its error is shown after it.
  host_.FinishRun();
  FinishPendingClose();
  if (error) {
    ShowErrorBox(error, QStringLiteral("search for word squares starting with ") + Edit1->text());
  }
}

void TForm1::FormActivate(QObject*) {
  ShowingErrors(
      [this] {
        dictionary::PrimaryDic->LoadLargeDic();
        // Over the prompt, the edit box and the button.
        StopPanel->move(Label1->pos());
      },
      [] {
        const std::string& name = dictionary::PrimaryDic->LargeDicName;
        return name.empty()
                   ? QStringLiteral("load the dictionary")
                   : QStringLiteral("load the dictionary ") + QFile::decodeName(name.c_str());
      });
}

void TForm1::StopPanelClick(QObject*) {
  ShowingErrors([this] { search::SquareSearch::StopPanelClick(); },
                [] { return QStringLiteral("stop the search"); });
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) FirstActivation();
  return handled;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (IsLeftPress(event)) {
    if (watched == StopPanel) {
      StopPanelClick(StopPanel);
      return true;
    }
    if (watched == StaticText1) {
      StaticText1Click(StaticText1);
      return true;
    }
  }
  if (watched == SearchBtn && event->type() == QEvent::KeyPress) {
    // As on Windows: the button that holds the focus answers Enter, as it does Space. It is
    // not the window's default button, so Enter elsewhere starts nothing.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SearchBtn->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!activation_timer_started_) {
    activation_timer_started_ = true;
    QTimer::singleShot(0, this, [this] { FirstActivation(); });
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int credit_height = Scaled(kStaticText1Height);
  StaticText1->setGeometry(0, height() - credit_height, width(), credit_height);
  Panel1->setGeometry(0, 0, width(), height() - credit_height);
  // The controls inside Panel1 keep their places and sizes.
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (Running()) {
    // Stop, and close once the run has returned.
    search::SquareSearch::StopPanelClick();
    close_pending_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::FirstActivation() {
  if (activated_) return;
  activated_ = true;  // also when the load fails: the dictionary is loaded once per run
  FormActivate(this);
}

void TForm1::FinishPendingClose() {
  if (close_pending_ && !Running()) {
    close_pending_ = false;
    close();
  }
}

std::string TForm1::MemoHost::EditText() { return form_.Edit1->text().toLatin1().toStdString(); }

void TForm1::MemoHost::ClearMemo() {
  ResetBatch(false);
  form_.Memo1->clear();
  memo_has_line_ = false;
  // The run's first yield lets events in and shows the first lines at once.
  next_events_ms_ = 0;
  next_flush_ms_ = 0;
}

void TForm1::MemoHost::AppendLine(std::string_view line) {
  // The line goes in as the memo's text at once, so a flush hands the batch over as it is.
  const auto count = static_cast<qsizetype>(line.size()) + 1;
  if (batch_limit_ - batch_end_ < count) MakeRoom(count);
  QChar* out = batch_end_;
  if (last_paragraph_lines_ == 0) {
    last_paragraph_lines_ = 1;
  } else if (last_paragraph_lines_ < kLinesPerBlock) {
    *out++ = QChar::LineSeparator;
    ++last_paragraph_lines_;
  } else {
    *out++ = u'\n';
    paragraph_lines_.push_back(last_paragraph_lines_);
    last_paragraph_lines_ = 1;
  }
  for (const char c : line) *out++ = QChar(static_cast<uchar>(c));  // Latin-1
  batch_end_ = out;
}

void TForm1::MemoHost::MakeRoom(qsizetype count) {
  const qsizetype used = batch_end_ == nullptr ? 0 : batch_end_ - batch_.constData();
  batch_.resize(std::max({used + count, 2 * batch_.size(), qsizetype{4096}}));
  QChar* const data = batch_.data();
  batch_end_ = data + used;
  batch_limit_ = data + batch_.size();
}

void TForm1::MemoHost::ResetBatch(bool release) {
  if (release) {
    batch_ = QString();
    paragraph_lines_ = std::vector<int>();
  } else {
    batch_.resize(0);
    paragraph_lines_.clear();
  }
  batch_end_ = nullptr;
  batch_limit_ = nullptr;
  last_paragraph_lines_ = 0;
}

void TForm1::MemoHost::SetBusyCursor(bool busy) { ShowBusyCursor(busy); }

void TForm1::MemoHost::ShowStopPanel(bool visible) {
  QLabel* panel = form_.StopPanel;
  panel->setVisible(visible);
  if (visible) {
    panel->raise();
    panel->repaint();
  } else {
    form_.Panel1->repaint(panel->geometry());  // what lay under it, at once
  }
}

void TForm1::MemoHost::Yield() {
  // The coarse clock costs a few nanoseconds where the exact one costs tens, and a run yields
  // after every square; its steps of a few milliseconds are fine enough here.
  const std::int64_t now = CoarseNowMilliseconds();
  if (now < next_events_ms_) return;
  next_events_ms_ = now + kYieldIntervalMs;
  if (now >= next_flush_ms_) {
    Flush();
    next_flush_ms_ = now + kFlushIntervalMs;
  }
  QCoreApplication::processEvents();
}

std::int64_t TForm1::MemoHost::NowMilliseconds() { return search::SystemNowMilliseconds(); }

void TForm1::MemoHost::Flush() {
  if (last_paragraph_lines_ == 0) return;
  paragraph_lines_.push_back(last_paragraph_lines_);
  batch_.truncate(batch_end_ - batch_.constData());
  // An empty document takes the text into its one block, so a memo holding just one empty
  // line needs that line's end written out.
  QTextDocument* document = form_.Memo1->document();
  if (memo_has_line_ && document->isEmpty()) {
    batch_.prepend(u'\n');
    paragraph_lines_.insert(paragraph_lines_.begin(), 1);
  }
  const int first_new = document->isEmpty() ? 0 : document->blockCount();
  form_.Memo1->appendPlainText(batch_);
  memo_has_line_ = true;
  // The memo's scroll bar counts a paragraph not laid out yet as one line: give each new
  // paragraph its number of lines, so the bar shows the report's length at once.
  QTextBlock block = document->findBlockByNumber(first_new);
  for (const int count : paragraph_lines_) {
    if (!block.isValid()) break;
    block.setLineCount(count);
    block = block.next();
  }
  ResetBatch(false);
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
}

void TForm1::MemoHost::FinishRun() {
  Flush();
  ResetBatch(true);
}

QString IntroductionText() {
  // At most 44 characters a line: the memo shows them without wrapping.
  static const char* const kLines[] = {
      "Word squares",
      "",
      "A word square of size n is n words of n",
      "letters in n rows that read the same across",
      "and down: row k and column k are one word.",
      "",
      "Three small squares, of sizes 1, 2 and 3:",
      "",
      "    A          O N          B I T",
      "               N O          I C E",
      "                            T E N",
      "",
      "Squares larger than 8 x 8 are rare.",
      "",
      "Type the first word (the top row, and so",
      "the left column) into the box on the right",
      "and click Search: every square that the",
      "dictionary completes is listed here, then",
      "the run time. An 8 x 8 search on a large",
      "list can take minutes: STOP ends it early.",
      "",
      "To add a word: tessellon-dict add FILE WORD",
      "(mark FILE B WORD: kept, but not searched).",
  };
  QStringList lines;
  for (const char* line : kLines) lines.append(QString::fromLatin1(line));
  return lines.join(u'\n');
}

bool OpenWebPage(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
    return false;
  }
  if (!QDesktopServices::openUrl(url)) {
    // No browser, or a desktop that could not start one: the click would otherwise do nothing.
    platform::CurrentToolkit().ShowMessage("No web browser could be started to show " +
                                           QFile::encodeName(url.toString()).toStdString());
  }
  return true;
}

}  // namespace tessellon::app
