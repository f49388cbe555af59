// TelnetWay: telnet connections on libuv, as Connections of the host.
#include "server/telnet_way.h"

#include <unistd.h>

#include <algorithm>

#include "server/oplog.h"
#include "server/output_queue.h"
#include "server/telnet_conn.h"
#include "server/terminal_size.h"

namespace nvhost {

namespace {

constexpr int kSocketSendBuffer = 128 << 10;  // the kernel doubles it
constexpr size_t kReadSize = 4096;            // taken from a socket at a time
char g_read_buf[kReadSize];

}  // namespace

class TelnetSocket final : public Connection, public TelnetConn::Owner {
 public:
  TelnetSocket(TelnetWay* way, std::string peer);
  // Takes the socket; false when libuv cannot (the descriptor is closed).
  bool open(int fd);
  // Admits the connection and gives it a channel, or tells it why not.
  void begin_session(bool stopping);
  // The next turn of the loop: reads again if it may.
  void next_turn();
  void close_now();

  // Connection
  Session* session() override { return &telnet_; }
  std::string peer() const override { return peer_; }
  std::string address() const override { return address_; }
  const char* kind() const override { return "telnet"; }
  size_t backlog() const override { return out_.overflowed() ? kMaxQueuedOutput + 1 : out_.backlog(); }
  void hold_input(bool on) override;
  void hang_up(bool flush_first) override;

  // TelnetConn::Owner
  void write_raw(std::string_view bytes) override;
  void typed_line(std::string_view line) override;
  void typed_key(unsigned char key) override;
  void resized(int width, int height) override;
  void telnet_error(std::string_view message, bool fatal) override;

 private:
  static void on_alloc(uv_handle_t*, size_t, uv_buf_t* buf);
  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void on_shutdown(uv_shutdown_t* req, int status);
  static void on_flush_limit(uv_timer_t* timer);
  static void on_closed(uv_handle_t* handle);
  void drained();
  void lost();
  void read();
  void close_handles();

  TelnetWay* way_;
  ConnectionHost* host_;
  uv_tcp_t tcp_{};
  uv_timer_t flush_limit_{};
  TelnetConn telnet_;
  OutputQueue out_{kMaxQueuedOutput};
  std::string peer_, address_;
  int channel_ = -1;
  int open_handles_ = 0;
  size_t read_this_turn_ = 0;
  uint64_t turn_ = 0;  // the turn of the loop read_this_turn_ counts
  bool admitted_ = false;
  bool reading_ = false;
  bool held_ = false;
  bool closing_ = false;
};

TelnetSocket::TelnetSocket(TelnetWay* way, std::string peer)
    : way_(way), host_(way->host()), telnet_(this), peer_(std::move(peer)), address_(peer_address(peer_)) {}

bool TelnetSocket::open(int fd) {
  uv_loop_t* loop = host_->loop();
  uv_tcp_init(loop, &tcp_);
  uv_timer_init(loop, &flush_limit_);
  tcp_.data = flush_limit_.data = this;
  open_handles_ = 2;
  if (uv_tcp_open(&tcp_, fd) != 0) {
    ::close(fd);
    closing_ = true;
    close_handles();
    return false;
  }
  // The kernel's share of a terminal that stops reading stays small as
  // well; the output queue holds the rest, within its cap.
  int send_buffer = kSocketSendBuffer;
  uv_send_buffer_size(reinterpret_cast<uv_handle_t*>(&tcp_), &send_buffer);
  out_.attach(reinterpret_cast<uv_stream_t*>(&tcp_));
  out_.on_drained(kReadLowWater, [this] { drained(); });
  return true;
}

void TelnetSocket::begin_session(bool stopping) {
  std::string refusal = "The system is shutting down.";
  telnet_.start();
  if (stopping || !host_->admit(address_, &refusal)) {
    telnet_.send("\n" + refusal + "\n");
    hang_up(true);
    return;
  }
  admitted_ = true;
  channel_ = host_->attach(this, kDefaultTerminalSize.width, kDefaultTerminalSize.height, nullptr);
  if (channel_ >= 0) read();
}

void TelnetSocket::read() {
  if (reading_ || held_ || closing_) return;
  reading_ = true;
  uv_read_start(reinterpret_cast<uv_stream_t*>(&tcp_), on_alloc, on_read);
}

void TelnetSocket::next_turn() {
  read_this_turn_ = 0;
  read();
}

void TelnetSocket::on_alloc(uv_handle_t*, size_t, uv_buf_t* buf) {
  *buf = uv_buf_init(g_read_buf, sizeof(g_read_buf));
}

void TelnetSocket::on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* c = static_cast<TelnetSocket*>(stream->data);
  if (c->closing_) return;
  if (nread < 0) {
    c->host_->begin();
    c->lost();
    c->host_->end();
    return;
  }
  if (nread == 0) return;
  if (c->turn_ != c->way_->turn()) {
    c->turn_ = c->way_->turn();
    c->read_this_turn_ = 0;
  }
  // The echoes and answers of everything in this read go out as one write.
  c->out_.gather(true);
  c->host_->begin();
  c->telnet_.receive(std::string_view(buf->base, static_cast<size_t>(nread)));
  c->host_->end();
  c->out_.gather(false);
  c->read_this_turn_ += static_cast<size_t>(nread);
  if (c->read_this_turn_ >= kReadBudget && c->reading_ && !c->closing_) {
    // Its share of this turn is taken: the others come first.
    c->reading_ = false;
    uv_read_stop(stream);
    c->way_->read_later(c);
  }
}

void TelnetSocket::hold_input(bool on) {
  held_ = on;
  if (on) {
    if (reading_) uv_read_stop(reinterpret_cast<uv_stream_t*>(&tcp_));
    reading_ = false;
    telnet_.set_held(true);
    return;
  }
  // What it typed while held is taken now; that may hold it again.
  telnet_.set_held(false);
  read();
}

void TelnetSocket::drained() {
  if (closing_) return;
  if (out_.failed()) {  // the peer is gone
    host_->begin();
    lost();
    host_->end();
    return;
  }
  if (channel_ >= 0) host_->output_drained(channel_);
}

void TelnetSocket::lost() {
  int channel = channel_;
  channel_ = -1;
  if (channel >= 0) host_->lost(channel);  // the host's hang_up follows
  if (!closing_) hang_up(false);
}

void TelnetSocket::hang_up(bool flush_first) {
  channel_ = -1;
  if (closing_) return;
  closing_ = true;
  auto* stream = reinterpret_cast<uv_stream_t*>(&tcp_);
  if (reading_) uv_read_stop(stream);
  reading_ = false;
  if (flush_first) {
    out_.flush_all();
    auto* req = new uv_shutdown_t;
    req->data = this;
    if (uv_shutdown(req, stream, on_shutdown) == 0) {
      uv_timer_start(&flush_limit_, on_flush_limit, kGoodbyeFlushMs, 0);
      return;
    }
    delete req;
  }
  close_handles();
}

// A hang-up under way keeps its goodbye's time limit.
void TelnetSocket::close_now() {
  if (!closing_) lost();
}

void TelnetSocket::on_shutdown(uv_shutdown_t* req, int) {
  auto* c = static_cast<TelnetSocket*>(req->data);
  delete req;
  c->close_handles();
}

// The goodbye did not go out in time: what is left goes.
void TelnetSocket::on_flush_limit(uv_timer_t* timer) {
  static_cast<TelnetSocket*>(timer->data)->close_handles();
}

void TelnetSocket::close_handles() {
  for (uv_handle_t* h :
       {reinterpret_cast<uv_handle_t*>(&tcp_), reinterpret_cast<uv_handle_t*>(&flush_limit_)}) {
    if (!uv_is_closing(h)) uv_close(h, on_closed);
  }
}

void TelnetSocket::on_closed(uv_handle_t* handle) {
  auto* c = static_cast<TelnetSocket*>(handle->data);
  if (--c->open_handles_ > 0) return;
  if (c->admitted_) c->host_->release(c->address_);
  c->way_->forget(c);
}

void TelnetSocket::write_raw(std::string_view bytes) {
  if (closing_ || bytes.empty()) return;
  out_.write(bytes);
}

void TelnetSocket::typed_line(std::string_view line) {
  if (channel_ >= 0 && !closing_) host_->typed_line(channel_, line);
}

void TelnetSocket::typed_key(unsigned char key) {
  if (channel_ >= 0 && !closing_) host_->typed_key(channel_, key);
}

void TelnetSocket::resized(int width, int height) {
  if (channel_ >= 0) host_->resized(channel_, width, height);
}

void TelnetSocket::telnet_error(std::string_view message, bool fatal) {
  oplog("channel " + std::to_string(channel_) + ": telnet: " + std::string(message));
  // After a fatal one the connection ends once what was sent has gone.
  if (!fatal || closing_) return;
  int channel = channel_;
  channel_ = -1;
  if (channel >= 0) host_->lost(channel);
  hang_up(true);
}

TelnetWay::TelnetWay(ConnectionHost* host)
    : host_(host),
      listener_(host->loop(), "telnet", [this](int fd, const std::string& peer) { accepted(fd, peer); }) {}

TelnetWay::~TelnetWay() = default;

int TelnetWay::start(const std::string& host, int port, std::string* error) {
  int bound = listener_.listen(host, port, error);
  if (bound < 0) return -1;
  uv_check_init(host_->loop(), &turn_);
  turn_.data = this;
  uv_check_start(&turn_, on_turn);
  started_ = true;
  return bound;
}

void TelnetWay::stop() {
  if (stopped_) return;
  stopped_ = true;
  listener_.close();
  if (started_) uv_close(reinterpret_cast<uv_handle_t*>(&turn_), nullptr);
  std::vector<TelnetSocket*> open;
  for (auto& c : conns_) open.push_back(c.get());
  for (TelnetSocket* c : open) c->close_now();
}

void TelnetWay::accepted(int fd, const std::string& peer) {
  auto conn = std::make_unique<TelnetSocket>(this, peer);
  TelnetSocket* c = conn.get();
  conns_.push_back(std::move(conn));
  if (!c->open(fd)) return;
  host_->begin();
  c->begin_session(stopped_);
  host_->end();
}

void TelnetWay::read_later(TelnetSocket* conn) { over_budget_.push_back(conn); }

void TelnetWay::on_turn(uv_check_t* check) {
  auto* self = static_cast<TelnetWay*>(check->data);
  self->turn_no_++;
  std::vector<TelnetSocket*> again;
  again.swap(self->over_budget_);
  for (TelnetSocket* c : again) c->next_turn();
}

void TelnetWay::forget(TelnetSocket* conn) {
  over_budget_.erase(std::remove(over_budget_.begin(), over_budget_.end(), conn), over_budget_.end());
  conns_.erase(
      std::remove_if(conns_.begin(), conns_.end(), [conn](const auto& p) { return p.get() == conn; }),
      conns_.end());
}

}  // namespace nvhost
