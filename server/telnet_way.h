// The telnet way in: a Listener, and per connection the telnet protocol
// (TelnetConn) over a libuv TCP handle with its OutputQueue.
//
// A connection is admitted by the host before anything is read, gets the
// option negotiation and then a channel (or the one line of its refusal,
// and the hang-up). It reads kReadBudget bytes at most per turn of the
// loop; while its input is held it is not read from at all, so a terminal
// that types but does not read cannot make the host work for nothing.
#ifndef NV_SERVER_TELNET_WAY_H_
#define NV_SERVER_TELNET_WAY_H_

#include <uv.h>

#include <memory>
#include <string>
#include <vector>

#include "server/connection.h"
#include "server/listener.h"

namespace nvhost {

class TelnetSocket;

class TelnetWay {
 public:
  explicit TelnetWay(ConnectionHost* host);
  ~TelnetWay();
  TelnetWay(const TelnetWay&) = delete;
  TelnetWay& operator=(const TelnetWay&) = delete;

  // Listens; returns the port, or -1 with the reason in *error.
  int start(const std::string& host, int port, std::string* error);
  // Stops listening; connections still open end with their hang-ups.
  void stop();
  // The address listened on, for the log.
  const std::string& bound() const { return listener_.bound(); }

  // For the connections.
  ConnectionHost* host() { return host_; }
  void read_later(TelnetSocket* conn);
  // Counts the turns of the loop.
  uint64_t turn() const { return turn_no_; }
  void forget(TelnetSocket* conn);

 private:
  void accepted(int fd, const std::string& peer);
  static void on_turn(uv_check_t* check);

  ConnectionHost* host_;
  Listener listener_;
  uv_check_t turn_{};
  std::vector<std::unique_ptr<TelnetSocket>> conns_;
  std::vector<TelnetSocket*> over_budget_;  // read again next turn
  uint64_t turn_no_ = 0;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace nvhost

#endif  // NV_SERVER_TELNET_WAY_H_
