#ifndef TESSELLON_PLATFORM_FILE_REPLACE_H_
#define TESSELLON_PLATFORM_FILE_REPLACE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tessellon::platform {

// Writes `data` as the new content of `name` without ever destroying the old file: the bytes
// go to a new file beside it (unnamed, O_TMPFILE, where the file system allows), which is
// flushed, named and renamed over `name` only when complete. A kill at any moment leaves the
// old file or the new one. Where unnamed files are possible nothing else is left, but for a
// SIGKILL (or a crash of the machine) in the instant between naming the complete file and
// the rename: that leaves the complete new file as a hidden temporary (temp_files.h), which
// the next save into the folder removes. Elsewhere the file is written under its temporary
// name, which SIGINT, SIGTERM or SIGHUP ending the process removes; one that SIGKILL cut
// short stays (it cannot be told from a file of the user's). Before its own, every save
// removes the proven leftovers of killed saves from the folder, and nothing else.
// On failure the old file is left byte for byte as it was, the partial file is removed, and
// IoError is thrown ("Cannot create file NAME: reason" or "Cannot write file NAME: reason").
// A replaced file keeps its group (where the user is a member of it), its owner (where
// allowed: for the superuser), its permission bits and its extended attributes with its
// ACL (where the file system has them); a new one gets 0666 less the umask. A file the user
// may not write, a folder, a name in a folder that does not exist, and a symbolic link that
// leads nowhere are refused. When `name` is a symbolic link, the file it points to is
// replaced and the link stays. A name that is no regular file (a device such as /dev/null,
// a FIFO, /dev/stdout) is written into as a stream and stays what it is; a FIFO that no
// process reads is refused, not waited for. Replacing by rename detaches the file from its
// other hard links.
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

// Test hook for the moment a save's temporary first has a name: when set, it is called with
// that name (for a named file just after it is created, before the interrupting signals are
// set to remove it; for an unnamed one just after it is named, before the rename), while
// those signals are held back. Pass nullptr to remove it.
using TempNamedHook = void (*)(const std::string& temp_name);
void SetTempNamedHookForTesting(TempNamedHook hook);

// Test switch: false makes saves write named temporary files, as on a file system without
// unnamed files. True (the default) restores the normal choice.
void SetUnnamedTempFilesForTesting(bool allowed);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FILE_REPLACE_H_
