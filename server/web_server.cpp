// WebServer: the libwebsockets context on the host's loop, the page's
// files and the WebSocket endpoint.
#include "server/web_server.h"

#include <libwebsockets.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/rt_text.h"
#include "server/boards.h"
#include "server/leader_page.h"
#include "server/oplog.h"
#include "server/web_conn.h"

namespace nvhost {

namespace {

// Runs the web side on the host's own loop. The listener hands each new socket to accepted, which
// asks the host to admit it and gives it to libwebsockets; from then on its events come through
// on_event to handle, which answers page requests or ties a WebSocket to a WebConn. Output that a
// WebConn makes outside its own event is collected in to_flush_ and written once around the loop's
// wait. An admission lasts until the socket's wsi is destroyed. stop closes the listener first and
// tears down the context when the last WebSocket is gone or the goodbye time is up.
constexpr const char* kProtocol = "nvterm";

struct PageFile {
  const char* uri;
  const char* file;
  const char* mime;
};

// The page itself is sent with the board's name put in (kNameMark).
constexpr const char* kPage = "index.html";
// Replaced by page_with_name wherever it stands in the page.
constexpr const char* kNameMark = "@BOARD_NAME@";

// Requests are matched against this table as whole strings, so a path on disk is built from these
// names and not from what the client sent.
const PageFile kFiles[] = {
    {"/", kPage, "text/html; charset=utf-8"},
    {"/index.html", kPage, "text/html; charset=utf-8"},
    {"/nvterm.js", "nvterm.js", "application/javascript"},
    {"/xterm.js", "xterm.js", "application/javascript"},
    {"/xterm.css", "xterm.css", "text/css"},
};

std::string header(lws* wsi, lws_token_indexes token) {
  int len = lws_hdr_total_length(wsi, token);
  if (len <= 0 || len > 1024) return {};
  // One byte more than the value, for the zero that lws_hdr_copy writes at the end; the resize
  // below cuts it off again.
  std::string out(static_cast<size_t>(len) + 1, '\0');
  if (lws_hdr_copy(wsi, out.data(), len + 1, token) < 0) return {};
  out.resize(static_cast<size_t>(len));
  return out;
}

// Passes only errors to the operator log, even if the log level is widened elsewhere.
void lws_log_line(int level, const char* line) {
  if ((level & LLL_ERR) == 0) return;
  oplog(std::string("web: ") + line);
}

// The WebSocket connection's state: the pointer to its WebConn.
struct PerSession {
  // Set when the WebSocket is established and deleted when it closes; handle tests it for null
  // before most uses.
  WebConn* conn;
};

// The plain function libwebsockets can call: it finds the server through the context's user
// pointer, which start sets.
int on_event(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
  auto* self = static_cast<WebServer*>(lws_context_user(lws_get_context(wsi)));
  return self == nullptr ? 0 : self->handle(wsi, reason, user, in, len);
}

}  // namespace

// The name is escaped once and put in for every mark, so markup characters in it show as text. The
// search goes on in the source page after each mark, not in the output, so a name that holds the
// mark itself is not expanded again.
std::string page_with_name(const std::string& page, const std::string& name) {
  std::string out, shown = html_escape(name);
  size_t from = 0;
  for (size_t at; (at = page.find(kNameMark, from)) != std::string::npos;
       from = at + std::strlen(kNameMark)) {
    out.append(page, from, at - from);
    out += shown;
  }
  out.append(page, from, std::string::npos);
  return out;
}

// Decides whether a page from this origin may open the WebSocket: one on the allowed list, or one
// served from the same host as the request. Letter case is ignored, and so are slashes at the end.
bool origin_allowed(const std::string& origin, const std::string& host,
                    const std::vector<std::string>& allowed) {
  // Browsers send an Origin with a WebSocket request; a client that sends none is let through.
  if (origin.empty()) return true;
  std::string o = nvrt::ascii_lower(origin);
  while (!o.empty() && o.back() == '/') o.pop_back();
  for (const std::string& a : allowed) {
    std::string x = nvrt::ascii_lower(a);
    while (!x.empty() && x.back() == '/') x.pop_back();
    if (o == x) return true;
  }
  for (const char* scheme : {"http://", "https://"}) {
    size_t n = std::strlen(scheme);
    if (o.compare(0, n, scheme) == 0) return !host.empty() && o.substr(n) == nvrt::ascii_lower(host);
  }
  return false;
}

std::string default_web_root() {
  char exe[4096];
  // readlink writes no terminating zero, so the string below is built from the length it returns.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return NV_WEB_SUBDIR;
  std::string path(exe, static_cast<size_t>(n));
  // Two cuts: "/opt/nv/bin/host" becomes "/opt/nv/bin" and then "/opt/nv", and the web directory
  // is looked for beside bin.
  path = path.substr(0, path.rfind('/'));  // .../bin
  path = path.substr(0, path.rfind('/'));
  return path + "/" NV_WEB_SUBDIR;
}

// The listener's callback holds this, so the object has to stay where it was built. Nothing is
// accepted until start.
WebServer::WebServer(ConnectionHost* host, WebSettings settings)
    : host_(host),
      settings_(std::move(settings)),
      listener_(host->loop(), "web", [this](int fd, const std::string& peer) { accepted(fd, peer); }) {
  if (settings_.root.empty()) settings_.root = default_web_root();
}

WebServer::~WebServer() {
  if (context_ != nullptr) lws_context_destroy(context_);
}

// The context is made before the listener opens, because accepted needs it to take a socket over.
// Each failure is logged and gives false.
bool WebServer::start() {
  std::string index = settings_.root + "/index.html";
  if (access(index.c_str(), R_OK) != 0 || access((settings_.root + "/xterm.js").c_str(), R_OK) != 0) {
    oplog("web: the page's files are not in " + settings_.root + " (index.html, xterm.js)");
    return false;
  }
  // Static, since libwebsockets goes on using the table after this call. Plain HTTP needs no state
  // of its own; the WebSocket protocol gets a PerSession for each connection, and the empty entry
  // ends the list.
  static const lws_protocols kProtocols[] = {
      {"http", &on_event, 0, 0, 0, nullptr, 0},
      {kProtocol, &on_event, sizeof(PerSession), 4096, 0, nullptr, 0},
      {nullptr, nullptr, 0, 0, 0, nullptr, 0},
  };
  lws_set_log_level(LLL_ERR, lws_log_line);
  void* loops[1] = {host_->loop()};
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof(info));
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;  // the sockets come from the Listener
  info.protocols = kProtocols;
  info.options = LWS_SERVER_OPTION_LIBUV | LWS_SERVER_OPTION_VALIDATE_UTF8;
  // Makes libwebsockets run on the host's loop instead of one of its own, so its callbacks and the
  // host's never run at the same time.
  info.foreign_loops = loops;
  info.user = this;
  // The place libwebsockets clears when the context is finally gone, which may be some turns after
  // destroy.
  info.pcontext = &context_;
  context_ = lws_create_context(&info);
  if (context_ == nullptr) {
    oplog("web: cannot start libwebsockets");
    return false;
  }
  std::string error;
  port_ = listener_.listen(settings_.host, settings_.port, &error);
  if (port_ < 0) {
    oplog("web: " + error);
    return false;
  }
  oplog("web listening on " + listener_.bound());
  uv_timer_init(host_->loop(), &stop_timer_);
  uv_prepare_init(host_->loop(), &before_wait_);
  uv_check_init(host_->loop(), &after_events_);
  stop_timer_.data = before_wait_.data = after_events_.data = this;
  // Tells that the three handles exist: destroy closes them only then, and flush_soon ignores
  // requests without them.
  timer_open_ = true;
  return true;
}

// A second call does nothing. With WebSockets still open, the end comes from conn_gone or from the
// timer, whichever is first.
void WebServer::stop() {
  if (stopping_) return;
  stopping_ = true;
  listener_.close();
  if (conns_ == 0) {
    destroy();
    return;
  }
  if (timer_open_) uv_timer_start(&stop_timer_, on_stop_timer, kGoodbyeFlushMs, 0);
  else destroy();
}

void WebServer::on_stop_timer(uv_timer_t* timer) { static_cast<WebServer*>(timer->data)->destroy(); }

void WebServer::flush_soon(WebConn* conn) {
  // A connection is listed once per round, however often it writes, so its output leaves together.
  if (!timer_open_ || std::find(to_flush_.begin(), to_flush_.end(), conn) != to_flush_.end()) return;
  to_flush_.push_back(conn);
  // The hooks are already running when the list had an entry before this one.
  if (to_flush_.size() > 1) return;
  // The prepare hook runs just before the loop waits for sockets and the check hook just after.
  // Output made by a timer is thus written before the wait, and output made by a socket's callback
  // right after those callbacks.
  uv_prepare_start(&before_wait_, [](uv_prepare_t* h) { static_cast<WebServer*>(h->data)->flush_waiting(); });
  uv_check_start(&after_events_, [](uv_check_t* h) { static_cast<WebServer*>(h->data)->flush_waiting(); });
}

void WebServer::flush_waiting() {
  uv_prepare_stop(&before_wait_);
  uv_check_stop(&after_events_);
  std::vector<WebConn*> conns;
  // Swapped out first, so a flush_soon made meanwhile starts a new list and starts the hooks
  // again.
  conns.swap(to_flush_);
  // A failed socket is killed later by libwebsockets, not inside this loop, so the WebConns still
  // to come in conns are not deleted under it.
  for (WebConn* c : conns)
    if (!c->flush()) lws_set_timeout(c->wsi(), PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
}

// Can be reached more than once, from stop, the timer and conn_gone; the flag keeps the handles
// from being closed twice, which libuv does not allow.
void WebServer::destroy() {
  if (timer_open_) {
    timer_open_ = false;
    to_flush_.clear();
    for (auto* h :
         {reinterpret_cast<uv_handle_t*>(&stop_timer_), reinterpret_cast<uv_handle_t*>(&before_wait_),
          reinterpret_cast<uv_handle_t*>(&after_events_)})
      uv_close(h, nullptr);
  }
  // With a foreign loop the context finishes closing on the loop; then
  // libwebsockets clears context_.
  if (context_ != nullptr) lws_context_destroy(context_);
}

// conns_ counts WebSockets only, so page requests in progress do not delay the stop.
void WebServer::conn_gone() {
  conns_--;
  if (stopping_ && conns_ == 0) destroy();
}

// The leaderboards, made from the room's file at each request.
int WebServer::leaders(lws* wsi, bool json) {
  std::ifstream in(settings_.dir + "/" + kLeaderFileName, std::ios::binary);
  std::stringstream text;
  // Without the file the text stays empty, and the request is still answered.
  if (in) text << in.rdbuf();
  std::map<std::string, std::string> names;
  std::vector<Board> boards;
  std::string error;
  // When the boards cannot be loaded, names stays empty and the answer is made without them.
  if (BoardStore(settings_.dir).load(&boards, &error))
    for (const Board& b : boards) names[b.tag] = b.name;
  std::string body =
      json ? leaders_json(text.str(), names) : leaders_html(text.str(), names, host_->board_name());
  // lws_write may use the LWS_PRE bytes in front of the data it is given, so every buffer passed
  // to it here starts with that much room.
  std::vector<unsigned char> head(LWS_PRE + 1024);
  unsigned char* start = head.data() + LWS_PRE;
  unsigned char* p = start;
  unsigned char* end = head.data() + head.size() - 1;
  const char* mime = json ? "application/json" : "text/html; charset=utf-8";
  // True on success, the reverse of libwebsockets' own result, so the chain below stops at the
  // first header that does not fit.
  auto add = [&](const char* name, const char* value) {
    return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                       reinterpret_cast<const unsigned char*>(value),
                                       static_cast<int>(std::strlen(value)), &p, end) == 0;
  };
  // No script may run on the page, whatever a name holds.
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, mime, body.size(), &p, end) != 0 ||
      !add("cache-control:", "no-store") ||
      !add("content-security-policy:", "default-src 'none'; style-src 'unsafe-inline'") ||
      (json && !add("access-control-allow-origin:", "*")) ||
      lws_finalize_write_http_header(wsi, start, &p, end) != 0)
    return -1;
  std::vector<unsigned char> out(LWS_PRE + body.size());
  std::copy(body.begin(), body.end(), out.begin() + LWS_PRE);
  if (lws_write(wsi, out.data() + LWS_PRE, body.size(), LWS_WRITE_HTTP_FINAL) < static_cast<int>(body.size()))
    return -1;
  // A nonzero result means that the connection is not to be kept for another request, and -1 makes
  // libwebsockets close it.
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

// Owns fd from here on: a refused socket is answered and closed at once, an admitted one passes to
// libwebsockets. During a stop the host is not asked at all, so there is no admission to give
// back.
void WebServer::accepted(int fd, const std::string& peer) {
  std::string address = peer_address(peer);
  std::string refusal;
  if (stopping_ || !host_->admit(address, &refusal, kPageAllowance)) {
    // The one line, as the browser shows a page (best effort: the socket
    // is new and takes it whole, or the client is not listening).
    if (refusal.empty()) refusal = "The system is shutting down.";
    // The line end counts in Content-Length: the shutdown text has 28 characters, so the header
    // says 29.
    std::string body = refusal + "\n";
    std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    return;
  }
  // "default" is the name libwebsockets gives the vhost it makes along with the context.
  lws_vhost* vhost = lws_get_vhost_by_name(context_, "default");
  lws* wsi = vhost != nullptr ? lws_adopt_socket_vhost(vhost, fd) : nullptr;
  if (wsi == nullptr) {  // libwebsockets closed it
    // No entry in admitted_ exists yet, so the destroy event cannot give this admission back; it
    // is done here.
    host_->release(address);
    return;
  }
  // The wsi stays the same when a page request becomes a WebSocket, so one entry covers both uses
  // of the socket.
  admitted_[wsi] = address;
}

// Returns as the libwebsockets callback does: -1 closes the connection, 0 keeps it.
int WebServer::http(lws* wsi, const char* uri) {
  if (std::strcmp(uri, "/leaders") == 0) return leaders(wsi, false);
  if (std::strcmp(uri, "/leaders.json") == 0) return leaders(wsi, true);
  for (const PageFile& f : kFiles) {
    if (std::strcmp(uri, f.uri) != 0) continue;
    std::string path = settings_.root + "/" + f.file;
    if (std::strcmp(f.file, kPage) == 0) return send_page(wsi, path, f.mime);
    // Zero means that the file is still being sent, and its completion event ends the transaction
    // later; above zero it has all gone, so the transaction is ended here.
    int n = lws_serve_http_file(wsi, path.c_str(), f.mime, nullptr, 0);
    if (n < 0 || (n > 0 && lws_http_transaction_completed(wsi))) return -1;
    return 0;
  }
  lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int WebServer::send_page(lws* wsi, const std::string& path, const char* mime) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Also the case when the file could not be opened.
  if (!in) {
    lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
    return lws_http_transaction_completed(wsi) ? -1 : 0;
  }
  // The name goes in before the headers are made, because body.size() becomes the Content-Length.
  std::string body = page_with_name(text.str(), host_->board_name());
  unsigned char head[LWS_PRE + 512];
  unsigned char *start = head + LWS_PRE, *p = start, *end = head + sizeof(head) - 1;
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, mime, body.size(), &p, end) != 0 ||
      lws_finalize_write_http_header(wsi, start, &p, end) != 0)
    return -1;
  // Only the headers are written now. The body waits here, with its LWS_PRE room in front, until
  // the socket is writeable and write_page takes it.
  pages_[wsi] = std::string(LWS_PRE, '\0') + body;
  lws_callback_on_writable(wsi);
  return 0;
}

int WebServer::write_page(lws* wsi) {
  auto it = pages_.find(wsi);
  // The event also comes for requests that have no page waiting.
  if (it == pages_.end()) return 0;
  std::string& b = it->second;
  size_t n = b.size() - LWS_PRE;
  int sent = lws_write(wsi, reinterpret_cast<unsigned char*>(b.data()) + LWS_PRE, n, LWS_WRITE_HTTP_FINAL);
  // b refers into this entry and must not be used after the erase; n was taken before it for the
  // check below.
  pages_.erase(it);
  if (sent < 0 || static_cast<size_t>(sent) != n) return -1;
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

// For most events a nonzero return closes the connection; while a WebSocket is being opened it
// refuses the upgrade.
int WebServer::handle(lws* wsi, int reason_int, void* user, void* in, size_t len) {
  auto reason = static_cast<lws_callback_reasons>(reason_int);
  WebServer* self = this;
  auto* ps = static_cast<PerSession*>(user);
  switch (reason) {
    case LWS_CALLBACK_HTTP: return self->http(wsi, static_cast<const char*>(in));
    case LWS_CALLBACK_HTTP_FILE_COMPLETION: return lws_http_transaction_completed(wsi) ? -1 : 0;
    case LWS_CALLBACK_HTTP_WRITEABLE: return self->write_page(wsi);
    // Comes before the upgrade is accepted, so a refused page never gets a WebConn or a channel.
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
      std::string origin = header(wsi, WSI_TOKEN_ORIGIN);
      if (self->stopping_) return 1;
      if (origin_allowed(origin, header(wsi, WSI_TOKEN_HOST), self->settings_.origins)) return 0;
      char ip[64] = "?";
      lws_get_peer_simple(wsi, ip, sizeof(ip));
      oplog("web: refused a connection from " + std::string(ip) + " made by a page of " + origin);
      return 1;
    }
    case LWS_CALLBACK_ESTABLISHED:
      ps->conn = new WebConn(self, wsi, peer_name(lws_get_socket_fd(wsi)));
      self->conns_++;
      return 0;
    // Comes for page requests and WebSockets alike, which makes it the place to give the admission
    // back. A page whose client left before the body was written is dropped here too.
    case LWS_CALLBACK_WSI_DESTROY: {
      self->pages_.erase(wsi);
      auto it = self->admitted_.find(wsi);
      if (it != self->admitted_.end()) {
        self->host_->release(it->second);
        self->admitted_.erase(it);
      }
      return 0;
    }
    case LWS_CALLBACK_RECEIVE:
      if (ps->conn != nullptr &&
          !ps->conn->receive(std::string_view(static_cast<const char*>(in), len),
                             lws_frame_is_binary(wsi) != 0, lws_is_final_fragment(wsi) != 0))
        return -1;
      return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE: return ps->conn != nullptr && !ps->conn->writeable() ? -1 : 0;
    case LWS_CALLBACK_CLOSED:
      if (ps->conn != nullptr) {
        WebConn* c = ps->conn;
        ps->conn = nullptr;
        // The list holds plain pointers, so c is taken out before it is deleted.
        std::erase(self->to_flush_, c);
        c->closed();
        delete c;
        // Last, because during a stop the final connection's end starts the teardown of the
        // context.
        self->conn_gone();
      }
      return 0;
    default: break;
  }
  return 0;
}

}  // namespace nvhost
