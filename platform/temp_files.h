#ifndef TESSELLON_PLATFORM_TEMP_FILES_H_
#define TESSELLON_PLATFORM_TEMP_FILES_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tessellon::platform {

// The temporary files of saves: hidden, beside their target, named ".BASE.PID-N.tmp" after
// the target's name and the saving process.

// The BASE of the temporaries of `target` in `folder` (the folder part of `target`): the
// target's own name, or a short stand-in for a name too long to grow.
std::string TempBase(const std::string& target, const std::string& folder);

// A new temporary name in `folder` for BASE `base`, not used before by this process.
std::string TempName(const std::string& folder, const std::string& base);

// The process id in a temporary's name ".BASE.PID-N.tmp", or 0 when the name has not that
// form.
pid_t TempOwner(std::string_view file);

// Removes, from `folder`, the temporary files that saves of processes which no longer run
// have left (killed in the middle of a save). Only regular files of this user whose name
// has the temporaries' form are touched; failures are ignored.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_TEMP_FILES_H_
