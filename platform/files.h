#ifndef TESSELLON_PLATFORM_FILES_H_
#define TESSELLON_PLATFORM_FILES_H_

#include <string>
#include <string_view>

namespace tessellon::platform {

// True when `name` names an existing file (following symbolic links). A folder, or anything
// else that is not a regular file, does not count. Names are matched exactly, with the file
// system's own letter case.
bool FileExists(const std::string& name);

// The extension of `name`: from the last '.' that stands after the last '/' to the end, the
// point included; empty when there is no such point. "a/b.txt" -> ".txt", "a.d/b" -> "".
std::string ExtractFileExt(std::string_view name);

// The folder of the running program file (from /proc/self/exe), ending in '/'.
// Tests may replace it with SetProgramFolderForTesting; an empty string restores the real one.
std::string ProgramFolder();
void SetProgramFolderForTesting(const std::string& folder);

// Reads the whole file into memory. Throws IoError with a clear message on failure.
std::string ReadWholeFile(const std::string& name);

// Test hook for the one place that reads files: when set, it is called with the name just
// before ReadWholeFile opens the file, so that a test can change the file system between a
// caller's existence test and the read (remove the file, say). Pass nullptr to remove it.
using ReadHook = void (*)(const std::string& name);
void SetReadHookForTesting(ReadHook hook);

// Writes `data` as the new content of `name` without ever destroying the old file: the bytes
// go to a new file beside it, which is flushed and renamed over `name` only when complete.
// On failure the old file is left byte for byte as it was, the partial file is removed, and
// IoError is thrown ("Cannot create file NAME: reason" or "Cannot write file NAME: reason").
// A replaced file keeps its permission bits (and its owner where allowed); a new one gets
// 0666 less the umask. A file the user may not write, a folder, and a name in a folder that
// does not exist are refused. When `name` is a symbolic link, the file it points to is
// replaced and the link stays.
void WriteFileReplacing(const std::string& name, std::string_view data);

// Test hook for the one place that writes files: when set, it is called before each write of
// WriteFileReplacing (at least once, also for empty data; the data goes out in chunks of
// 1 MiB) with the target name and the number of bytes written so far; returning
// false makes that write fail as a full disk would. Pass nullptr to remove it.
using WriteFaultHook = bool (*)(const std::string& name, std::size_t bytes_so_far);
void SetWriteFaultHookForTesting(WriteFaultHook hook);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FILES_H_
