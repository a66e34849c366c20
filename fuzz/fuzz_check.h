#ifndef TESSELLON_FUZZ_FUZZ_CHECK_H_
#define TESSELLON_FUZZ_FUZZ_CHECK_H_

// What the fuzzing harnesses share: a check that stops the process with a clear message when
// a property breaks (so that libFuzzer keeps the input as a crash), and a scratch folder.

#include <string>
#include <string_view>

namespace tessellon::fuzz {

// Prints "FUZZ CHECK FAILED at FILE:LINE: WHAT" and the detail to standard error, then aborts.
[[noreturn]] void Fail(const char* file, int line, const char* what, const std::string& detail);

// `bytes` printable: C-style escapes for every byte outside ' '..'~', in double quotes.
std::string Quoted(std::string_view bytes);

// Writes `data` as the whole file `name` (aborts when it cannot).
void WriteFile(const std::string& name, std::string_view data);

// A folder of this process's own for scratch files (made on first use, removed at exit).
const std::string& ScratchFolder();

}  // namespace tessellon::fuzz

#define FUZZ_CHECK(condition)                                      \
  do {                                                             \
    if (!(condition)) {                                            \
      ::tessellon::fuzz::Fail(__FILE__, __LINE__, #condition, ""); \
    }                                                              \
  } while (false)

// Also prints the two byte strings, quoted, when they differ.
#define FUZZ_CHECK_SAME(a, b)                                                         \
  do {                                                                                \
    const auto& fuzz_check_a_ = (a);                                                  \
    const auto& fuzz_check_b_ = (b);                                                  \
    if (std::string_view(fuzz_check_a_) != std::string_view(fuzz_check_b_)) {         \
      ::tessellon::fuzz::Fail(__FILE__, __LINE__, #a " == " #b,                       \
                              ::tessellon::fuzz::Quoted(fuzz_check_a_) +              \
                                  " != " + ::tessellon::fuzz::Quoted(fuzz_check_b_)); \
    }                                                                                 \
  } while (false)

#endif  // TESSELLON_FUZZ_FUZZ_CHECK_H_
