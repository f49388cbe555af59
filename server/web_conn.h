// One caller of the web terminal: a WebSocket and the caller's terminal.
//
// The channel is asked for as the WebSocket opens, at 80x24 until the
// page's first size message. The caller logs in at the host's own prompts,
// as on telnet.
// Output waits in a queue until libwebsockets says the socket can take
// more; a caller with more than kMaxQueuedOutput waiting is hung up.
#ifndef NV_SERVER_WEB_CONN_H_
#define NV_SERVER_WEB_CONN_H_

#include <string>
#include <string_view>

#include "server/remote_host.h"
#include "server/terminal_stream.h"

struct lws;

namespace nvhost {

class WebServer;

class WebConn final : public RemoteConn {
 public:
  // A connection from address; admitted tells whether the host let it in
  // (admit); one that was not gets refusal as its one line and closes.
  WebConn(WebServer* server, lws* wsi, std::string address, bool admitted, const std::string& refusal);

  // A frame or a piece of one.
  void receive(std::string_view data, bool binary, bool last);
  // The socket can take more: writes some; false to close the socket.
  bool writeable();
  // The socket closed.
  void closed();

  // RemoteConn
  Session* session() override { return &term_; }
  std::string peer() const override { return address_; }
  std::string address() const override { return address_; }
  const char* kind() const override { return "web"; }
  void hang_up(bool flush_first) override;
  bool stalled() const override { return stalled_; }

 private:
  static constexpr size_t kMaxControl = 256;  // the longest size message taken
  void control(const std::string& text);
  void attach(int width, int height);
  void write(std::string_view bytes);

  WebServer* server_;
  lws* wsi_;
  std::string address_;
  bool admitted_;
  TerminalStream term_;
  std::string out_;
  std::string control_;  // a text frame being received
  bool attached_ = false;
  int channel_no_ = -1;
  bool closing_ = false;
  bool stalled_ = false;
};

}  // namespace nvhost

#endif  // NV_SERVER_WEB_CONN_H_
