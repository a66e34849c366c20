// Outside text in a message: escaped so that it cannot drive the terminal, cut the message or
// fill the screen.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace tessellon::platform {
namespace {

// Outside text in a message, in a UTF-8 locale: controls and broken bytes escaped, letters
// of any script kept, cut after the limit.
TEST(ShownTextTest, ControlsAndBrokenBytesAreEscapedAndLongTextCut) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    std::string text;
    std::size_t most;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", 80, "plain"},
      {"\x1b[31mred", 80, "\\x1b[31mred"},
      {std::string("a\0b", 3), 80, "a\\x00b"},
      {"tab\tnew\nline\x7f", 80, "tab\\x09new\\x0aline\\x7f"},
      {"back\\slash", 80, "back\\\\slash"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 80,
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC2\x9B"
       "2J",
       80, "\\xc2\\x9b2J"},                           // a C1 control (CSI)
      {"\xE9t\xE9", 80, "\\xe9t\\xe9"},               // Latin-1, not UTF-8
      {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", 80,  // overlong, surrogate, too high
       "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"\xE2\x82", 80, "\\xe2\\x82"},  // cut short
      {"abcdef", 3, "abc..."},
      {"abc", 3, "abc"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9x", 3, "\xC3\xA9\xC3\xA9\xC3\xA9..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.text, c.most), c.shown) << c.text;
  }
  EXPECT_EQ(WithoutControls("file \xC3\xA9\x1b[2J\\ \n"), "file \xC3\xA9\\x1b[2J\\ \\x0a");
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(ShownText("\xE9t\xE9\x85\x1b"), "\xE9t\xE9\\x85\\x1b");  // bytes are characters
}

}  // namespace
}  // namespace tessellon::platform
