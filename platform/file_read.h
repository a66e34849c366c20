#ifndef TESSELLON_PLATFORM_FILE_READ_H_
#define TESSELLON_PLATFORM_FILE_READ_H_

#include <cstddef>
#include <string>

#include "platform/large_memory.h"

namespace tessellon::platform {

// Reads the whole file into memory. Throws IoError with a clear message on failure.
std::string ReadWholeFile(const std::string& name);
// The same into memory from AllocateLarge, for a large file that is taken in at once (a
// dictionary): no bytes are cleared before the read, and a large file lands in huge pages.
UninitializedVector<char> ReadWholeFileLarge(const std::string& name);

// Reads `name` whole when it is a regular file (following links) of at most `limit` bytes,
// for small files that other programs may have turned into anything. It never waits and never
// reads without bound: a FIFO, a device (/dev/zero) or a socket is not read, and a file that
// is or grows beyond `limit` is left unread. Throws IoError like ReadWholeFile when the file
// exists but cannot be opened or read.
enum class SmallFileRead { kRead, kMissing, kNotRegularFile, kTooLarge };
SmallFileRead ReadSmallRegularFile(const std::string& name, std::size_t limit, std::string& data);

// Test hook for the one place that reads files: when set, it is called with the name just
// before ReadWholeFile (or ReadSmallRegularFile) opens the file, so that a test can change the file
// system between a caller's existence test and the read (remove the file, say). Pass nullptr to
// remove it.
using ReadHook = void (*)(const std::string& name);
void SetReadHookForTesting(ReadHook hook);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FILE_READ_H_
