// Failed-login penalties, kept in memory per source address and per account
// name, so that they outlive the connection that earned them.
//
// Every failed login counts against its address and against the name it
// tried. The first `free_failures` failures of a record cost nothing more
// than the connection's own pause; each further one refuses the record for
// a while: `base_ms` for the first, doubling with every failure after it,
// never longer than `max_ms`. A record forgives one
// failure for every `window_ms` that passes without a failure once its
// refusal is over, and is forgotten when nothing is left to forgive.
//
// An address under refusal may not try at all. A name under refusal does
// not stop anybody from logging in with the right password (nobody can lock
// the sysop out from afar); but an address that fails on a refused name is
// refused itself for as long as the name is, so that many addresses sharing
// one guessing job each get a single try.
//
// Loopback counts as any other address. The tables are bounded: past
// `max_records` entries the ones nearest to being forgotten go first.
// Times are milliseconds of the host's clock, passed in by the caller.
#ifndef NV_SERVER_LOGIN_GUARD_H_
#define NV_SERVER_LOGIN_GUARD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace nvhost {

struct PenaltySettings {
  int free_failures = 3;         // failures before the first refusal
  int64_t base_ms = 10'000;      // the first refusal
  int64_t max_ms = 3'600'000;    // the longest refusal
  int64_t window_ms = 600'000;   // one failure forgiven per window of quiet
  size_t max_records = 100'000;  // per table
};

class LoginGuard {
 public:
  explicit LoginGuard(PenaltySettings settings = {}) : settings_(settings) {}

  // Milliseconds until the address may try again; 0 when it may now.
  int64_t address_refused_ms(const std::string& address, int64_t now);
  // Milliseconds the name stays under refusal; 0 when it is not.
  int64_t name_refused_ms(const std::string& name, int64_t now);

  // Counts a failed login of name from address. Returns how long the
  // address is now refused (0: it may try again at once).
  int64_t failed(const std::string& address, const std::string& name, int64_t now);

  // Counts a new account that address made (sign-up) as one failure of
  // the address, so that one address makes only a few accounts in a row.
  // Returns how long the address is now refused.
  int64_t signed_up(const std::string& address, int64_t now);

  // The failures a record holds now (after forgiving), for the log.
  int address_failures(const std::string& address, int64_t now);

  const PenaltySettings& settings() const { return settings_; }

 private:
  struct Record {
    int failures = 0;
    int64_t last = 0;   // the last failure, or where forgiving has got to
    int64_t until = 0;  // refused until
  };
  using Table = std::unordered_map<std::string, Record>;

  // The record of key after forgiving up to now; null when it has none.
  Record* find(Table* table, const std::string& key, int64_t now);
  Record& add_failure(Table* table, const std::string& key, int64_t now);
  void make_room(Table* table, int64_t now);
  int64_t refusal_for(int failures) const;

  PenaltySettings settings_;
  Table addresses_;
  Table names_;
};

}  // namespace nvhost

#endif  // NV_SERVER_LOGIN_GUARD_H_
