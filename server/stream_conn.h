// A caller over a plain byte stream that libuv reads (a TCP socket, a Unix
// socket): after an opening of its own kind (RLogin's handshake, the
// native door's hello) every byte is the caller's terminal, with no
// protocol left in it (TerminalStream).
//
// StreamListener listens (on TCP or on a Unix socket's path), admits each
// connection under the host's cap per address and its penalties, and
// makes the connection with the factory it was given. A connection that
// has not finished its opening within the host's login timeout is hung
// up. Output waits in an OutputQueue; a caller who reads nothing while
// more than its cap waits is hung up (RemoteConn::stalled).
#ifndef NV_SERVER_STREAM_CONN_H_
#define NV_SERVER_STREAM_CONN_H_

#include <uv.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/output_queue.h"
#include "server/remote_host.h"
#include "server/terminal_stream.h"

namespace nvhost {

class StreamListener;

class StreamConn : public RemoteConn {
 public:
  StreamConn(StreamListener* listener, std::string peer, std::string address);
  ~StreamConn() override;

  // RemoteConn
  Session* session() override { return &term_; }
  std::string peer() const override { return peer_; }
  std::string address() const override { return address_; }
  void hang_up(bool flush_first) override;
  bool stalled() const override { return stalled_; }

  // For the listener: the stream to accept into, and the start of reading
  // (after admit: started() is called).
  uv_stream_t* stream();
  void start(bool admitted);
  // Closes at once (the host is stopping).
  void close_now() { close(false); }

 protected:
  // Bytes that come before the caller is attached; returns how many of
  // them the opening took (the rest is the caller's typing). After the
  // opening has ended (attached or refused) it is not called again.
  virtual size_t opening(std::string_view bytes) = 0;
  // Bytes the caller typed after the opening, before the terminal.
  virtual void typed(std::string_view bytes) { term_.receive(bytes); }
  // The connection came in (after admit); the opening may begin to talk.
  virtual void started() {}
  // A connection that was not admitted: tells it line and hangs up.
  virtual void turn_away(const std::string& line) { refuse(line); }
  // The opening took too long (the login timeout, or the time given to
  // wait_opening): by default logged and closed.
  virtual void opening_timed_out();
  // The opening's timer runs ms from now instead.
  void wait_opening(int64_t ms);

  // The opening ended: the caller is on channel (from the host's attach),
  // or was refused (-1) and is being hung up.
  void opened(int channel);
  // Tells one line (none when empty) and hangs up once it has gone out.
  void refuse(const std::string& line);
  // Bytes for the socket: the terminal's output comes this way.
  virtual void write_raw(std::string_view bytes);
  RemoteHost* host();
  int channel() const { return channel_; }

  TerminalStream term_;

 private:
  static void on_alloc(uv_handle_t* handle, size_t size, uv_buf_t* buf);
  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void on_opening_timeout(uv_timer_t* timer);
  static void on_closed(uv_handle_t* handle);
  void received(std::string_view bytes);
  void close(bool flush_first);

  StreamListener* listener_;
  std::string peer_, address_;
  union {
    uv_tcp_t tcp;
    uv_pipe_t pipe;
  } handle_{};
  uv_timer_t opening_timer_{};
  OutputQueue out_;
  int channel_ = -1;
  bool opening_ = true;
  bool closing_ = false;
  bool stalled_ = false;
  int open_handles_ = 0;
  bool counted_ = false;  // in the cap of its address
  friend class StreamListener;
};

class StreamListener {
 public:
  using Factory = std::function<std::unique_ptr<StreamConn>(StreamListener*, std::string peer, std::string address)>;

  // what names the listener in the log ("RLogin", "door").
  StreamListener(RemoteHost* host, std::string what, Factory factory);
  ~StreamListener();
  StreamListener(const StreamListener&) = delete;
  StreamListener& operator=(const StreamListener&) = delete;

  // Listens on HOST:PORT. False with the reason logged.
  bool listen_tcp_on(const std::string& host, int port);
  // Listens on a Unix socket at path, made with mode (a stale socket there
  // is replaced). False with the reason logged.
  bool listen_unix_on(const std::string& path, int mode);
  // Closes the listener and every connection still in its opening (the
  // host hangs up the others). The loop must run on until their handles
  // are closed before the listener is destroyed.
  void stop();

  RemoteHost* host() { return host_; }
  const std::string& what() const { return what_; }
  bool tcp() const { return tcp_; }
  void forget(StreamConn* conn);

 private:
  static void on_connection(uv_stream_t* listener, int status);
  void accept_one();

  RemoteHost* host_;
  std::string what_;
  Factory factory_;
  bool tcp_ = true;
  std::string unix_path_;
  union {
    uv_tcp_t tcp;
    uv_pipe_t pipe;
  } listener_{};
  bool listening_ = false;
  bool stopped_ = false;
  std::vector<std::unique_ptr<StreamConn>> conns_;
};

}  // namespace nvhost

#endif  // NV_SERVER_STREAM_CONN_H_
