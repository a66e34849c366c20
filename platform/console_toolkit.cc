/*
 * Puts messages and questions to the user as text on err_ and takes typed answers from in_. A
 * question is settled by the advance yes, else by the terminal test, else by one line read,
 * trimmed and lowered. Whichever way it is settled, an answer other than Yes adds one to
 * declined_.
 */
#include "platform/console_toolkit.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace tessellon::platform {
namespace {

std::string LowerTrimmed(const std::string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) {
    ++begin;
  }
  // A carriage return is dropped at this end too, so "Y\r" compares as "y".
  while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) {
    --end;
  }
  return LowerAscii(std::string_view(s).substr(begin, end - begin));
}

// Reads one line from `in` without its line feed; false at the end of input with nothing read.
bool ReadAnswerLine(std::FILE* in, std::string& line) {
  line.clear();
  // An int, since a char could not tell EOF from byte 0xFF.
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
  }
  // A last line without a line feed still counts, and so does an empty line: Enter alone reaches
  // the default No.
  return c == '\n' || !line.empty();
}

}  // namespace

ConsoleToolkit::ConsoleToolkit(bool assume_yes, std::FILE* in, std::FILE* err)
    : assume_yes_(assume_yes), in_(in), err_(err) {}

void ConsoleToolkit::ShowMessage(const std::string& text) {
  std::fprintf(err_, "%s%s\n", prefix_.c_str(), text.c_str());
  std::fflush(err_);
}

ModalResult ConsoleToolkit::Confirm(const std::string& text, ConfirmButtons buttons) {
  const bool with_cancel = buttons == ConfirmButtons::kYesNoCancel;
  ModalResult answer;
  if (assume_yes_) {
    // The user answered every question in advance, on a terminal too.
    answer = ModalResult::kYes;
  } else if (in_ == nullptr || !::isatty(::fileno(in_))) {
    std::fprintf(err_,
                 "%s%s: answered No (standard input is not a terminal; pass --yes to answer "
                 "Yes)\n",
                 prefix_.c_str(), text.c_str());
    answer = ModalResult::kNo;
  } else {
    std::fprintf(err_, "%s%s%s", prefix_.c_str(), text.c_str(),
                 with_cancel ? " [y/N/c] " : " [y/N] ");
    std::fflush(err_);
    std::string line;
    if (!ReadAnswerLine(in_, line)) {
      // End of input leaves the cursor behind the prompt, so the line is ended here; the question
      // is then cancelled where Cancel is offered, else declined.
      std::fputc('\n', err_);
      answer = with_cancel ? ModalResult::kCancel : ModalResult::kNo;
    } else {
      const std::string reply = LowerTrimmed(line);
      if (reply == "y" || reply == "yes") {
        answer = ModalResult::kYes;
      } else if (with_cancel && (reply == "c" || reply == "cancel")) {
        answer = ModalResult::kCancel;
      } else {
        answer = ModalResult::kNo;
      }
    }
  }
  std::fflush(err_);
  if (answer != ModalResult::kYes) {
    ++declined_;
  }
  return answer;
}

bool ConsoleToolkit::ExecuteOpenDialog(OpenDialog&) { return false; }

}  // namespace tessellon::platform
