// Board secrets: getrandom, OpenSSL's SHA-256, a compare without early exit.
#include "server/board_secret.h"

#include <openssl/sha.h>
#include <sys/random.h>

namespace nvhost {

namespace {

// Makes random secrets, turns them into their stored form and checks a presented secret against
// it. The hex text, not the 16 raw bytes, is what gets hashed, so a check hashes the text it is
// given in the same way and compares the two prefixed strings.
std::string hex(const unsigned char* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

}  // namespace

std::string make_board_secret() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked for, so the next call continues at got.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return "";
    got += static_cast<size_t>(n);
  }
  return hex(bytes, sizeof bytes);
}

std::string hash_board_secret(std::string_view secret) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest);
  return "sha256:" + hex(digest, sizeof digest);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // volatile keeps the compiler from leaving the loop once diff is nonzero.
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff = diff | (a[i] ^ b[i]);
  return diff == 0;
}

bool board_secret_matches(std::string_view secret, std::string_view stored) {
  return constant_time_equal(hash_board_secret(secret), stored);
}

}  // namespace nvhost
