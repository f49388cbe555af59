// Addresses and networks that a trusted board may come from: "192.0.2.7",
// "192.0.2.0/24", "2001:db8::1", "2001:db8::/32". An IPv4 address seen
// on an IPv6 socket ("::ffff:192.0.2.7") counts as the IPv4 address.
#ifndef NV_SERVER_ADDRESS_NET_H_
#define NV_SERVER_ADDRESS_NET_H_

#include <cstdint>
#include <optional>
#include <string>

namespace nvhost {

struct AddressNet {
  bool v6 = false;
  uint8_t bytes[16] = {};  // the first 4 for IPv4
  int prefix = 0;          // bits that must match

  // True when address (no port, no brackets) lies in the network.
  bool contains(const std::string& address) const;
  // The canonical text: "192.0.2.0/24", "2001:db8::/32"; a single address
  // without the prefix.
  std::string text() const;
};

// Parses an address or a network. The bits past the prefix must be zero.
// Empty with the reason in *why when text is neither.
std::optional<AddressNet> parse_address_net(const std::string& text, std::string* why);

}  // namespace nvhost

#endif  // NV_SERVER_ADDRESS_NET_H_
