// The crowd of the load run: many scripted telnet sessions to 127.0.0.1,
// each from a loopback source address of its own choosing (127.x.y.z), run
// by one poll loop without blocking.
//
// A session logs in when it has a name (waits for "Name: " and "Password:
// ", then for the main menu), then acts by its role: a typist types a key
// every 50 to 150 ms; a storm login and an honest caller log off at once;
// a staller sends Enter after Enter and never reads; a guesser guesses
// passwords for ever, reconnecting when hung up; garbage sends junk of its
// kind (random bytes, IAC floods, 1 MB lines, a subnegotiation without
// end), reconnecting when hung up; a silent connection sends nothing.
#ifndef NV_TOOLS_LOAD_LOAD_ENGINE_H_
#define NV_TOOLS_LOAD_LOAD_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace nvload {

int64_t now_ms();

enum class Role { kTypist, kStorm, kHonest, kStaller, kGuesser, kGarbage, kSilent };

enum class Garbage { kRandom, kIacFlood, kLongLines, kEndlessSub };

struct Session {
  Role role = Role::kSilent;
  std::string source;  // the loopback address it connects from
  std::string name, password;
  Garbage garbage = Garbage::kRandom;
  bool hold = false;  // a staller waits after its login until this is cleared

  // State.
  int fd = -1;
  bool connecting = false;
  bool open = false;
  bool ended = false;  // closed for good
  int step = 0;        // of the login script
  std::string recent;  // what came lately, searched for the prompts
  std::string out;     // waiting to be sent
  int64_t next_at = 0;
  size_t sent = 0;  // garbage sent on this connection

  // What happened.
  int64_t opened_at = 0, logged_in_at = -1, closed_at = -1;
  int64_t blocked_at = -1;   // the host stopped taking what it sends
  bool got_channel = false;  // saw "Name: "
  bool refused = false;      // told busy, capped or under penalty
  int connections = 0;
  int hung_up_by_host = 0;
  std::vector<int64_t> tries;  // when the host answered a guess "Login incorrect"
};

class Engine {
 public:
  Engine(int port, uint32_t seed) : port_(port), rng_(seed) {}
  ~Engine() { close_all(); }

  Session& add(Role role, std::string source, std::string name = {}, std::string password = {});
  // Runs the sessions for up to ms, or until done() says so.
  void run(int64_t ms, const std::function<bool()>& done = {});
  // Closes every connection and forgets the sessions.
  void close_all();

  std::vector<std::unique_ptr<Session>>& sessions() { return sessions_; }
  int count(const std::function<bool(const Session&)>& pred) const;

 private:
  void connect(Session& s, int64_t now);
  void receive(Session& s, int64_t now);
  void send_out(Session& s, int64_t now);
  void act(Session& s, int64_t now);
  void log_in_steps(Session& s, int64_t now);
  void after_login(Session& s, int64_t now);
  void feed_garbage(Session& s);
  void lost(Session& s, int64_t now, bool by_host);
  static bool take(Session& s, const char* text);

  int port_;
  std::mt19937 rng_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace nvload

#endif  // NV_TOOLS_LOAD_LOAD_ENGINE_H_
