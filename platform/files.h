#ifndef TESSELLON_PLATFORM_FILES_H_
#define TESSELLON_PLATFORM_FILES_H_

#include <string>
#include <string_view>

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

// The folder part of `path`, with its final '/', or "" for a bare name.
std::string FolderOf(const std::string& path);

// The folder of the running program file (from /proc/self/exe), ending in '/'.
// Tests may replace it with SetProgramFolderForTesting; an empty string restores the real one.
std::string ProgramFolder();
void SetProgramFolderForTesting(const std::string& folder);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_FILES_H_
