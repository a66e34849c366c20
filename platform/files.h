#ifndef TESSELLON_PLATFORM_FILES_H_
#define TESSELLON_PLATFORM_FILES_H_

#include <string>
#include <string_view>

#include "platform/large_memory.h"

namespace tessellon::platform {

// True when `name` names an existing file (following symbolic links). A folder, or anything
// else that is not a regular file, does not count. Names are matched exactly, with the file
// system's own letter case.
bool FileExists(const std::string& name);

// True when `name` exists (following symbolic links) but is neither a regular file nor a
// folder: a FIFO, a device, a socket, /dev/stdin on a pipe. Such a name is not "not found".
bool IsSpecialFile(const std::string& name);

// The extension of `name`: from the last '.' that stands after the last '/' to the end, the
// point included; empty when there is no such point. "a/b.txt" -> ".txt", "a.d/b" -> "".
std::string ExtractFileExt(std::string_view name);

// The folder of the running program file (from /proc/self/exe), ending in '/'.
// Tests may replace it with SetProgramFolderForTesting; an empty string restores the real one.
std::string ProgramFolder();
void SetProgramFolderForTesting(const std::string& folder);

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

// Writes `data` as the new content of `name` without ever destroying the old file: the bytes
// go to a new file beside it (unnamed, O_TMPFILE, where the file system allows), which is
// flushed, named and renamed over `name` only when complete. A kill at any moment leaves the
// old file or the new one, and no temporary file where unnamed files are possible; a named
// temporary (".NAME.PID-N.tmp") is removed when SIGINT, SIGTERM or SIGHUP ends the process,
// and one left by a killed process is removed by a later write into the same folder.
// On failure the old file is left byte for byte as it was, the partial file is removed, and
// IoError is thrown ("Cannot create file NAME: reason" or "Cannot write file NAME: reason").
// A replaced file keeps its permission bits (and its owner where allowed); a new one gets
// 0666 less the umask. A file the user may not write, a folder, a name in a folder that
// does not exist, and a symbolic link that leads nowhere are refused. When `name` is a
// symbolic link, the file it points to is replaced and the link stays. A name that is no
// regular file (a device such as /dev/null, a FIFO, /dev/stdout) is written into as a
// stream and stays what it is; a FIFO that no process reads is refused, not waited for.
// Replacing by rename detaches the file from its other hard links.
void WriteFileReplacing(const std::string& name, std::string_view data);

// Test hook for the one place that writes files: when set, it is called before each write of
// WriteFileReplacing (at least once, also for empty data; the data goes out in chunks of
// 1 MiB) with the target name and the number of bytes written so far; returning
// false makes that write fail as a full disk would. Pass nullptr to remove it.
using WriteFaultHook = bool (*)(const std::string& name, std::size_t bytes_so_far);
void SetWriteFaultHookForTesting(WriteFaultHook hook);

// Test hook for a file system that refuses to rename over a file: when set, it is called with
// the target just before the rename that replaces it, and a nonzero errno it returns fails
// the rename with that error. Pass nullptr to remove it.
using ReplaceFaultHook = int (*)(const std::string& target);
void SetReplaceFaultHookForTesting(ReplaceFaultHook hook);

// Test switch: false makes saves write named temporary files, as on a file system without
// unnamed files. True (the default) restores the normal choice.
void SetUnnamedTempFilesForTesting(bool allowed);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FILES_H_
