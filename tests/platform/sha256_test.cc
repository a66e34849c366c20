// SHA-256 through libnettle: the standard test vectors, and a digest in progress as a value.

#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace tessellon::platform {
namespace {

TEST(Sha256Test, StandardTestVectors) {
  const struct {
    std::string input;
    const char* digest;
  } kVectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& vector : kVectors) {
    // The input is cut to 60 characters in the failure message because the last vector is a
    // million bytes long.
    EXPECT_EQ(Sha256Hex(vector.input), vector.digest) << vector.input.substr(0, 60);
  }
}

TEST(Sha256Test, PiecesCopiesAndRepeatedDigests) {
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // Both ends are included, so the 56-byte text is split 57 ways, with an empty first piece at cut
  // 0 and an empty second piece at cut 56.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Sha256 sha;
    sha.Update(text.substr(0, cut));
    const Sha256 at_cut = sha;  // the state reached so far
    EXPECT_EQ(at_cut.HexDigest(), Sha256Hex(text.substr(0, cut)));
    sha.Update(text.substr(cut));
    EXPECT_EQ(sha.HexDigest(), Sha256Hex(text)) << cut;
    // Taking a digest must leave the running state as it was, or this second call would differ
    // from the first.
    EXPECT_EQ(sha.HexDigest(), Sha256Hex(text)) << "a second digest, " << cut;
    // Checked again after sha took the rest: a copy sharing state with its source would now give
    // the digest of the whole text.
    EXPECT_EQ(at_cut.HexDigest(), Sha256Hex(text.substr(0, cut))) << "the copy went on";
  }
}

}  // namespace
}  // namespace tessellon::platform
