// Checking logins and hashing passwords off the event loop, for every front
// end of the host (telnet, and any other way in).
//
// A yescrypt check costs tens of milliseconds of CPU; run on the loop it
// would freeze every other user's echo while it ran. LoginCheck does the
// work (reading ACCOUNTS.JSON and the hash) on libuv's thread pool and calls
// the caller back on the loop with the verdict. A front end puts its
// connection into a checking phase while it waits: it takes no input then,
// and drops what arrives instead of keeping it for later.
//
// The penalties of a LoginGuard apply to every check: an address under
// refusal is refused without a check, a wrong password counts against the
// address and the name, and the verdict says how long the address is now
// refused. A sign-up is a check too: a name taken counts as a wrong
// password, and a new account counts against its address (signed_up). The checks of one address run one after
// the other, never side by side, so each one sees the penalties of the one before, and one address never
// holds more than one thread of the pool. The pool's threads run at a lower priority (nice 10) than the loop.
//
// Every callback runs on the loop's thread, never from inside the call
// that asked for it. A check that is cancelled (its connection went away)
// is never answered, but its result still counts against the address.
// Refusals are written to the operator log with the address.
#ifndef NV_SERVER_LOGIN_CHECK_H_
#define NV_SERVER_LOGIN_CHECK_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "server/accounts.h"
#include "server/login_guard.h"

struct uv_loop_s;
struct uv_work_s;

namespace nvhost {

// A login, a caller's own new account, or a caller's change of password.
struct LoginAttempt {
  enum class Kind {
    kLogin,   // the name and password are checked
    kSignUp,  // an account of the name is made with the password
    kChange,  // the password is checked, then new_password replaces it
  };
  LoginAttempt() = default;
  LoginAttempt(std::string address_, std::string name_, std::string password_)
      : address(std::move(address_)), name(std::move(name_)), password(std::move(password_)) {}

  std::string address;   // where the connection comes from, without the port
  std::string name;      // as typed
  std::string password;  // wiped once checked
  Kind kind = Kind::kLogin;
  std::string new_password;  // kChange; wiped too
  std::string when;          // kSignUp: the account's "signed_up" time
};

struct LoginVerdict {
  enum class Kind {
    kAccepted,  // the account is in *account (made, or its password changed)
    kWrong,     // unknown name or wrong password; for a sign-up, a name taken
    kRefused,   // the address is under refusal: nothing was checked
    kFailed,    // the accounts could not be written (error); nothing counted
  };
  Kind kind = Kind::kWrong;
  Account account;
  int64_t refused_ms = 0;  // how long the address is refused (kWrong, kRefused)
  // kRefused, or kWrong with a refusal: the one line to tell the caller.
  std::string refusal;
  std::string error;  // kFailed
};

class LoginCheck {
 public:
  using Done = std::function<void(const LoginVerdict&)>;
  using HashDone = std::function<void(const std::string& hash, const std::string& error)>;
  using Clock = std::function<int64_t()>;
  using Log = std::function<void(const std::string& line)>;

  // Checks against the accounts of host directory dir. clock gives the
  // host's time in milliseconds; log takes operator lines.
  LoginCheck(uv_loop_s* loop, std::string dir, LoginGuard* guard, Clock clock, Log log);
  ~LoginCheck();
  LoginCheck(const LoginCheck&) = delete;
  LoginCheck& operator=(const LoginCheck&) = delete;

  // Starts checking an attempt; done gets the verdict later. Returns the
  // ticket for cancel (never 0).
  uint64_t check(LoginAttempt attempt, Done done);
  // Forgets the answer of a check; unknown or answered tickets are ignored.
  void cancel(uint64_t ticket);
  // Cancels every check (the host is stopping).
  void cancel_all();

  // The one line to tell a new connection from address that may not try
  // now, logged; empty when it may.
  std::string refusal(const std::string& address);

  // A login that failed without a check (a trusted board's handshake with
  // a wrong secret, say) counts as a wrong password of name from address.
  // Returns the one line to tell the caller when the address is refused
  // now (logged), else empty.
  std::string count_failure(const std::string& address, const std::string& name);

  // Makes a yescrypt hash of a new password with a fresh salt (user add).
  void hash(std::string password, HashDone done);

  // Checks and hashes begun and not yet answered.
  size_t pending() const { return jobs_.size(); }

 private:
  struct Job;
  struct Queue {
    bool busy = false;  // a check of the address is on the pool
    std::deque<Job*> waiting;
  };
  static void work(uv_work_s* req);
  static void after_work(uv_work_s* req, int status);
  void start_next(const std::string& address);
  void finish(Job* job);
  std::string refusal_line(int64_t ms) const;
  // Counts a failure against address and name, logs a penalty it earns;
  // returns how long the address is now refused.
  int64_t count(const std::string& address, const std::string& name);

  uv_loop_s* loop_;
  std::string dir_;
  LoginGuard* guard_;
  Clock clock_;
  Log log_;
  uint64_t next_ticket_ = 1;
  std::map<uint64_t, Job*> jobs_;        // not yet answered, by ticket
  std::map<std::string, Queue> queues_;  // per address, while it has checks
  std::shared_ptr<bool> alive_;
};

}  // namespace nvhost

#endif  // NV_SERVER_LOGIN_CHECK_H_
