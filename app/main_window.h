#ifndef TESSELLON_APP_MAIN_WINDOW_H_
#define TESSELLON_APP_MAIN_WINDOW_H_

#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_host.h"
#include "search/square_search.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tessellon::app {

// The main window: the first-word edit box, the Search button, the memo with the introduction
// and then each search report, the Stop panel over the input controls during a run, and the
// credit line along the bottom edge that opens the maker's page.
//
// The layout is given in pixels for 120 dots per inch and scaled to the screen's logical
// resolution, fonts included (font sizes are pixel heights). Each control's objectName is its
// field name.
//
// Events, and nothing else: the first activation runs FormActivate (once; a zero timer after
// the first show stands in where the platform hands out no activation, as on the offscreen
// platform or a bare X server); a click on SearchBtn (mouse, Space, or Enter while it has
// the focus) or a left mouse press into Edit1 runs SearchBtnClick; a left press on StopPanel
// runs StopPanelClick; a left press on StaticText1 runs StaticText1Click. SearchBtn is not the
// window's default button: Enter in Edit1 starts nothing.
//
// The memo is the user's to edit, with the toolkit's usual context menu. The window is never
// smaller than its designed size; made larger, StaticText1 stays along the bottom edge, Panel1
// takes the rest, and the controls inside Panel1 keep their places and sizes. Text pasted into
// Edit1 loses the blanks and line breaks at its ends.
//
// The search state (WordSize, Rows, Candidates, CallCount, SolutionCount, Tag) is the
// window's own, from SquareSearch. A run goes on inside SearchBtnClick on the window thread
// and lets queued events in at its yields; its report reaches the memo in batches (see
// kFlushIntervalMs), so a report of a million lines shows at once. A close request during a
// run acts as Stop, and the window closes as soon as the run has returned.
class TForm1 : public QWidget, public search::SquareSearch {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, in declaration order; the window owns them.
  QLabel* StaticText1 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* SearchBtn = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* StopPanel = nullptr;
  QLabel* Label1 = nullptr;

  // The event handlers; the sender is not used.
  void StaticText1Click(QObject* Sender);
  void SearchBtnClick(QObject* Sender);
  void FormActivate(QObject* Sender);
  void StopPanelClick(QObject* Sender);

  // A length of the 120-dpi layout at this screen's resolution.
  int Scaled(int pixels_at_120_dpi) const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The window's side of a search run.
  class MemoHost : public search::SearchHost {
   public:
    explicit MemoHost(TForm1& form) : form_(form) {}

    std::string EditText() override;
    void ClearMemo() override;
    void AppendLine(std::string_view line) override;
    void SetBusyCursor(bool busy) override;
    void ShowStopPanel(bool visible) override;
    void Yield() override;
    std::int64_t NowMilliseconds() override;

    // Appends the lines collected since the last flush to the memo.
    void Flush();
    // The end of a run: flushes and gives back the batch's memory.
    void FinishRun();

   private:
    // Makes room in batch_ for `count` more characters.
    void MakeRoom(qsizetype count);
    // Empties batch_, keeping its room unless `release`.
    void ResetBatch(bool release);

    TForm1& form_;
    // The lines not yet in the memo, already as the memo's text: UTF-16, one paragraph per
    // kLinesPerBlock lines, lines apart by line separators and paragraphs by '\n'.
    // AppendLine writes at batch_end_ up to batch_limit_ (the end of batch_'s room); the
    // text so far is batch_ up to batch_end_.
    QString batch_;
    QChar* batch_end_ = nullptr;
    QChar* batch_limit_ = nullptr;
    std::vector<int> paragraph_lines_;  // the lines of each paragraph of batch_ but the last
    int last_paragraph_lines_ = 0;      // 0: batch_ holds no line
    bool memo_has_line_ = true;         // the memo holds at least one line (the introduction)
    std::int64_t next_events_ms_ = 0;
    std::int64_t next_flush_ms_ = 0;
  };

  // How a long report reaches the memo fast. Qt's text document spends about 2.7 us on each
  // paragraph it adds, an append with its repaint about 0.5 ms, and a call of processEvents
  // about 1.2 us. A 5-letter first word on a large list (STARE: 125,000 squares, 880,000
  // lines) yields after each square, and took 80 s when each yield appended its lines and
  // 0.22 s when only the appends were bounded. So:
  // - a yield lets events in (a Stop click among them) only when kYieldIntervalMs have
  //   passed since the last yield did (in steps of the kernel's tick, a few ms), and the
  //   run's first yield always does;
  // - it appends the lines that have come only when kFlushIntervalMs have passed since the
  //   last append, or at the first yield; the end of the run appends the rest;
  // - up to kLinesPerBlock lines share one paragraph of the memo's document, kept apart by
  //   line separators: they show, wrap, copy and read back (toPlainText) as lines;
  // - a line goes into the batch already as the document's text (UTF-16, its separator
  //   before it), so a flush hands the batch over without a pass of its own, and the yield
  //   reads the coarse clock (a few ns; the exact one costs tens, and STARE yields 125,000
  //   times). Most of what is left is the document's: about 3 us a paragraph and 10 ns a
  //   character.
  static constexpr std::int64_t kYieldIntervalMs = 1;
  static constexpr std::int64_t kFlushIntervalMs = 40;
  static constexpr int kLinesPerBlock = 64;

  void CreateControls();
  void FirstActivation();
  // Closes the window when a close was asked for during the run that just returned.
  void FinishPendingClose();

  double scale_ = 1.0;
  MemoHost host_{*this};
  bool activated_ = false;
  bool activation_timer_started_ = false;
  bool close_pending_ = false;
};

// The program's main window, made by main().
extern TForm1* Form1;

// The introduction that the memo shows at start: 23 lines.
QString IntroductionText();

// Hands `address` to the desktop (QDesktopServices::openUrl) when it is an http or https
// address with a host; anything else is ignored. Returns whether it was handed over. When the
// desktop cannot show it (no browser), a message box says so.
bool OpenWebPage(const QString& address);

}  // namespace tessellon::app

#endif  // TESSELLON_APP_MAIN_WINDOW_H_
