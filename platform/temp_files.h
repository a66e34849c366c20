#ifndef TESSELLON_PLATFORM_TEMP_FILES_H_
#define TESSELLON_PLATFORM_TEMP_FILES_H_

// The temporary files of saves. A save writes its new file beside the target and renames it
// over the target when complete; while it does, the file may have a name (always, on a file
// system without unnamed files; otherwise only between naming the complete file and the
// rename). That name is hidden and says whose it is:
//
//   ".BASE.TOKEN-CHECK.tmp"
//
// BASE is the target's name (or "tessellon" for a name too long to grow), TOKEN 16 lowercase
// hexadecimal digits drawn at random for this file (two saves never meet on one name), CHECK
// 16 lowercase hexadecimal digits of the ContentCheck of the file's complete bytes. A save
// holds an exclusive lock (flock) on its temporary for as long as the temporary has a name.
//
// A file is a leftover of this program, which a later save into the same folder removes,
// only when all of these hold: its name has exactly that form, it is a regular file of this
// user, no process holds a lock on it, and its bytes give CHECK. A file of the user's own
// does not meet them by accident (a 64-bit check over its bytes), and a save in progress,
// in another process, another PID namespace (a container, a Flatpak) or on another host of a
// shared file system with working locks, holds its lock. A temporary cut short by a kill
// fails the check and stays, since nothing tells it from a user's file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessellon::platform {

struct TempNameParts {
  std::string_view base;
  std::uint64_t token = 0;
  std::uint64_t check = 0;
};

// The parts of a temporary's file name (without a folder), or nullopt when `file` has not
// exactly the form above (lowercase digits, BASE not empty).
std::optional<TempNameParts> ParseTempName(std::string_view file);

// The file name of those parts; ParseTempName gives them back.
std::string FormatTempName(const TempNameParts& parts);

// The BASE of the temporaries of `target` in `folder` (the folder part of `target`).
std::string TempBase(const std::string& target, const std::string& folder);

// A token drawn at random (from the kernel's generator; from the clock and the process id
// where that fails).
std::uint64_t RandomTempToken();

// The check of a file's bytes, given in pieces as they come: any cut gives the same value.
class ContentCheck {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Value() const;

 private:
  void Mix(std::uint64_t word);

  std::uint64_t state_ = 0x6a09e667f3bcc908;
  std::uint64_t length_ = 0;
  unsigned char pending_[8] = {};
  std::size_t pending_size_ = 0;
};

std::uint64_t ContentCheckOf(std::string_view bytes);

// Removes from `folder` the leftovers of saves that were killed (see above). Failures are
// ignored: nothing else is touched.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_TEMP_FILES_H_
