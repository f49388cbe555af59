// WebConn: the WebSocket frames of one web caller to and from a channel.
#include "server/web_conn.h"

#include <libwebsockets.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "server/terminal_size.h"
#include "server/web_server.h"

namespace nvhost {

namespace {

// Written bytes kept before the waiting ones until they are this many
// and half the buffer; then the waiting ones move to the front.
constexpr size_t kCompactAt = 64 << 10;

}  // namespace

WebConn::WebConn(WebServer* server, lws* wsi, std::string peer)
    : server_(server),
      wsi_(wsi),
      peer_(std::move(peer)),
      term_(channel_sink(server->host(), &channel_no_, [this](std::string_view bytes) { write(bytes); }),
            true),
      out_(LWS_PRE, '\0'),
      head_(LWS_PRE) {
  term_.set_terminal_type("xterm");
  // The channel at once (its login timeout runs from here), at the usual
  // size until the page tells its own.
  ConnectionHost* host = server_->host();
  host->begin();
  attach(kDefaultTerminalSize.width, kDefaultTerminalSize.height);
  host->end();
}

bool WebConn::receive(std::string_view data, bool binary, bool last) {
  if (closing_) return true;
  ConnectionHost* host = server_->host();
  in_event_ = true;
  host->begin();
  if (binary) {
    if (!attached_) attach(kDefaultTerminalSize.width, kDefaultTerminalSize.height);
    term_.receive(data);
  } else {
    if (control_.size() + data.size() <= kMaxControl) control_.append(data);
    else control_.assign(1, '!');  // too long: dropped whole
    if (last) {
      std::string text;
      text.swap(control_);
      control(text);
    }
  }
  host->end();
  in_event_ = false;
  // The echo goes out now, not a turn later.
  return flush();
}

// {"cols": N, "rows": M}: the size of the page's terminal.
void WebConn::control(const std::string& text) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("cols") || !doc.contains("rows") ||
      !doc["cols"].is_number_integer() || !doc["rows"].is_number_integer()) {
    return;
  }
  int cols = doc["cols"].get<int>(), rows = doc["rows"].get<int>();
  if (cols <= 0 || rows <= 0) return;
  if (!attached_) attach(cols, rows);
  else if (channel_no_ >= 0) server_->host()->resized(channel_no_, cols, rows);
}

void WebConn::attach(int width, int height) {
  // Set even when the host answers with a negative number, so a channel is asked for only once.
  attached_ = true;
  channel_no_ = server_->host()->attach(this, width, height, nullptr);
}

void WebConn::write(std::string_view bytes) {
  if (closing_ || bytes.empty()) return;
  out_.append(bytes);
  if (!in_event_) server_->flush_soon(this);
}

void WebConn::hold_input(bool on) {
  held_ = on;
  term_.set_held(on);
  lws_rx_flow_control(wsi_, on ? 0 : 1);
}

void WebConn::want_writeable() {
  want_writeable_ = true;
  lws_callback_on_writable(wsi_);
}

// One frame of what waits, written from where it stands in out_.
bool WebConn::send_frame() {
  size_t n = std::min(backlog(), kWriteBudget);
  auto* at = reinterpret_cast<unsigned char*>(out_.data() + head_);
  if (lws_write(wsi_, at, n, LWS_WRITE_BINARY) < static_cast<int>(n)) return false;
  head_ += n;
  if (head_ == out_.size()) {
    drop_output();
  } else if (head_ - LWS_PRE >= kCompactAt && head_ - LWS_PRE >= out_.size() / 2) {
    out_.erase(LWS_PRE, head_ - LWS_PRE);
    head_ = LWS_PRE;
  }
  return true;
}

void WebConn::drop_output() {
  if (out_.capacity() > kCompactAt) std::string(LWS_PRE, '\0').swap(out_);
  else out_.resize(LWS_PRE);
  head_ = LWS_PRE;
}

bool WebConn::flush() {
  if (closing_ || backlog() == 0 || want_writeable_) return true;
  // What libwebsockets could not write yet goes first: the rest after it.
  if (lws_partial_buffered(wsi_) == 0 && !send_frame()) return false;
  if (backlog() > 0 || lws_partial_buffered(wsi_) != 0) want_writeable();
  return true;
}

bool WebConn::writeable() {
  want_writeable_ = false;
  if (backlog() > 0) {
    if (!send_frame()) return false;
    if (backlog() > 0) want_writeable();
  }
  if (held_ && backlog() <= kReadLowWater && channel_no_ >= 0 && !closing_) {
    ConnectionHost* host = server_->host();
    host->begin();
    host->output_drained(channel_no_);
    host->end();
  }
  if (backlog() > 0) return true;
  if (closing_ && !said_goodbye_ && !server_->stopping()) {
    // The host's own goodbye (not its stop): the page does not call again
    // by itself.
    said_goodbye_ = true;
    std::string bye(LWS_PRE, '\0');
    bye += kGoodbyeFrame;
    if (lws_write(wsi_, reinterpret_cast<unsigned char*>(bye.data()) + LWS_PRE, bye.size() - LWS_PRE,
                  LWS_WRITE_TEXT) < 0)
      return false;
    want_writeable();
    return true;
  }
  if (closing_) {
    lws_close_reason(wsi_, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
    return false;
  }
  return true;
}

void WebConn::hang_up(bool flush_first) {
  channel_no_ = -1;
  closing_ = true;
  if (!flush_first) drop_output();
  // The goodbye has its time, as on every way in; then the socket goes.
  lws_set_timeout(wsi_, PENDING_TIMEOUT_CLOSE_SEND, static_cast<int>(kGoodbyeFlushMs / 1000));
  want_writeable();
}

void WebConn::closed() {
  if (channel_no_ >= 0) {
    ConnectionHost* host = server_->host();
    host->begin();
    int channel = channel_no_;
    channel_no_ = -1;
    host->lost(channel);
    host->end();
  }
}

}  // namespace nvhost
