/*
 * Drives ConsoleToolkit through the two streams handed to its constructor, one to read answers
 * from and one to write to, so no real console is touched. Temporary files stand for input that is
 * not a terminal, while a pseudo terminal lets a test type the user's answer. The tests type
 * first, then call Confirm, and compare the result, the count from declined() and the exact text
 * written. Tests that need a pseudo terminal are skipped where none can be opened.
 */
#include "platform/console_toolkit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessellon::platform {
namespace {

// Everything written so far to `file`, which is read from its start.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // An int, not a char: a 0xff byte must stay distinct from EOF.
  int c;
  // Reading to the end also leaves the position there, so later writes to the same file are
  // appended and a second call returns old and new text together.
  while ((c = std::getc(file)) != EOF) {
    text.push_back(static_cast<char>(c));
  }
  return text;
}

class ConsoleToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = std::tmpfile();
    err_ = std::tmpfile();
    ASSERT_NE(in_, nullptr);
    ASSERT_NE(err_, nullptr);
    std::fputs("y\nyes\n", in_);  // never read: a file is not a terminal
    // Back to the start, so that a toolkit that did read would find a yes and give the wrong
    // answer, and so that the position can be compared with 0 afterwards.
    std::rewind(in_);
  }
  void TearDown() override {
    std::fclose(in_);
    std::fclose(err_);
  }
  std::FILE* in_ = nullptr;
  std::FILE* err_ = nullptr;
};

TEST_F(ConsoleToolkitTest, WithoutATerminalTheAnswerIsNoUnlessYesWasPassed) {
  for (const bool assume_yes : {false, true}) {
    SCOPED_TRACE(assume_yes ? "--yes" : "no --yes");
    // A fresh file per round, since the --yes round expects no output at all.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    ConsoleToolkit toolkit(assume_yes, in_, err);
    const ModalResult expected = assume_yes ? ModalResult::kYes : ModalResult::kNo;
    EXPECT_EQ(toolkit.Confirm("Overwrite out.dic?", ConfirmButtons::kYesNo), expected);
    EXPECT_EQ(toolkit.Confirm("Save a.dic?", ConfirmButtons::kYesNoCancel), expected);
    // Both questions count when answered No, hence 2.
    EXPECT_EQ(toolkit.declined(), assume_yes ? 0 : 2);
    // --yes answers silently.
    const std::string answer =
        ": answered No (standard input is not a terminal; pass --yes to answer Yes)\n";
    EXPECT_EQ(Contents(err),
              assume_yes ? "" : "Overwrite out.dic?" + answer + "Save a.dic?" + answer);
    std::fclose(err);
    EXPECT_EQ(std::ftell(in_), 0L);  // the input was left alone
  }
}

TEST_F(ConsoleToolkitTest, MessagesGoToStandardErrorAndTheChooserIsCancelled) {
  ConsoleToolkit toolkit(true, in_, err_);
  toolkit.ShowMessage("File /x/Full.Dic not found");
  OpenDialog dialog;
  dialog.FileName = "kept";
  EXPECT_FALSE(toolkit.ExecuteOpenDialog(dialog));
  // A cancelled chooser must leave the caller's file name as it was.
  EXPECT_EQ(dialog.FileName, "kept");
  toolkit.SetBusyCursor();
  toolkit.SetNormalCursor();
  toolkit.ProcessMessages();
  EXPECT_EQ(Contents(err_), "File /x/Full.Dic not found\n");
  EXPECT_EQ(toolkit.declined(), 0);
  // A tool's messages and questions begin with its name.
  ConsoleToolkit named(false, in_, err_);
  named.set_prefix("tessellon-dict: ");
  named.ShowMessage("File /x/Full.Dic not found");
  EXPECT_EQ(named.Confirm("Overwrite out.dic?", ConfirmButtons::kYesNo), ModalResult::kNo);
  // Both toolkits write to err_, so the first one's line, without a prefix, is still at the front.
  EXPECT_EQ(Contents(err_),
            "File /x/Full.Dic not found\ntessellon-dict: File /x/Full.Dic not found\n"
            "tessellon-dict: Overwrite out.dic?: answered No (standard input is not a terminal; "
            "pass --yes to answer Yes)\n");
}

// A pseudo terminal whose far end plays the user.
class Terminal {
 public:
  Terminal() {
    // The far end must be granted and unlocked before it can be opened by name. O_NOCTTY keeps it
    // from becoming the test process's controlling terminal. If a step fails, in_ stays null,
    // which callers take as the sign to skip.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      return;
    }
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
      in_ = fdopen(slave, "r");
    }
  }
  ~Terminal() {
    if (in_ != nullptr) {
      // Closes the descriptor given to fdopen as well; only master_ is left to close by hand.
      std::fclose(in_);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }
  std::FILE* in() const { return in_; }
  void Type(const std::string& keys) const {
    // The terminal holds the keys until they are read, so they can be typed before the question is
    // asked.
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master_ = -1;
  std::FILE* in_ = nullptr;
};

TEST_F(ConsoleToolkitTest, OnATerminalTheUserIsAsked) {
  struct Case {
    std::string keys;  // "\x04" is the end of input (Ctrl-D)
    ConfirmButtons buttons;
    ModalResult answer;
  };
  // Case and surrounding blanks do not matter, but the word must match whole: "yep" is No. An
  // answer of c cancels only where Cancel is offered. An empty line is No for both button sets,
  // while end of input cancels if it can and is No otherwise.
  const Case cases[] = {
      {"y\n", ConfirmButtons::kYesNo, ModalResult::kYes},
      {" YES \n", ConfirmButtons::kYesNo, ModalResult::kYes},
      {"n\n", ConfirmButtons::kYesNo, ModalResult::kNo},
      {"\n", ConfirmButtons::kYesNo, ModalResult::kNo},
      {"yep\n", ConfirmButtons::kYesNo, ModalResult::kNo},
      {"c\n", ConfirmButtons::kYesNo, ModalResult::kNo},
      {"c\n", ConfirmButtons::kYesNoCancel, ModalResult::kCancel},
      {"Cancel\n", ConfirmButtons::kYesNoCancel, ModalResult::kCancel},
      {"y\n", ConfirmButtons::kYesNoCancel, ModalResult::kYes},
      {"\n", ConfirmButtons::kYesNoCancel, ModalResult::kNo},
      {"\x04", ConfirmButtons::kYesNo, ModalResult::kNo},
      {"\x04", ConfirmButtons::kYesNoCancel, ModalResult::kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    Terminal terminal;
    if (terminal.in() == nullptr) {
      GTEST_SKIP() << "no pseudo terminal available";
    }
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    ConsoleToolkit toolkit(false, terminal.in(), err);
    terminal.Type(c.keys);
    EXPECT_EQ(toolkit.Confirm("Overwrite out.dic?", c.buttons), c.answer);
    // Cancel counts as declined just as No does.
    EXPECT_EQ(toolkit.declined(), c.answer == ModalResult::kYes ? 0 : 1);
    const std::string prompt = c.buttons == ConfirmButtons::kYesNo ? "Overwrite out.dic? [y/N] "
                                                                   : "Overwrite out.dic? [y/N/c] ";
    // After Ctrl-D no Enter has ended the prompt's line, so a newline is expected in the output.
    EXPECT_EQ(Contents(err), prompt + (c.keys == "\x04" ? "\n" : ""));
    std::fclose(err);
  }
}

TEST_F(ConsoleToolkitTest, AssumeYesDoesNotAskOnATerminal) {
  Terminal terminal;
  if (terminal.in() == nullptr) {
    GTEST_SKIP() << "no pseudo terminal available";
  }
  // Nothing is typed here, so a toolkit that asked anyway would wait for input instead of
  // returning.
  ConsoleToolkit toolkit(true, terminal.in(), err_);
  EXPECT_EQ(toolkit.Confirm("Overwrite out.dic?", ConfirmButtons::kYesNo), ModalResult::kYes);
  EXPECT_EQ(Contents(err_), "");
  EXPECT_EQ(toolkit.declined(), 0);
}

}  // namespace
}  // namespace tessellon::platform
