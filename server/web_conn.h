// One caller of the web terminal: a WebSocket and the caller's terminal.
//
// The channel is asked for as the WebSocket opens, at 80x24 until the
// page's first size message. The caller logs in at the host's own prompts,
// as on telnet. The connection was admitted by the host when its socket
// was accepted (WebServer).
// Output goes out in the turn of the loop it was made in: the output of
// a caller's own key at the end of that key's frame, other output (a
// timer's, another caller's) at the end of the turn's callbacks (WebServer
// flushes them). Each write is one binary frame of at most kWriteBudget
// bytes; what is left waits for libwebsockets to say the socket can take
// more, one frame a turn, so that a long listing to one caller does not
// hold back the others. The host holds the input of a caller far behind
// (the socket is not read) and hangs up one with more than
// kMaxQueuedOutput waiting. When the host hangs the caller up (logging
// off, a timeout), a text frame kGoodbyeFrame goes before the close, so
// that the page knows not to call again by itself; a stop of the host
// sends none.
#ifndef NV_SERVER_WEB_CONN_H_
#define NV_SERVER_WEB_CONN_H_

#include <string>
#include <string_view>

#include "server/connection.h"
#include "server/listener.h"
#include "server/terminal_stream.h"

struct lws;

namespace nvhost {

class WebServer;

inline constexpr const char kGoodbyeFrame[] = "{\"goodbye\": true}";

class WebConn final : public Connection {
 public:
  // A WebSocket from peer ("HOST:PORT").
  WebConn(WebServer* server, lws* wsi, std::string peer);

  // A frame or a piece of one; what it made is written before the return.
  // False to close the socket (it failed).
  bool receive(std::string_view data, bool binary, bool last);
  // The socket can take more: writes a frame; false to close the socket.
  bool writeable();
  // Writes a frame of what waits now, unless the socket is still busy
  // with an earlier one (then libwebsockets calls writeable() for the
  // rest). False when the socket failed.
  bool flush();
  // The socket closed.
  void closed();
  lws* wsi() const { return wsi_; }

  // Connection
  Session* session() override { return &term_; }
  // The page's address alone, as the web log has always shown it.
  std::string peer() const override { return peer_address(peer_); }
  std::string address() const override { return peer_address(peer_); }
  const char* kind() const override { return "web"; }
  size_t backlog() const override { return out_.size() - head_; }
  void hold_input(bool on) override;
  void hang_up(bool flush_first) override;

 private:
  static constexpr size_t kMaxControl = 256;  // the longest size message taken
  void control(const std::string& text);
  void attach(int width, int height);
  void write(std::string_view bytes);
  bool send_frame();
  void want_writeable();
  void drop_output();

  WebServer* server_;
  lws* wsi_;
  std::string peer_;
  TerminalStream term_;
  // Room for libwebsockets' frame header (LWS_PRE), the bytes already
  // written, then those waiting from head_ on: a frame is written in place,
  // its header over the bytes before it.
  std::string out_;
  size_t head_ = 0;
  bool in_event_ = false;        // inside receive(): its output goes at the end
  bool want_writeable_ = false;  // writeable() is asked for
  std::string control_;          // a text frame being received
  bool attached_ = false;
  int channel_no_ = -1;
  bool closing_ = false;
  bool said_goodbye_ = false;
  bool held_ = false;
};

}  // namespace nvhost

#endif  // NV_SERVER_WEB_CONN_H_
