// Fuzzing harness: the parser of the save temporaries' names, and their content check.
//
// Input: the bytes are a file name; they are also the BASE of a name made from them, and
// the bytes that a content check is made of, cut in two at the place byte 0 gives.
//
// Checks: ParseTempName takes exactly the names of the form ".BASE.TOKEN-CHECK.tmp" (BASE not
// empty, TOKEN and CHECK 16 lowercase hexadecimal digits each), as a plain model of the form
// says, and FormatTempName of what it gives is the input byte for byte; a name made from any
// BASE parses back to that BASE, token and check; the check of the bytes in two pieces is
// the check of the bytes at once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/temp_files.h"

namespace tessellon::platform {
namespace {

bool IsLowerHex(std::string_view digits) {
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The form, spelt out on its own.
bool ModelHasTheForm(std::string_view name) {
  constexpr std::size_t kTail = 1 + 16 + 1 + 16 + 4;  // ".TOKEN-CHECK.tmp"
  if (name.size() < 1 + 1 + kTail || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - kTail);
  return tail[0] == '.' && tail[17] == '-' && tail.substr(34) == ".tmp" &&
         IsLowerHex(tail.substr(1, 16)) && IsLowerHex(tail.substr(18, 16));
}

std::uint64_t Word(std::string_view bytes, std::size_t at) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8 && at + i < bytes.size(); ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return word;
}

}  // namespace
}  // namespace tessellon::platform

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellon::platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::optional<TempNameParts> parts = ParseTempName(bytes);
  FUZZ_CHECK(parts.has_value() == ModelHasTheForm(bytes));
  if (parts) {
    FUZZ_CHECK(!parts->base.empty());
    FUZZ_CHECK_SAME(FormatTempName(*parts), bytes);
  }

  if (!bytes.empty()) {
    const TempNameParts made{bytes, Word(bytes, 0), Word(bytes, 8)};
    const std::string name = FormatTempName(made);
    const std::optional<TempNameParts> back = ParseTempName(name);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK_SAME(back->base, bytes);
    FUZZ_CHECK(back->token == made.token && back->check == made.check);
  }

  const std::size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % (size + 1);
  ContentCheck pieces;
  pieces.Add(bytes.substr(0, cut));
  pieces.Add(bytes.substr(cut));
  FUZZ_CHECK(pieces.Value() == ContentCheckOf(bytes));
  return 0;
}
