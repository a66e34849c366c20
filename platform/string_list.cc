#include "platform/string_list.h"

#include <string>
#include <utility>

#include "platform/io_error.h"

namespace tessellon::platform {

CompactStringList::CompactStringList() : offsets_{0} {}

void CompactStringList::ThrowTooLarge() {
  throw IoError("The word list is too large (more than 4 GiB of entries)");
}

void CompactStringList::Clear() {
  // Gives the memory back: a list is cleared to be refilled with another dictionary.
  Buffer().swap(buffer_);
  Offsets{0}.swap(offsets_);
}

CompactStringList::FillTarget CompactStringList::PrepareFill(std::size_t strings,
                                                             std::size_t bytes) {
  if (bytes > kMaxDataBytes) {
    ThrowTooLarge();
  }
  // Made anew, so that the room is exact whatever the list held before; the bytes and ends
  // are left for the caller to write.
  Buffer(bytes).swap(buffer_);
  Offsets(strings + 1).swap(offsets_);
  offsets_[0] = 0;
  return {buffer_.data(), offsets_.data() + 1};
}

void CompactStringList::Reserve(std::size_t strings, std::size_t bytes) {
  offsets_.reserve(offsets_.size() + strings);
  buffer_.reserve(buffer_.size() + bytes);
}

void CompactStringList::ShrinkToFit() {
  // Copies are made with exactly the room they need; shrink_to_fit is only a request.
  if (buffer_.capacity() > buffer_.size()) {
    Buffer(buffer_).swap(buffer_);
  }
  if (offsets_.capacity() > offsets_.size()) {
    Offsets(offsets_).swap(offsets_);
  }
}

std::size_t CompactStringList::MemoryBytes() const {
  return buffer_.capacity() + offsets_.capacity() * sizeof(std::uint32_t);
}

}  // namespace tessellon::platform
