/*
 * Builds and reads the names of temporaries, computes the content check those names carry, and
 * clears out leftovers. FormatTempName and ParseTempName undo each other for a non-empty base, so
 * a check written into a name can later be compared with the file's bytes. RemoveStaleTemporaries
 * puts each directory entry through tests from cheap to costly: name, type and owner, lock, then
 * content. An entry that fails one is left in place.
 */
#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fd_closer.h"

namespace tessellon::platform {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kHexDigits = 16;

// 16 lowercase hexadecimal digits, or nullopt.
std::optional<std::uint64_t> ParseHex(std::string_view digits) {
  if (digits.size() != kHexDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

void AppendHex(std::string& out, std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Leading zeros are written too, since ParseHex takes exactly 16 digits.
  for (int shift = 60; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xf];
}

// `bits` must be 1 to 63: a shift by 64 is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

// Eight bytes as a little-endian number, on any machine.
std::uint64_t LoadLittleEndian(const void* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The same stat for two looks at one name: the same file, still a regular file of ours.
bool SameFile(const struct stat& a, const struct stat& b) {
  // Compares identity only; the caller tests type and owner itself before opening.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file `fd` gives `check`, read from its start to its end.
bool ContentGives(int fd, std::uint64_t check) {
  ContentCheck content;
  char buffer[65536];
  for (;;) {
    // Short reads do no harm, as the check does not depend on how the bytes are cut. A read error
    // counts as a mismatch, so the file stays.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    content.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return content.Value() == check;
}

}  // namespace

std::optional<TempNameParts> ParseTempName(std::string_view file) {
  // "." BASE "." TOKEN "-" CHECK ".tmp"
  constexpr std::size_t kTail = 1 + kHexDigits + 1 + kHexDigits + kTempSuffix.size();
  // The tail is 1 + 16 + 1 + 16 + 4 = 38 bytes, so the shortest name has 40: the first dot, one
  // byte of base and the tail.
  if (file.size() < 2 + kTail || file[0] != '.' || !file.ends_with(kTempSuffix)) {
    return std::nullopt;
  }
  // Cut from the end, so the base may hold dots itself: "a.b" comes back whole.
  const std::string_view tail = file.substr(file.size() - kTail);
  if (tail[0] != '.' || tail[1 + kHexDigits] != '-') return std::nullopt;
  const std::optional<std::uint64_t> token = ParseHex(tail.substr(1, kHexDigits));
  const std::optional<std::uint64_t> check = ParseHex(tail.substr(2 + kHexDigits, kHexDigits));
  if (!token || !check) return std::nullopt;
  TempNameParts parts;
  // A view into `file`, valid only as long as the caller's bytes are.
  parts.base = file.substr(1, file.size() - kTail - 1);
  parts.token = *token;
  parts.check = *check;
  return parts;
}

std::string FormatTempName(const TempNameParts& parts) {
  std::string name = ".";
  name += parts.base;
  name += '.';
  AppendHex(name, parts.token);
  name += '-';
  AppendHex(name, parts.check);
  name += kTempSuffix;
  return name;
}

std::string TempBase(const std::string& target, const std::string& folder) {
  // `folder` must be the leading part of `target`, with its slash: "dir/words" and "dir/" give
  // "words".
  std::string base = target.substr(folder.size());
  // The form adds 39 bytes, so a base of 200 makes a name of 239.
  if (base.size() > 200) {
    base = "tessellon";  // keeps the temporary name within the file system's length limit
  }
  return base;
}

std::uint64_t RandomTempToken() {
  std::uint64_t token = 0;
  // GRND_NONBLOCK makes the call fail rather than wait while the kernel's generator is not ready.
  if (::getrandom(&token, sizeof token, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof token)) {
    return token;
  }
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Tells apart tokens drawn at the same clock reading.
  static std::uint64_t counter = 0;
  return ContentCheckOf(std::string_view(reinterpret_cast<const char*>(&now), sizeof now)) ^
         static_cast<std::uint64_t>(::getpid()) << 32 ^ ++counter;
}

void ContentCheck::Mix(std::uint64_t word) {
  // The arithmetic wraps at 64 bits. Changing a constant or a step changes every check, and
  // leftovers named before the change would no longer match.
  state_ ^= word * 0x9e3779b97f4a7c15;
  state_ = RotateLeft(state_, 27) * 0xc2b2ae3d27d4eb4f + 0x165667b19e3779f9;
}

void ContentCheck::Add(std::string_view bytes) {
  length_ += bytes.size();
  // Keeps words aligned to the stream, not to the pieces: with 3 bytes pending, a piece of 10
  // completes a word with five and leaves five pending.
  while (!bytes.empty() && (pending_size_ > 0 || bytes.size() < sizeof pending_)) {
    pending_[pending_size_++] = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    if (pending_size_ == sizeof pending_) {
      Mix(LoadLittleEndian(pending_));
      pending_size_ = 0;
    }
  }
  while (bytes.size() >= sizeof(std::uint64_t)) {
    Mix(LoadLittleEndian(bytes.data()));
    bytes.remove_prefix(sizeof(std::uint64_t));
  }
  // Fewer than 8 bytes are left, and none are pending unless none are left.
  if (!bytes.empty()) {
    std::memcpy(pending_ + pending_size_, bytes.data(), bytes.size());
    pending_size_ += bytes.size();
  }
}

std::uint64_t ContentCheck::Value() const {
  ContentCheck last = *this;
  std::uint64_t tail = 0;
  // Pending "ab" becomes 0x6261, the same as "ab" followed by a zero byte; mixing in the length
  // afterwards separates the two.
  for (std::size_t i = 0; i < pending_size_; ++i) tail |= std::uint64_t{pending_[i]} << (8 * i);
  last.Mix(tail);
  last.Mix(length_);
  std::uint64_t z = last.state_;  // the finaliser of splitmix64
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

std::uint64_t ContentCheckOf(std::string_view bytes) {
  ContentCheck check;
  check.Add(bytes);
  return check.Value();
}

void RemoveStaleTemporaries(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    return;
  }
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<TempNameParts> parts = ParseTempName(entry->d_name);
    if (!parts) continue;
    struct stat before;
    // A symbolic link is examined itself and fails the regular-file test.
    if (::fstatat(dir_fd, entry->d_name, &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(before.st_mode) || before.st_uid != ::geteuid()) {
      continue;
    }
    // The name may have changed hands since the look above: O_NOFOLLOW refuses a link, and
    // O_NONBLOCK keeps a FIFO from stalling the open.
    const int fd =
        ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    FdCloser closer(fd);
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !SameFile(before, opened)) continue;
    // A save that still has it holds a lock; one that cannot be tested counts as held.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) continue;
    // Reads the whole file, hence last. The lock is shared, so two clean-ups can check one file at
    // once.
    if (!ContentGives(fd, parts->check)) continue;
    struct stat now;
    // The name may have passed to another file during the read, so it must still lead to the one
    // checked.
    if (::fstatat(dir_fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace tessellon::platform
