// Connections per source address.
#include "server/address_limit.h"

namespace nvhost {

bool AddressLimit::admit(const std::string& address, std::string* refusal, int allowance) {
  int& n = counts_[address];
  if (max_ > 0 && n >= max_ + allowance) {
    *refusal = "Sorry, your address already has " + std::to_string(n) + " connection" + (n == 1 ? "" : "s") +
               " to this system, the most it may have. Please close one first.";
    return false;
  }
  n++;
  return true;
}

void AddressLimit::release(const std::string& address) {
  auto it = counts_.find(address);
  if (it == counts_.end()) return;
  if (--it->second <= 0) counts_.erase(it);
}

int AddressLimit::count(const std::string& address) const {
  auto it = counts_.find(address);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace nvhost
