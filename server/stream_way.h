// A way in over a plain byte stream that libuv reads (a TCP socket, a Unix
// socket): after an opening of its own kind (RLogin's handshake, the
// native door's hello) every byte is the caller's terminal, with no
// protocol left in it (TerminalStream). RLogin and the native door are
// its two cases (rlogin_conn.h, door_conn.h).
//
// StreamWay listens on TCP (a Listener) or on a Unix socket's path of its
// own. Every connection is admitted by the host before anything is read
// (the caps, the penalties; connection.h), then reads its opening: one
// that has not finished it within the host's login timeout is hung up.
// A connection reads kReadBudget bytes at most per turn of the loop, as
// telnet does. Output waits in an OutputQueue; the host watches backlog()
// and holds the input or hangs up as for every way in.
#ifndef NV_SERVER_STREAM_WAY_H_
#define NV_SERVER_STREAM_WAY_H_

#include <uv.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/connection.h"
#include "server/listener.h"
#include "server/output_queue.h"
#include "server/terminal_stream.h"

namespace nvhost {

class StreamWay;

class StreamConn : public Connection {
 public:
  explicit StreamConn(StreamWay* way);
  ~StreamConn() override;

  // Connection
  Session* session() override { return &term_; }
  std::string peer() const override { return peer_; }
  std::string address() const override { return address_; }
  size_t backlog() const override { return out_.overflowed() ? kMaxQueuedOutput + 1 : out_.backlog(); }
  void hold_input(bool on) override;
  void hang_up(bool flush_first) override;

 protected:
  // Bytes that come before the caller is attached; returns how many of
  // them the opening took (the rest is the caller's typing). After the
  // opening has ended (opened or refused) it is not called again.
  virtual size_t opening(std::string_view bytes) = 0;
  // Bytes the caller typed after the opening, before the terminal.
  virtual void typed(std::string_view bytes) { term_.receive(bytes); }
  // A connection that was not admitted: tells it line and hangs up.
  virtual void turn_away(const std::string& line) { refuse(line); }
  // The opening took too long (the login timeout, or the time given to
  // wait_opening): by default logged and closed.
  virtual void opening_timed_out();
  // Bytes for the socket: the terminal's output comes this way.
  virtual void write_raw(std::string_view bytes);

  // The opening's timer runs ms from now instead.
  void wait_opening(int64_t ms);
  // The opening ended: the caller is on channel (from the host's attach),
  // or -1 (the host has hung the connection up).
  void opened(int channel);
  // Tells one line (none when empty) and hangs up once it has gone out.
  void refuse(const std::string& line);
  ConnectionHost* host();
  int channel() const { return channel_; }
  // The caller's terminal: the connection's own stream, or the socket
  // passed along it.
  uv_stream_t* stream();

  // Takes a socket passed along a Unix socket's stream (SCM_RIGHTS) with
  // the opening as the caller's terminal: from then on its bytes are the
  // typing and the output goes to it, while the connection's own stream
  // is only watched for its end (which is the caller's end as well). The
  // passed socket is another program's connection (a board's caller):
  // a hang-up lets its output go out (kGoodbyeFlushMs at most) and closes
  // this process's copy without shutting it down, then closes the own
  // stream. False, and the connection hung up, when none was passed or it
  // could not be taken.
  bool take_passed_socket();
  // A socket was passed and waits to be taken: a TCP or Unix stream socket
  // (a descriptor of another kind is closed with the connection).
  bool socket_pending();

  TerminalStream term_;

 private:
  friend class StreamWay;
  bool open_tcp(int fd);
  bool accept_pipe(uv_stream_t* server);
  void begin_session(bool stopping);
  void close_now();
  void next_turn();
  static void on_alloc(uv_handle_t* handle, size_t size, uv_buf_t* buf);
  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void on_opening_timeout(uv_timer_t* timer);
  static void on_flush_limit(uv_timer_t* timer);
  static void on_closed(uv_handle_t* handle);
  void received(std::string_view bytes);
  void drained();
  void lost();
  void read();
  void close_handles();
  uv_stream_t* own_stream();
  void after_goodbye();

  StreamWay* way_;
  std::string peer_, address_;
  union {
    uv_tcp_t tcp;
    uv_pipe_t pipe;
  } handle_{};
  union {
    uv_tcp_t tcp;
    uv_pipe_t pipe;
  } passed_handle_{};
  uv_timer_t timer_{};  // the opening's limit, then the goodbye's
  OutputQueue out_{kMaxQueuedOutput};
  int channel_ = -1;
  int open_handles_ = 0;
  size_t read_this_turn_ = 0;
  uint64_t turn_ = 0;  // the turn of the loop read_this_turn_ counts
  bool admitted_ = false;
  bool opening_ = true;
  bool reading_ = false;
  bool held_ = false;
  bool closing_ = false;
  bool passed_ = false;
  bool passed_tcp_ = false;
  bool goodbye_ = false;  // a hang-up waits for the passed socket's output
};

class StreamWay {
 public:
  using Factory = std::function<std::unique_ptr<StreamConn>(StreamWay*)>;

  // what names the way in the log ("RLogin", "door").
  StreamWay(ConnectionHost* host, std::string what, Factory factory);
  ~StreamWay();
  StreamWay(const StreamWay&) = delete;
  StreamWay& operator=(const StreamWay&) = delete;

  // Listens on HOST:PORT; returns the port, or -1 with the reason in
  // *error.
  int listen_tcp(const std::string& host, int port, std::string* error);
  // Listens on a Unix socket at path, made with mode (a stale socket there
  // is replaced: the host directory's lock says no other host runs).
  // Its connections count as the address "local", past its cap. False
  // with the reason in *error.
  bool listen_unix(const std::string& path, int mode, std::string* error);
  // Stops listening; connections still open end with their hang-ups.
  void stop();
  // The address listened on, for the log.
  const std::string& bound() const { return bound_; }

  ConnectionHost* host() { return host_; }
  const std::string& what() const { return what_; }
  bool tcp() const { return tcp_; }
  void forget(StreamConn* conn);
  // A connection that took its share of this turn reads again next turn.
  void read_later(StreamConn* conn) { over_budget_.push_back(conn); }
  uint64_t turn() const { return turn_no_; }

 private:
  static void on_pipe_connection(uv_stream_t* server, int status);
  static void on_turn(uv_check_t* check);
  void start_turns();
  void accepted_tcp(int fd, const std::string& peer);
  void start(StreamConn* conn);

  ConnectionHost* host_;
  std::string what_;
  Factory factory_;
  bool tcp_ = true;
  Listener listener_;
  uv_pipe_t pipe_{};
  bool pipe_open_ = false;
  std::string bound_;
  bool stopped_ = false;
  uv_check_t turn_{};
  bool turns_ = false;
  uint64_t turn_no_ = 0;
  std::vector<StreamConn*> over_budget_;
  std::vector<std::unique_ptr<StreamConn>> conns_;
};

}  // namespace nvhost

#endif  // NV_SERVER_STREAM_WAY_H_
