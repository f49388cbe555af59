// A listening TCP socket, the same for every way in.
//
// The address is a host name (resolved once, at start: the first of its
// addresses that takes the bind is the one), an IPv4 address or an IPv6
// one ("::1"; brackets are taken off by the options). Every listener has
// the same backlog, so a crowd calling at once waits in the kernel's queue
// instead of being dropped there. A few connections are taken per turn of
// the loop, between the reads of the users already in. When the process
// or the system is out of descriptors (EMFILE, ENFILE), accepting pauses
// for kAcceptPauseMs and tries again: the waiting connections stay in the
// kernel's queue, and the log says so once per pause, not once per try.
//
// Each accepted socket is handed over as a plain descriptor (non-blocking,
// close-on-exec, without Nagle's delay) with its peer's name; the receiver
// owns it.
#ifndef NV_SERVER_LISTENER_H_
#define NV_SERVER_LISTENER_H_

#include <uv.h>

#include <functional>
#include <string>

namespace nvhost {

constexpr int kListenBacklog = 4096;
constexpr int kAcceptsPerTurn = 8;
constexpr uint64_t kAcceptPauseMs = 100;

class Listener {
 public:
  // fd is the accepted socket; peer its "HOST:PORT" ("[::1]:PORT" shown
  // without brackets: the address is what precedes the last colon).
  using Accepted = std::function<void(int fd, const std::string& peer)>;

  // what names the listener in the log ("SSH").
  Listener(uv_loop_t* loop, std::string what, Accepted accepted);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds and listens; returns the port bound (port 0 takes a free one),
  // or -1 with the reason in *error.
  int listen(const std::string& host, int port, std::string* error);
  // Stops listening; the handles close on the loop.
  void close();
  // The address bound, "127.0.0.1:2323" or "[::1]:2323", for the log.
  const std::string& bound() const { return bound_; }

 private:
  static void on_poll(uv_poll_t* poll, int status, int events);
  static void on_turn(uv_check_t* check);
  static void on_pause_over(uv_timer_t* timer);
  void accept_some();

  uv_loop_t* loop_;
  std::string what_;
  Accepted accepted_;
  std::string bound_;
  int fd_ = -1;
  uv_poll_t poll_{};
  uv_check_t turn_{};
  uv_timer_t pause_{};
  bool open_ = false;
  bool waiting_ = false;  // connections left for the next turn
};

// "HOST:PORT" of a connected socket's peer ("?:0" when unknown).
std::string peer_name(int fd);
// The HOST of a peer_name.
std::string peer_address(const std::string& peer);
// "HOST:PORT" for the log, with brackets around an IPv6 address.
std::string shown_address(const std::string& host, int port);

}  // namespace nvhost

#endif  // NV_SERVER_LISTENER_H_
