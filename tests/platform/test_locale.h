#ifndef TESSELLON_TESTS_PLATFORM_TEST_LOCALE_H_
#define TESSELLON_TESTS_PLATFORM_TEST_LOCALE_H_

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessellon::platform::testing {

// Locales in which the C library's letter case is not ASCII's: in Turkish and Azeri 'I'
// lowers to dotless i (not 'i'), and under ISO-8859-9 the byte 0xDD (capital I with dot)
// lowers to 'i' and counts as a letter.
inline constexpr const char* kTurkicLocales[] = {"tr_TR.UTF-8", "az_AZ.UTF-8", "tr_TR.ISO-8859-9"};

// A folder of locales made with localedef for this test process, for LOCPATH; the machine
// need not have them installed. Removed when the process ends.
class GeneratedLocales {
 public:
  static GeneratedLocales& Get() {
    static GeneratedLocales locales;
    return locales;
  }
  ~GeneratedLocales() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  const std::string& folder() const { return folder_; }

  // Makes `name` ("tr_TR.UTF-8": source tr_TR, charmap UTF-8) in the folder. Returns an
  // empty string when done, else why it could not be made.
  std::string Make(const std::string& name) {
    if (folder_.empty()) return "no temporary folder for the locales";
    const std::size_t point = name.find('.');
    const std::string source = name.substr(0, point);
    const std::string charmap = name.substr(point + 1);
    if (std::filesystem::exists(folder_ + "/" + name)) return "";
    const std::string command = "localedef -i " + source + " -f " + charmap + " '" + folder_ + "/" +
                                name + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
      return "localedef could not make " + name +
             " (are the locale sources of the "
             "Debian package \"locales\" installed?)";
    }
    // localedef exits with 1 for warnings; the locale must load all the same.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", folder_.c_str(), 1);
    const bool loads = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    std::setlocale(LC_ALL, old.c_str());
    if (!loads) return "the locale " + name + " made by localedef does not load";
    return "";
  }

 private:
  GeneratedLocales() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessellon-locales-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  std::string folder_;
};

// Sets the process locale to `name` from the generated folder for the scope, as both
// programs do from the environment at start, and the C locale back afterwards. ok() is
// false (and reason() says why) when the locale cannot be had.
class ScopedGeneratedLocale {
 public:
  explicit ScopedGeneratedLocale(const std::string& name)
      : reason_(GeneratedLocales::Get().Make(name)) {
    if (!reason_.empty()) return;
    ::setenv("LOCPATH", GeneratedLocales::Get().folder().c_str(), 1);
    if (std::setlocale(LC_ALL, name.c_str()) == nullptr) reason_ = "cannot set " + name;
  }
  ~ScopedGeneratedLocale() { std::setlocale(LC_ALL, "C"); }
  ScopedGeneratedLocale(const ScopedGeneratedLocale&) = delete;
  ScopedGeneratedLocale& operator=(const ScopedGeneratedLocale&) = delete;

  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace tessellon::platform::testing

#endif  // TESSELLON_TESTS_PLATFORM_TEST_LOCALE_H_
