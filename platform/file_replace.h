#ifndef TESSELLON_PLATFORM_FILE_REPLACE_H_
#define TESSELLON_PLATFORM_FILE_REPLACE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tessellon::platform {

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

#endif  // TESSELLON_PLATFORM_FILE_REPLACE_H_
