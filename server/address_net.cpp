// Parsing and matching of addresses and networks (inet_pton, bit masks).
#include "server/address_net.h"

#include <arpa/inet.h>

#include <cstring>

namespace nvhost {

namespace {

// An address without prefix into out; false when it is none.
bool parse_address(const std::string& text, AddressNet* out) {
  in6_addr a6{};
  if (inet_pton(AF_INET6, text.c_str(), &a6) == 1) {
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // A mapped address is stored as its last four bytes with v6 false, so it compares equal to the
    // same address written as plain IPv4.
    if (std::memcmp(a6.s6_addr, kMapped, 12) == 0) {
      out->v6 = false;
      std::memcpy(out->bytes, a6.s6_addr + 12, 4);
    } else {
      out->v6 = true;
      std::memcpy(out->bytes, a6.s6_addr, 16);
    }
    return true;
  }
  in_addr a4{};
  if (inet_pton(AF_INET, text.c_str(), &a4) == 1) {
    out->v6 = false;
    std::memcpy(out->bytes, &a4.s_addr, 4);
    return true;
  }
  return false;
}

bool prefix_equal(const uint8_t* a, const uint8_t* b, int bits) {
  int whole = bits / 8;
  if (std::memcmp(a, b, whole) != 0) return false;
  int rest = bits % 8;
  // Returning here also keeps a full-length prefix, such as 128 bits, from reading a byte past the
  // end of the array.
  if (rest == 0) return true;
  // For 20 bits, two whole bytes are compared above and rest is 4, so the mask is 0xF0 and only
  // the high half of the third byte counts.
  uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

}  // namespace

std::optional<AddressNet> parse_address_net(const std::string& text, std::string* why) {
  AddressNet net;
  size_t slash = text.find('/');
  if (!parse_address(text.substr(0, slash), &net)) {
    *why = "\"" + text + "\" is not an IPv4 or IPv6 address or network";
    return std::nullopt;
  }
  // The width follows the parsed family, so a mapped IPv6 address takes a prefix of at most 32.
  int width = net.v6 ? 128 : 32;
  net.prefix = width;
  if (slash != std::string::npos) {
    std::string bits = text.substr(slash + 1);
    // The tests run left to right: std::stoi sees only one to three digits, so it can neither
    // throw nor overflow.
    if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(bits) > width) {
      *why = "\"" + text + "\": the prefix must be a number from 0 to " + std::to_string(width);
      return std::nullopt;
    }
    net.prefix = std::stoi(bits);
    for (int i = net.prefix; i < width; ++i)
      if (net.bytes[i / 8] & (0x80 >> (i % 8))) {
        *why = "\"" + text + "\": the address has bits set past the prefix";
        return std::nullopt;
      }
  }
  return net;
}

bool AddressNet::contains(const std::string& address) const {
  AddressNet a;
  if (!parse_address(address, &a) || a.v6 != v6) return false;
  return prefix_equal(a.bytes, bytes, prefix);
}

std::string AddressNet::text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, buf, sizeof buf);
  std::string out = buf;
  if (prefix != (v6 ? 128 : 32)) out.append("/").append(std::to_string(prefix));
  return out;
}

}  // namespace nvhost
