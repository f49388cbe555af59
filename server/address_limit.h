// The cap on connections at once from one source address, shared by every
// way into the host. Loopback counts as any other address.
#ifndef NV_SERVER_ADDRESS_LIMIT_H_
#define NV_SERVER_ADDRESS_LIMIT_H_

#include <map>
#include <string>

namespace nvhost {

class AddressLimit {
 public:
  // At most max connections per address; 0 for no cap.
  explicit AddressLimit(int max) : max_(max) {}

  // Counts one more connection from address and returns true, or returns
  // false with the one line to tell it when the address has max already
  // (max + allowance, for a connection allowed past the cap).
  bool admit(const std::string& address, std::string* refusal, int allowance = 0);
  // A connection that admit() counted has ended.
  void release(const std::string& address);

  int count(const std::string& address) const;
  int max() const { return max_; }

 private:
  int max_;
  std::map<std::string, int> counts_;
};

}  // namespace nvhost

#endif  // NV_SERVER_ADDRESS_LIMIT_H_
