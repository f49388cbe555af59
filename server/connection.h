// A way into the host, and the host as every way in sees it.
//
// A way in (telnet, SSH, the web terminal, and whatever comes next) is one
// file that does three things: it takes connections from a Listener (or a
// socket of its own), it carries a caller's terminal as a Session, and it
// implements Connection. Everything else is the host's and is written once,
// in server.cpp, for every way in alike:
//
//   admission      ConnectionHost::admit before anything is read: the cap on
//                  connections at once, the cap per address (every port
//                  counts), the login penalties. A refused connection is told
//                  the one line it gets and closed; it never takes a slot.
//   channels       ConnectionHost::attach gives the caller a channel, or
//                  tells it that all lines are busy and hangs it up.
//   logins         the host's own prompts, or a login the way in takes itself
//                  (SSH) checked by check_password with the same penalties
//                  and the same limit of tries (max_login_tries).
//   backpressure   after every piece of output the host looks at backlog():
//                  past kReadHighWater it holds the caller's input
//                  (hold_input(true): kept, never dropped, and no more read);
//                  once the way in reports output_drained at kReadLowWater or
//                  less, the input is taken again. Past kMaxQueuedOutput the
//                  terminal reads nothing and is hung up.
//   timeouts       login and idle, on the host's clock (SessionTimeouts).
//   goodbyes       hang_up(true) sends what waits and closes within
//                  kGoodbyeFlushMs.
//   sizes          a terminal's size is clamped by clamp_terminal_size.
//
// A typed line and a typed key go to the host through the channel_sink of
// the connection's TerminalStream; a line typed while the channel is in
// character mode becomes its keys and Enter, in the runtime (nvrt::line).
//
// Every call runs on the loop's thread. A way in calls begin() before and
// end() after the calls of one event of its own (a read, a timer), so that
// the host's clock is brought up to the real time first and the hang-ups
// and module entries that the calls asked for run afterwards.
#ifndef NV_SERVER_CONNECTION_H_
#define NV_SERVER_CONNECTION_H_

#include <uv.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/accounts.h"
#include "server/login_check.h"
#include "server/session.h"
#include "server/terminal_size.h"
#include "server/terminal_stream.h"

namespace nvhost {

// Output waiting for one caller: past the high mark the caller's input is
// held, at the low mark it is taken again, past the cap the caller is hung
// up (a terminal that reads nothing).
constexpr size_t kReadHighWater = 256 << 10;
constexpr size_t kReadLowWater = 64 << 10;
constexpr size_t kMaxQueuedOutput = 4 << 20;
// What one connection may hand the host in one turn of the loop before the
// others have had theirs.
constexpr size_t kReadBudget = 16 << 10;
// What one connection may write in one turn when more of its output
// waits (SSH's channel, the web's frames), so that a caller being sent a
// long listing does not hold back the others' echoes; telnet's share is
// what the kernel's socket buffer takes.
constexpr size_t kWriteBudget = 16 << 10;
// How long a hang-up's last output may take to go out.
constexpr uint64_t kGoodbyeFlushMs = 5000;

// One caller's connection, as the host holds it.
class Connection {
 public:
  virtual ~Connection() = default;
  // The caller's terminal.
  virtual Session* session() = 0;
  // Where the connection comes from ("127.0.0.1:40000"), for the log.
  virtual std::string peer() const = 0;
  // The address alone ("127.0.0.1"), for the caps and the penalties.
  virtual std::string address() const = 0;
  // "telnet", "SSH", "web": for the log.
  virtual const char* kind() const = 0;
  // Bytes of output handed over and not yet gone out.
  virtual size_t backlog() const = 0;
  // While on, nothing the caller types is taken: what came is kept in
  // order and what was not read yet is left unread, as far as the way in
  // can (telnet stops reading; SSH lets its window close; the web page's
  // socket stops being read).
  virtual void hold_input(bool on) = 0;
  // Closes the connection; when flush_first, once what was sent has gone
  // out (kGoodbyeFlushMs at most). The host calls this once and nothing of
  // the connection after; the way in releases the address when it is gone.
  virtual void hang_up(bool flush_first) = 0;
};

// A caller whom a trusted board vouches for (RLogin) or whom the native
// door relays.
struct BoardCaller {
  std::string account;     // "Name@TAG": made on the first visit, without a password
  std::string descriptor;  // the module to go straight into; empty: the main menu
  int64_t limit_ms = -1;   // the time the call has left; -1: no limit
};

class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;
  virtual uv_loop_t* loop() = 0;
  // A new connection from address: true when it may come in; else false
  // with the one line to tell it (logged). One that came in calls
  // release() once when it ends, with or without a channel. allowance
  // lets the address go that far past its cap (the web page's own
  // requests, which come before its caller asks for a channel).
  virtual bool admit(const std::string& address, std::string* refusal, int allowance = 0) = 0;
  virtual void release(const std::string& address) = 0;
  // A login that the way in takes itself (SSH's password), checked off the
  // loop with the penalties of every login (LoginCheck::check).
  virtual uint64_t check_password(LoginAttempt attempt, LoginCheck::Done done) = 0;
  virtual void cancel_check(uint64_t ticket) = 0;
  // A caller came in: a channel with the terminal's size. With an account
  // (logged in by the way in itself) the caller sees the main menu at once,
  // else the login. Returns the channel, or -1 after the caller was told
  // that every line is busy (the host has then called hang_up).
  virtual int attach(Connection* conn, int width, int height, const Account* account) = 0;
  // The same for a board's caller: no login, the account made when it is
  // new, straight into the module when one is named (greet_board), and
  // the call's time limit among the timeouts.
  virtual int attach_board(Connection* conn, int width, int height, const BoardCaller& caller) = 0;
  // A board's caller refused (an unknown tag, an address not the board's,
  // a wrong secret): log_line goes to the log (through its text filter),
  // the refusal counts against the address and name as a wrong
  // password does, and the return is what to tell the caller (line, and
  // the refusal of the address when there is one now).
  virtual std::string refuse_board(const std::string& address, const std::string& name,
                                   const std::string& line, const std::string& log_line) = 0;
  // The host directory.
  virtual const std::string& dir() const = 0;
  // The connection is gone without hang_up: the channel is hung up.
  virtual void lost(int channel) = 0;
  // The channel's output has fallen to kReadLowWater or less.
  virtual void output_drained(int channel) = 0;
  virtual void typed_line(int channel, std::string_view line) = 0;
  virtual void typed_key(int channel, unsigned char key) = 0;
  virtual void resized(int channel, int width, int height) = 0;
  virtual void begin() = 0;
  virtual void end() = 0;
  // The settings of the login that a way in applies itself.
  virtual int login_delay_ms() const = 0;
  virtual int max_login_tries() const = 0;
  // How long a connection may take to log in (0: no limit).
  virtual int64_t login_timeout_ms() const = 0;
  // The board's name in UTF-8 (the web page's title, SSH's banner).
  virtual std::string board_name() const = 0;
};

// The sink of a caller's TerminalStream: output to write, lines and keys
// to the channel *channel of host (dropped while it is -1).
inline TerminalStream::Sink channel_sink(ConnectionHost* host, const int* channel,
                                         std::function<void(std::string_view)> write) {
  return TerminalStream::Sink{
      std::move(write),
      [host, channel](std::string_view line) {
        if (*channel >= 0) host->typed_line(*channel, line);
      },
      [host, channel](unsigned char key) {
        if (*channel >= 0) host->typed_key(*channel, key);
      },
  };
}

}  // namespace nvhost

#endif  // NV_SERVER_CONNECTION_H_
