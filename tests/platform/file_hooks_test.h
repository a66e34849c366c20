#ifndef TESSELLON_TESTS_PLATFORM_FILE_HOOKS_TEST_H_
#define TESSELLON_TESTS_PLATFORM_FILE_HOOKS_TEST_H_

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "tests/support/temp_folder.h"

namespace tessellon::platform::testing {

// A fresh folder per test, and the file functions' test hooks set back to none after it (no
// read or write fault, no replace fault, unnamed temporaries where the system has them), so
// that a test which injects a fault leaves none behind for the next.
class FileHooksTest : public tessellon::testing::TempFolderTest {
 protected:
  void TearDown() override {
    SetReadHookForTesting(nullptr);
    SetWriteFaultHookForTesting(nullptr);
    SetReplaceFaultHookForTesting(nullptr);
    SetUnnamedTempFilesForTesting(true);
    SetTempNamedHookForTesting(nullptr);
    TempFolderTest::TearDown();
  }
};

}  // namespace tessellon::platform::testing

#endif  // TESSELLON_TESTS_PLATFORM_FILE_HOOKS_TEST_H_
