// The secrets of trusted boards: made at random, kept only as a hash, and
// compared in constant time.
//
// A secret is 32 lower-case hexadecimal digits (128 random bits from the
// kernel). With that much chance in it a plain SHA-256 keeps it as safe as
// a slow password hash would, and checking one costs the loop nothing.
#ifndef NV_SERVER_BOARD_SECRET_H_
#define NV_SERVER_BOARD_SECRET_H_

#include <string>
#include <string_view>

namespace nvhost {

// A fresh secret; empty when the kernel gave no random bytes.
std::string make_board_secret();

// The stored form of a secret: "sha256:" and 64 hexadecimal digits.
std::string hash_board_secret(std::string_view secret);

// True when secret hashes to stored. The time taken does not depend on
// where the two first differ.
bool board_secret_matches(std::string_view secret, std::string_view stored);

// True when a and b are equal; the time taken depends only on their
// lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace nvhost

#endif  // NV_SERVER_BOARD_SECRET_H_
