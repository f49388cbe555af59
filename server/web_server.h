// nvhost's web terminal (libwebsockets on the host's libuv loop).
//
// It serves one page and what the page needs, and a WebSocket endpoint:
//
//   /            the page: a terminal (xterm.js) that connects to /term,
//                titled with the board's name (page_with_name)
//   /nvterm.js   the page's script
//   /xterm.js    xterm.js (bundled at build time from Debian's node-xterm)
//   /xterm.css   its style sheet (Debian's libjs-xterm)
//   /leaders     the trivia room's leaderboards, and /leaders.json
//                (leader_page.h), for anyone, without a login
//
// The files are read from the web root (by default share/triviant/web beside
// the program's bin folder). The WebSocket (subprotocol "nvterm") carries
// the channel's output as binary frames of UTF-8 text, the keys typed as
// binary frames, and the terminal's size as a text frame
// {"cols": 80, "rows": 24}, which the page sends on connect and on every
// resize. A WebSocket whose Origin is not the page's own site (the scheme
// with the request's Host) nor on the allow list is refused; one without
// an Origin (not from a browser) is let in.
//
// The host's Listener takes the connections and the host admits each one
// before libwebsockets sees it (it adopts the socket), so the page's own
// requests count against the caps too; an address may have
// kPageAllowance of them past its cap, as a browser loads the page's files
// side by side.
#ifndef NV_SERVER_WEB_SERVER_H_
#define NV_SERVER_WEB_SERVER_H_

#include <uv.h>

#include <map>
#include <string>
#include <vector>

#include "server/connection.h"
#include "server/listener.h"

struct lws;
struct lws_context;

namespace nvhost {

constexpr int kPageAllowance = 8;

struct WebSettings {
  std::string host = "127.0.0.1";
  int port = 8023;                   // 0: any free port
  std::string root;                  // the page's files; empty: the default
  std::vector<std::string> origins;  // other origins allowed ("https://bbs.example.org")
  std::string dir;                   // the host directory (the leaderboards, the boards)
};

// True when a WebSocket request with these headers may come in: no Origin,
// an Origin whose host and port are the Host the request went to, or one
// of the allowed origins (letter case ignored, a trailing "/" too).
bool origin_allowed(const std::string& origin, const std::string& host,
                    const std::vector<std::string>& allowed);

// The page's text with every "@BOARD_NAME@" replaced by name (UTF-8),
// written as HTML text (& < > " ' escaped).
std::string page_with_name(const std::string& page, const std::string& name);

// The default web root: share/triviant/web beside the bin folder of the
// running program (as built, and as installed).
std::string default_web_root();

class WebConn;

class WebServer {
 public:
  WebServer(ConnectionHost* host, WebSettings settings);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Listens; false with the reason logged.
  bool start();
  // Closes everything once the callers' goodbyes have gone out (5 seconds
  // at most). The loop must run on until then.
  void stop();

  // The port listened on, once started.
  int port() const { return port_; }
  ConnectionHost* host() { return host_; }
  // True once stop() was called.
  bool stopping() const { return stopping_; }
  // A libwebsockets callback (reason is an lws_callback_reasons).
  int handle(lws* wsi, int reason, void* user, void* in, size_t len);
  // conn has output from outside its own frames: it is flushed at the end
  // of this turn's callbacks (or before the loop waits, for output made by
  // a timer), with every other such connection's.
  void flush_soon(WebConn* conn);

 private:
  void conn_gone();
  void accepted(int fd, const std::string& peer);
  static void on_stop_timer(uv_timer_t* timer);
  void flush_waiting();
  int http(lws* wsi, const char* uri);
  int leaders(lws* wsi, bool json);
  int send_page(lws* wsi, const std::string& path, const char* mime);
  int write_page(lws* wsi);
  void destroy();

  ConnectionHost* host_;
  WebSettings settings_;
  lws_context* context_ = nullptr;
  Listener listener_;
  std::map<lws*, std::string> admitted_;  // the address of each adopted socket
  std::map<lws*, std::string> pages_;     // the page waiting to be written (LWS_PRE first)
  uv_timer_t stop_timer_{};
  uv_prepare_t before_wait_{};  // flush_waiting before the loop waits
  uv_check_t after_events_{};   // and after each turn's callbacks
  std::vector<WebConn*> to_flush_;
  bool timer_open_ = false;
  bool stopping_ = false;
  int conns_ = 0;
  int port_ = 0;
};

}  // namespace nvhost

#endif  // NV_SERVER_WEB_SERVER_H_
