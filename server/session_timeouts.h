// The login timeout and the idle timeout of the host's channels, on the
// host's clock.
//
// A connection that has not logged in `login_ms` after it came is told so
// in one line and hung up. A logged-in user who types nothing (no line, no
// key) for `idle_ms` is told and hung up; `warn_ms` before that (at most
// half the idle time) comes a one-line warning, and any input starts the
// wait again. 0 turns a timeout off. A caller sent by a board may also
// have a time limit of the call (the time the board gives it): when the
// limit comes the caller is told so and hung up, whatever was typed.
//
// The front end reports what happens on its channels and calls run() when
// next_due() comes; run() tells and hangs up through the Host. Times are
// milliseconds of the host's clock. Each channel is kept under the time it
// is next due, so a report costs O(log n) in the channels watched and run()
// looks only at the channels that are due.
#ifndef NV_SERVER_SESSION_TIMEOUTS_H_
#define NV_SERVER_SESSION_TIMEOUTS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace nvhost {

struct TimeoutSettings {
  int64_t login_ms = 60'000;
  int64_t idle_ms = 30 * 60'000;
  int64_t warn_ms = 60'000;
};

class SessionTimeouts {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    // One line for the channel's terminal.
    virtual void tell(int channel, const std::string& line) = 0;
    // Hangs the channel up once the line has gone out.
    virtual void hang_up(int channel) = 0;
  };

  SessionTimeouts(TimeoutSettings settings, Host* host) : settings_(settings), host_(host) {}

  void opened(int channel, int64_t now);
  void logged_in(int channel, int64_t now);
  // A line or a key from the channel.
  void activity(int channel, int64_t now);
  // The channel ends at the time until (after logged_in).
  void limit(int channel, int64_t until);
  void closed(int channel);

  // Warns and hangs up the channels that are due at now.
  void run(int64_t now);
  // When run() has something to do next; -1 when nothing is waited for.
  int64_t next_due() const;

  const TimeoutSettings& settings() const { return settings_; }

 private:
  struct Watch {
    bool logged_in = false;
    bool warned = false;
    int64_t since = 0;   // connected, or the last input after login
    int64_t due = -1;    // its key in schedule_; -1: not scheduled
    int64_t until = -1;  // the time limit of the call; -1: none
  };
  int64_t warn_at(const Watch& w) const;
  int64_t end_at(const Watch& w) const;
  // Puts a channel under its next due time (or under none).
  void schedule(int channel, Watch* w);
  void unschedule(int channel, Watch* w);

  TimeoutSettings settings_;
  Host* host_;
  std::map<int, Watch> watches_;
  std::set<std::pair<int64_t, int>> schedule_;  // (due, channel)
};

}  // namespace nvhost

#endif  // NV_SERVER_SESSION_TIMEOUTS_H_
