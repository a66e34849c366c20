#include "cli/console_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/io_error.h"

namespace tessellon::cli {
namespace {

using Decoded = TerminalEncoding::Decoded;

TEST(TerminalEncodingTest, Utf8ToLatin1AndBack) {
  struct Case {
    std::string text;
    Decoded result;
    std::string latin1;
  };
  const Case cases[] = {
      {"BIT", Decoded::kOk, "BIT"},
      {"CAF\xC3\x89", Decoded::kOk, "CAF\xC9"},          // U+00C9
      {"\xC2\x80\xC3\xBF", Decoded::kOk, "\x80\xFF"},    // both ends of the upper half
      {"\xC4\x80", Decoded::kBeyondLatin1, ""},          // U+0100
      {"A\xE2\x82\xAC", Decoded::kBeyondLatin1, "A"},    // the euro sign
      {"\xF0\x9F\x98\x80", Decoded::kBeyondLatin1, ""},  // beyond the BMP
      {"\xC3", Decoded::kInvalid, ""},                   // cut short
      {"\xC0\x80", Decoded::kInvalid, ""},               // overlong
      {"\xE9t\xE9", Decoded::kInvalid, ""},              // Latin-1 bytes, not UTF-8
      {"\xC3(", Decoded::kInvalid, ""},                  // no continuation byte
  };
  const TerminalEncoding utf8 = TerminalEncoding::Utf8();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string latin1;
    EXPECT_EQ(utf8.Decode(c.text, latin1), c.result);
    if (c.result == Decoded::kOk) {
      EXPECT_EQ(latin1, c.latin1);
      std::string back;
      utf8.Encode(latin1, back);
      EXPECT_EQ(back, c.text);
    }
  }
}

TEST(TerminalEncodingTest, BytesPassUnchanged) {
  const TerminalEncoding bytes = TerminalEncoding::Bytes();
  std::string latin1;
  EXPECT_EQ(bytes.Decode("\xE9\xC3\x89", latin1), Decoded::kOk);
  EXPECT_EQ(latin1, "\xE9\xC3\x89");
  std::string out;
  bytes.Encode(latin1, out);
  EXPECT_EQ(out, "\xE9\xC3\x89");
}

// A pipe whose read end the test holds.
class ConsoleHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  std::string ReadAvailable() {
    std::string data(1 << 16, '\0');
    const ssize_t n = read(fds_[0], data.data(), data.size());
    data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return data;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(ConsoleHostTest, LinesAreBufferedEncodedAndEndedByLineFeeds) {
  search::SquareSearch search;
  FdOutput out(fds_[1], TerminalEncoding::Utf8(), /*immediate=*/false);
  ConsoleHost host(search, "CAF\xC9", out, nullptr);
  EXPECT_EQ(host.EditText(), "CAF\xC9");
  host.AppendLine("Check for word squares starting with CAF\xC9");
  host.AppendLine("");
  // Nothing is written per line.
  fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(ReadAvailable(), "");
  out.Flush();
  EXPECT_EQ(ReadAvailable(), "Check for word squares starting with CAF\xC3\x89\n\n");
}

TEST_F(ConsoleHostTest, StopRequestBecomesStopPanelClickAtAYield) {
  search::SquareSearch search;
  std::atomic<bool> stop{false};
  FdOutput out(fds_[1], TerminalEncoding::Bytes(), /*immediate=*/false);
  ConsoleHost host(search, "BIT", out, &stop);
  host.Yield();
  EXPECT_EQ(search.Tag, 0);
  stop = true;
  EXPECT_EQ(search.Tag, 0);  // only at a yield
  host.Yield();
  EXPECT_EQ(search.Tag, 1);
}

TEST_F(ConsoleHostTest, ClosedPipeIsOutputClosedOtherErrorsAreIoErrors) {
  signal(SIGPIPE, SIG_IGN);
  search::SquareSearch search;
  {
    FdOutput out(fds_[1], TerminalEncoding::Bytes(), /*immediate=*/false);
    ConsoleHost host(search, "BIT", out, nullptr);
    close(fds_[0]);
    fds_[0] = -1;
    host.AppendLine("#1");
    EXPECT_THROW(out.Flush(), OutputClosed);
    out.Flush();  // the failed bytes are dropped: nothing left to write
  }
  FdOutput bad_out(-1, TerminalEncoding::Bytes(), /*immediate=*/false);
  ConsoleHost bad(search, "BIT", bad_out, nullptr);
  bad.AppendLine("#1");
  EXPECT_THROW(bad_out.Flush(), platform::IoError);
}

// What waits in the buffer goes out at a yield once it has waited long enough, and at once
// when every piece is to be shown as it comes (a terminal).
TEST_F(ConsoleHostTest, WaitingOutputGoesOutAtAYieldAfterAWhile) {
  fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  search::SquareSearch search;
  FdOutput out(fds_[1], TerminalEncoding::Bytes(), /*immediate=*/false);
  ConsoleHost host(search, "BIT", out, nullptr);
  host.AppendLine("#1");
  host.Yield();
  out.Write("BIT ICE TEN\n");
  EXPECT_EQ(ReadAvailable(), "");
  std::this_thread::sleep_for(FdOutput::kMostDelay + std::chrono::milliseconds(50));
  host.Yield();
  EXPECT_EQ(ReadAvailable(), "#1\nBIT ICE TEN\n");
  host.Yield();
  EXPECT_EQ(ReadAvailable(), "");

  FdOutput shown(fds_[1], TerminalEncoding::Bytes(), /*immediate=*/true);
  shown.Write("BIT ICE TEA\n");
  EXPECT_EQ(ReadAvailable(), "BIT ICE TEA\n");
  ConsoleHost terminal(search, "BIT", shown, nullptr);
  terminal.AppendLine("#2");
  terminal.Yield();
  EXPECT_EQ(ReadAvailable(), "#2\n");
}

// Small pieces gather in the buffer, large ones go out beside it without a copy: either way
// the bytes reach the reader once each, in order, whatever the sizes around the threshold
// at which a piece goes out directly.
TEST_F(ConsoleHostTest, SmallAndLargePiecesReachTheReaderInOrder) {
  std::string got;
  std::thread reader([&] {
    std::string data(1 << 16, '\0');
    for (;;) {
      const ssize_t n = read(fds_[0], data.data(), data.size());
      if (n <= 0) break;
      got.append(data, 0, static_cast<std::size_t>(n));
    }
  });
  std::string expected;
  {
    FdOutput out(fds_[1], TerminalEncoding::Bytes(), /*immediate=*/false);
    out.SetPlain(true);
    char fill = 'a';
    for (const std::size_t size :
         {std::size_t{10}, std::size_t{70000}, std::size_t{5}, std::size_t{5}, std::size_t{3000000},
          std::size_t{1}, std::size_t{1} << 16, (std::size_t{1} << 16) - 1, std::size_t{0},
          std::size_t{200000}, std::size_t{7}}) {
      std::string piece;
      for (std::size_t i = 0; i < size; ++i) piece.push_back(static_cast<char>(fill + i % 13));
      ++fill;
      expected += piece;
      out.Write(piece);
    }
    out.Flush();
  }
  close(fds_[1]);
  fds_[1] = -1;
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);  // (megabytes: not printed)
}

}  // namespace
}  // namespace tessellon::cli
