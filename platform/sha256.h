#ifndef TESSELLON_PLATFORM_SHA256_H_
#define TESSELLON_PLATFORM_SHA256_H_

// SHA-256 of a stream of bytes, from libnettle (Debian nettle-dev). A digest in progress is a
// plain value: copying it keeps the state reached so far, so that a caller can go back to an
// earlier point of its input.

#include <nettle/sha2.h>

#include <string>
#include <string_view>

namespace tessellon::platform {

class Sha256 {
 public:
  Sha256() { sha256_init(&context_); }

  void Update(std::string_view bytes) {
    sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  }
  // The digest of everything given so far, as 64 small hexadecimal digits; the object goes
  // on from the same state (it is not reset).
  std::string HexDigest() const;

 private:
  sha256_ctx context_;
};

// The digest of `bytes` in one call.
std::string Sha256Hex(std::string_view bytes);

}  // namespace tessellon::platform

#endif  // TESSELLON_PLATFORM_SHA256_H_
