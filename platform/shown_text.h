#ifndef TESSELLON_PLATFORM_SHOWN_TEXT_H_
#define TESSELLON_PLATFORM_SHOWN_TEXT_H_

// Outside text (a refused word, a line of a list, an option as given) in a message: it must
// neither drive the terminal (escape sequences from a downloaded list) nor cut the message
// (a NUL), nor fill the screen (a huge line).

#include <cstddef>
#include <string>
#include <string_view>

namespace tessellon::platform {

// How many characters of one piece of outside text a message shows.
inline constexpr std::size_t kShownAtMost = 80;

// `text` as a message shows it: a control character (below 32, 127, and U+0080 to U+009F)
// as \xHH (\x1b, \x00), and in a UTF-8 locale every byte that is not part of valid UTF-8
// too (in another, bytes are the characters); a backslash as \\; after `most` characters
// "..." ends it.
std::string ShownText(std::string_view text, std::size_t most = kShownAtMost);

// The control characters of a whole message as \xHH, the rest as it is (a file name in the
// message keeps its letters).
std::string WithoutControls(std::string_view message);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_SHOWN_TEXT_H_
