#ifndef TESSELLON_TESTS_DICTIONARY_DIC_TEST_UTIL_H_
#define TESSELLON_TESTS_DICTIONARY_DIC_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/dic.h"
#include "dictionary/dic_form.h"
#include "dictionary/entry_coding.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/scripted_toolkit.h"
#include "platform/string_list.h"
#include "platform/toolkit.h"
#include "tests/support/temp_folder.h"

namespace tessellon::dictionary::testing {

// An entry: its flag byte and its suffix, e.g. E(0x83, "s").
inline std::string E(unsigned flag, std::string_view suffix) {
  return static_cast<char>(flag) + std::string(suffix);
}

// The entries of a list, as byte strings.
inline std::vector<std::string> Entries(const platform::CompactStringList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    out.emplace_back(list[i]);
  }
  return out;
}

// The entries of words with their marks (the flag byte's 0x70 bits), each coded by
// EncodeEntry against the one before it.
inline std::vector<std::string> Coded(const std::map<std::string, unsigned char>& words) {
  std::vector<std::string> entries;
  std::string prev;
  for (const auto& [w, m] : words) {
    entries.push_back(EncodeEntry(prev, w, m & kMarkABit, m & kMarkBBit, m & kMarkCBit));
    prev = w;
  }
  return entries;
}

inline platform::CompactStringList ListOf(const std::vector<std::string>& entries) {
  platform::CompactStringList list;
  for (const std::string& e : entries) {
    list.Add(e);
  }
  return list;
}

// Bytes from a list of entries written one per line with CR LF.
inline std::string CompressedBytes(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    out += e + "\r\n";
  }
  return out;
}

// Every word of a range, as "word" or "word:ABC" when a marker is set.
inline std::vector<std::string> RangeWords(TDic& dic, char first, std::uint8_t min_length,
                                           char last, std::uint8_t max_length) {
  dic.SetRange(first, min_length, last, max_length);
  std::vector<std::string> words;
  std::string word;
  std::int32_t index = -1;
  bool a = false;
  bool b = false;
  bool c = false;
  while (dic.GetNextWord(word, index, a, b, c)) {
    std::string marks = std::string(a ? "A" : "") + (b ? "B" : "") + (c ? "C" : "");
    words.push_back(marks.empty() ? word : word + ":" + marks);
  }
  return words;
}

// A temporary folder that is also the program's folder, with a scripted toolkit installed and
// no dictionary form; every dialog a test did not script fails it.
class DicTest : public tessellon::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    platform::SetProgramFolderForTesting(folder_);
    // The user's configuration folder, where Dic.ini goes when the program's folder cannot
    // hold it: inside the test's folder, made only when needed, never the real one.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    saved_config_home_ = config != nullptr ? std::optional<std::string>(config) : std::nullopt;
    setenv("XDG_CONFIG_HOME", Path("user-config").c_str(), 1);
    scoped_ = std::make_unique<platform::ScopedToolkit>(toolkit_);
    DestroyDicForm();
  }
  void TearDown() override {
    EXPECT_TRUE(toolkit_.unexpected.empty()) << "unexpected dialog: " << toolkit_.unexpected[0];
    EXPECT_TRUE(toolkit_.ScriptUsedUp());
    DestroyDicForm();
    scoped_.reset();
    platform::SetProgramFolderForTesting("");
    platform::SetWriteFaultHookForTesting(nullptr);
    if (saved_config_home_) {
      setenv("XDG_CONFIG_HOME", saved_config_home_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    TempFolderTest::TearDown();
  }

  // A dictionary loaded from `bytes` written to `name` in the folder.
  std::unique_ptr<TDic> LoadFrom(const std::string& name, const std::string& bytes) {
    Put(name, bytes);
    auto dic = std::make_unique<TDic>();
    dic->LoadDicFile(Path(name));
    return dic;
  }

  platform::ScriptedToolkit toolkit_;
  std::unique_ptr<platform::ScopedToolkit> scoped_;
  std::optional<std::string> saved_config_home_;
};

}  // namespace tessellon::dictionary::testing

#endif  // TESSELLON_TESTS_DICTIONARY_DIC_TEST_UTIL_H_
