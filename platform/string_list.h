#ifndef TESSELLON_PLATFORM_STRING_LIST_H_
#define TESSELLON_PLATFORM_STRING_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/large_memory.h"

namespace tessellon::platform {

// An ordered list of byte strings held compactly: all strings lie end to end in one buffer,
// and a 32-bit offset per string marks where each begins (plus one end offset). A list of
// short strings, such as the dictionary's compressed entries (3 to 4 bytes on average), costs
// its bytes plus 4 bytes per string instead of a heap string each. Appending keeps the order
// of the appends; the list neither sorts nor looks for repeats.
class CompactStringList {
 public:
  CompactStringList();

  // Throws IoError when the strings would pass 4 GiB in all (the offsets are 32 bits).
  void Add(std::string_view s) {
    if (s.size() > kMaxDataBytes - buffer_.size()) [[unlikely]] {
      ThrowTooLarge();
    }
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + s.size());
    std::copy(s.begin(), s.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(old_size));
    offsets_.push_back(static_cast<std::uint32_t>(buffer_.size()));
  }
  void Clear();
  std::size_t Count() const { return offsets_.size() - 1; }
  bool Empty() const { return Count() == 0; }

  // REQUIRES: index < Count().
  std::string_view operator[](std::size_t index) const {
    return std::string_view(buffer_.data() + offsets_[index],
                            offsets_[index + 1] - offsets_[index]);
  }

  // Filling in place, for a writer that knows the sizes first and writes the strings where
  // they belong, from several threads if it likes. Makes the empty list hold `strings`
  // strings of `bytes` bytes in all, with exactly that room, and returns where they go: the
  // strings end to end from `bytes`, and for each string i the offset where it ends (from the
  // start of the buffer) to `ends[i]`. The caller writes every byte and every end, ascending,
  // the last one equal to `bytes`, before the list is read.
  // REQUIRES: Empty(). Throws IoError when `bytes` passes 4 GiB.
  struct FillTarget {
    char* bytes;
    std::uint32_t* ends;
  };
  FillTarget PrepareFill(std::size_t strings, std::size_t bytes);

  // Reserves room for `strings` more strings of `bytes` bytes in all.
  void Reserve(std::size_t strings, std::size_t bytes);
  // Gives back capacity that is not used, once the list is complete.
  void ShrinkToFit();
  // Bytes of memory held: buffer and offsets, by capacity.
  std::size_t MemoryBytes() const;
  // Total bytes of the strings, without the offsets.
  std::size_t DataBytes() const { return buffer_.size(); }

 private:
  static constexpr std::size_t kMaxDataBytes = 0xFFFFFFFFu;
  [[noreturn]] static void ThrowTooLarge();

  // Vectors that leave the elements a resize adds uninitialised (Add writes them at once, and
  // the caller of PrepareFill writes them, from several threads), a large dictionary's in huge
  // pages (see large_memory.h).
  using Buffer = UninitializedVector<char>;
  using Offsets = UninitializedVector<std::uint32_t>;

  Buffer buffer_;
  Offsets offsets_;
};

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_STRING_LIST_H_
