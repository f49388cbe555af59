// The channel side of the host as the SSH and web listeners see it: a
// connection asks for a channel, hands over what its caller types, and
// is told to hang up. The telnet listener does the same inside the server.
//
// Every call comes from the loop's thread. A listener calls begin() before
// and end() after the calls of one event (a read, a timer), so that the
// runtime's clock is brought up to the real time first and the hang-ups and
// module entries that the calls asked for run afterwards.
#ifndef NV_SERVER_REMOTE_HOST_H_
#define NV_SERVER_REMOTE_HOST_H_

#include <uv.h>

#include <functional>
#include <string>
#include <string_view>

#include "server/accounts.h"
#include "server/login_check.h"
#include "server/oplog.h"
#include "server/output_queue.h"
#include "server/session.h"
#include "server/terminal_stream.h"

namespace nvhost {

// One caller's connection, as the host holds it.
class RemoteConn {
 public:
  virtual ~RemoteConn() = default;
  virtual Session* session() = 0;
  // Where the connection comes from ("127.0.0.1:40000"), for the log.
  virtual std::string peer() const = 0;
  // The address alone ("127.0.0.1"), for the cap and the penalties.
  virtual std::string address() const = 0;
  // "SSH", "web": for the log.
  virtual const char* kind() const = 0;
  // Closes the connection; when flush_first, once what was sent has gone
  // out. The host calls this once; it calls nothing of the connection after.
  virtual void hang_up(bool flush_first) = 0;
  // True when so much output waits that the caller reads nothing.
  virtual bool stalled() const = 0;
};

// The most output that may wait for a caller before the host hangs up.
constexpr size_t kMaxQueuedOutput = OutputQueue::kDefaultMax;

// A caller whom a trusted board vouches for (RLogin) or whom the native
// door relays.
struct BoardCaller {
  std::string account;     // "Name@TAG": made on the first visit, without a password
  std::string descriptor;  // the module to go straight into; empty: the main menu
  int64_t limit_ms = -1;   // the time the call has left; -1: no limit
};

class RemoteHost {
 public:
  virtual ~RemoteHost() = default;
  virtual uv_loop_t* loop() = 0;
  // A new connection from address, under the cap per address and the
  // penalties of failed logins, as telnet's: true when it may come in;
  // else false with the one line to tell it (logged). One that came in
  // calls release() when it ends.
  virtual bool admit(const std::string& address, std::string* refusal) = 0;
  virtual void release(const std::string& address) = 0;
  // A login that the transport takes itself (SSH's password), checked off
  // the loop with the penalties of every login (LoginCheck::check).
  virtual uint64_t check_password(LoginAttempt attempt, LoginCheck::Done done) = 0;
  virtual void cancel_check(uint64_t ticket) = 0;
  // A caller came in: a channel with the terminal's size. With an account
  // (logged in by the transport itself, as SSH does) the caller sees the
  // main menu at once, else the login. Returns the channel, or -1 after
  // the caller was told that every line is busy (the host has then called
  // hang_up).
  virtual int attach(RemoteConn* conn, int width, int height, const Account* account) = 0;
  // The same for a board's caller: no login, the account made when it is
  // new, straight into the module when one is named (greet_board), and
  // the call's time limit among the timeouts.
  virtual int attach_board(RemoteConn* conn, int width, int height, const BoardCaller& caller) = 0;
  // A board's caller refused (an unknown tag, an address not the board's,
  // a wrong secret): log_line goes to the log with its control bytes made
  // blanks, the refusal counts against the address and name as a wrong
  // password does, and the return is what to tell the caller (line, and
  // the refusal of the address when there is one now).
  virtual std::string refuse_board(const std::string& address, const std::string& name, const std::string& line,
                                   const std::string& log_line) = 0;
  // The host directory.
  virtual const std::string& dir() const = 0;
  // The connection is gone without hang_up: the channel is hung up.
  virtual void lost(int channel) = 0;
  // Hangs the channel up after the current event (a caller who reads
  // nothing more).
  virtual void drop(int channel) = 0;
  virtual void typed_line(int channel, std::string_view line) = 0;
  virtual void typed_key(int channel, unsigned char key) = 0;
  virtual void resized(int channel, int width, int height) = 0;
  virtual void begin() = 0;
  virtual void end() = 0;
  // The settings of the login that the transports apply themselves.
  virtual int login_delay_ms() const = 0;
  virtual int max_login_tries() const = 0;
  // How long a connection may take to log in (0: no limit).
  virtual int64_t login_timeout_ms() const = 0;
};

// The sink of a remote caller's TerminalStream: output to write, lines
// and keys to the channel *channel of host (dropped while it is -1).
inline TerminalStream::Sink channel_sink(RemoteHost* host, const int* channel,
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

// Appends bytes to a remote caller's waiting output *out. Past
// kMaxQueuedOutput the caller reads nothing: the output is let go, *stalled
// is set and the host hangs the channel (if any) up. False when the bytes
// were not taken.
inline bool queue_output(RemoteHost* host, int channel, std::string* out, bool* stalled,
                         std::string_view bytes) {
  if (*stalled) return false;
  out->append(bytes);
  if (out->size() <= kMaxQueuedOutput) return true;
  *stalled = true;
  out->clear();
  if (channel >= 0) {
    oplog("channel " + std::to_string(channel) + ": the terminal reads nothing; hanging up");
    host->drop(channel);
  }
  return false;
}

}  // namespace nvhost

#endif  // NV_SERVER_REMOTE_HOST_H_
