/*
 * Turns a running nettle hash into hexadecimal text by finishing a copy of its context, so the
 * original can take more bytes afterwards.
 */
#include "platform/sha256.h"

#include <cstdint>

namespace tessellon::platform {

std::string Sha256::HexDigest() const {
  sha256_ctx copy = context_;  // sha256_digest resets the context it ends
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&copy, sizeof digest, digest);
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (const std::uint8_t byte : digest) {
    // High half first: byte 0xA5 gives "a5".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.Update(bytes);
  return digest.HexDigest();
}

}  // namespace tessellon::platform
