// StreamWay and StreamConn: libuv reads, writes and closes of a caller
// over a plain byte stream, as a Connection of the host.
#include "server/stream_way.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/oplog.h"

namespace nvhost {

namespace {

// Carries terminal callers over TCP or a Unix socket as connections of the host, sharing the loop
// among them. StreamWay accepts a socket, stores the StreamConn and starts it; what it reads goes
// to opening() and then to typed(), and a connection that has used up its read budget stops
// reading until on_turn() calls it again. Over a pipe, a connection can take over a socket passed
// to it and talk on that one instead. A connection ends in close_handles(), whose last on_closed()
// releases an admitted address and calls forget(), which destroys the object.
constexpr size_t kReadSize = 4096;
char g_read_buf[kReadSize];
// A door's connections all come from "local": the cap per address is not
// theirs (the socket's mode says who may run a door).
constexpr int kLocalAllowance = 1 << 20;

}  // namespace

StreamConn::StreamConn(StreamWay* way)
    : term_(channel_sink(way->host(), &channel_, [this](std::string_view bytes) { write_raw(bytes); }),
            false),
      way_(way) {}

StreamConn::~StreamConn() = default;

ConnectionHost* StreamConn::host() { return way_->host(); }

uv_stream_t* StreamConn::own_stream() {
  return way_->tcp() ? reinterpret_cast<uv_stream_t*>(&handle_.tcp)
                     : reinterpret_cast<uv_stream_t*>(&handle_.pipe);
}

uv_stream_t* StreamConn::stream() {
  if (!passed_) return own_stream();
  return passed_tcp_ ? reinterpret_cast<uv_stream_t*>(&passed_handle_.tcp)
                     : reinterpret_cast<uv_stream_t*>(&passed_handle_.pipe);
}

bool StreamConn::socket_pending() {
  if (way_->tcp() || uv_pipe_pending_count(&handle_.pipe) < 1) return false;
  uv_handle_type type = uv_pipe_pending_type(&handle_.pipe);
  return type == UV_TCP || type == UV_NAMED_PIPE;
}

bool StreamConn::take_passed_socket() {
  if (passed_ || closing_) return false;
  if (!socket_pending()) {
    hang_up(false);
    return false;
  }
  // What was written so far (the opening's answer) is for the own stream.
  bool gathering = out_.gathering();
  // Gathering ends while out_ is still attached to the own stream. The setting is put back at the
  // end, since on_read() may be in the middle of gathering.
  out_.gather(false);
  // Bytes still waiting could not follow the switch to the other stream below, so a backlog ends
  // the connection.
  if (out_.backlog() != 0) {
    hang_up(false);
    return false;
  }
  uv_handle_type type = uv_pipe_pending_type(&handle_.pipe);
  uv_loop_t* loop = host()->loop();
  if (type == UV_TCP) uv_tcp_init(loop, &passed_handle_.tcp);
  else uv_pipe_init(loop, &passed_handle_.pipe, 0);
  passed_tcp_ = type == UV_TCP;
  // Set before uv_accept(), so that stream() names the new handle as its target and a failure
  // closes it together with the others.
  passed_ = true;
  // data is the first field of the libuv handle types, so setting it through tcp serves the pipe
  // as well.
  passed_handle_.tcp.data = this;
  open_handles_++;
  if (uv_accept(own_stream(), stream()) != 0) {
    hang_up(false);
    return false;
  }
  if (passed_tcp_) uv_tcp_nodelay(&passed_handle_.tcp, 1);
  // The own stream goes on being read, for its end; the terminal's reads
  // start with read().
  if (reading_) uv_read_stop(own_stream());
  // From here on reading_ speaks of the passed socket. It is cleared so that read() can start that
  // one, unless input is held.
  reading_ = false;
  uv_read_start(own_stream(), on_alloc, on_read);
  out_.attach(stream());
  out_.gather(gathering);
  read();
  return true;
}

bool StreamConn::open_tcp(int fd) {
  uv_loop_t* loop = host()->loop();
  uv_tcp_init(loop, &handle_.tcp);
  uv_timer_init(loop, &timer_);
  handle_.tcp.data = timer_.data = this;
  open_handles_ = 2;
  if (uv_tcp_open(&handle_.tcp, fd) != 0) {
    ::close(fd);
    // Both handles are already initialised, so this failure too goes through close_handles() and
    // on_closed() before the object is destroyed.
    closing_ = true;
    close_handles();
    return false;
  }
  uv_tcp_nodelay(&handle_.tcp, 1);
  out_.attach(stream());
  out_.on_drained(kReadLowWater, [this] { drained(); });
  return true;
}

bool StreamConn::accept_pipe(uv_stream_t* server) {
  uv_loop_t* loop = host()->loop();
  uv_pipe_init(loop, &handle_.pipe, 1);  // a door may pass its caller's socket
  uv_timer_init(loop, &timer_);
  handle_.pipe.data = timer_.data = this;
  open_handles_ = 2;
  if (uv_accept(server, stream()) != 0) {
    closing_ = true;
    close_handles();
    return false;
  }
  peer_ = "the door socket";
  address_ = "local";
  out_.attach(stream());
  out_.on_drained(kReadLowWater, [this] { drained(); });
  return true;
}

void StreamConn::begin_session(bool stopping) {
  std::string refusal = "The system is shutting down.";
  if (stopping || !host()->admit(address_, &refusal, way_->tcp() ? 0 : kLocalAllowance)) {
    turn_away(refusal);
    return;
  }
  // on_closed() releases the address only with this set, so a refused connection gives nothing
  // back.
  admitted_ = true;
  int64_t limit = host()->login_timeout_ms();
  if (limit > 0) wait_opening(limit);
  read();
}

void StreamConn::read() {
  if (reading_ || held_ || closing_) return;
  reading_ = true;
  uv_read_start(stream(), on_alloc, on_read);
}

void StreamConn::on_alloc(uv_handle_t*, size_t, uv_buf_t* buf) {
  *buf = uv_buf_init(g_read_buf, sizeof g_read_buf);
}

void StreamConn::on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* self = static_cast<StreamConn*>(stream->data);
  if (self->closing_) return;
  ConnectionHost* host = self->host();
  if (self->passed_ && stream == self->own_stream() && nread >= 0) return;  // watched for its end only
  if (nread < 0) {
    host->begin();
    self->lost();
    host->end();
    return;
  }
  if (nread == 0) return;
  // The count is per loop turn: bytes read in an earlier turn no longer weigh on it. Four full
  // reads in one turn make 4 x 4096 = 16384 bytes.
  if (self->turn_ != self->way_->turn()) {
    self->turn_ = self->way_->turn();
    self->read_this_turn_ = 0;
  }
  // The echoes and answers of everything in this read go out as one write.
  self->out_.gather(true);
  host->begin();
  // self outlives this call even if the connection hangs up in it, because libuv runs close
  // callbacks later, from the loop.
  self->received(std::string_view(buf->base, static_cast<size_t>(nread)));
  host->end();
  self->out_.gather(false);
  self->read_this_turn_ += static_cast<size_t>(nread);
  if (self->read_this_turn_ >= kReadBudget && self->reading_ && !self->closing_) {
    // Its share of this turn is taken: the others come first.
    self->reading_ = false;
    uv_read_stop(stream);
    self->way_->read_later(self);
  }
}

void StreamConn::next_turn() {
  read_this_turn_ = 0;
  read();
}

void StreamConn::received(std::string_view bytes) {
  if (opening_) {
    // One read may hold the end of the opening and the first typing: with 5 of 30 bytes used, 25
    // go to typed(). The min guards remove_prefix() against a count larger than the read.
    size_t used = std::min(opening(bytes), bytes.size());
    bytes.remove_prefix(used);
  }
  if (!opening_ && !closing_ && !bytes.empty()) typed(bytes);
}

void StreamConn::hold_input(bool on) {
  // held_ is what keeps read() from starting again while input is held, also when next_turn()
  // calls it.
  held_ = on;
  if (on) {
    if (reading_) uv_read_stop(stream());
    reading_ = false;
    term_.set_held(true);
    return;
  }
  term_.set_held(false);
  read();
}

void StreamConn::drained() {
  if (closing_) {
    // Only the goodbye on a passed socket ends here; on the own stream the shutdown callback or
    // the time limit closes the handles.
    if (goodbye_ && (out_.failed() || out_.backlog() == 0)) close_handles();
    return;
  }
  if (out_.failed()) {  // the peer is gone
    host()->begin();
    lost();
    host()->end();
    return;
  }
  if (channel_ >= 0) host()->output_drained(channel_);
}

void StreamConn::lost() {
  int channel = channel_;
  channel_ = -1;
  if (channel >= 0) host()->lost(channel);  // the host's hang_up follows
  // Reached with closing_ unset when there was no channel, or when the host did not hang up from
  // within its lost().
  if (!closing_) hang_up(false);
}

void StreamConn::on_opening_timeout(uv_timer_t* timer) {
  auto* self = static_cast<StreamConn*>(timer->data);
  if (!self->opening_ || self->closing_) return;
  self->host()->begin();
  self->opening_timed_out();
  self->host()->end();
}

void StreamConn::opening_timed_out() {
  oplog(way_->what() + ": " + peer_ + " did not finish its opening in time");
  opening_ = false;
  hang_up(false);
}

void StreamConn::wait_opening(int64_t ms) {
  uv_timer_start(&timer_, on_opening_timeout, static_cast<uint64_t>(std::max<int64_t>(ms, 0)), 0);
}

void StreamConn::opened(int channel) {
  opening_ = false;
  uv_timer_stop(&timer_);
  if (!closing_) channel_ = channel;
}

void StreamConn::refuse(const std::string& line) {
  opening_ = false;
  if (!line.empty()) term_.send("\n" + line + "\n");
  hang_up(true);
}

void StreamConn::write_raw(std::string_view bytes) {
  if (closing_ || bytes.empty()) return;
  out_.write(bytes);
}

void StreamConn::hang_up(bool flush_first) {
  // Done even when already closing, so that no later loss is reported for the channel.
  channel_ = -1;
  if (closing_) return;
  closing_ = true;
  uv_timer_stop(&timer_);
  if (reading_) uv_read_stop(stream());
  reading_ = false;
  if (passed_) {
    after_goodbye();
    return;
  }
  if (flush_first) {
    out_.flush_all();
    auto* req = new uv_shutdown_t;
    req->data = this;
    // Completes after the queued writes. If the time limit closes the stream first, libuv still
    // runs this callback, as cancelled, before the stream's on_closed(), so self is valid and
    // close_handles() skips what is already closing.
    if (uv_shutdown(req, stream(), [](uv_shutdown_t* r, int) {
          auto* self = static_cast<StreamConn*>(r->data);
          delete r;
          self->close_handles();
        }) == 0) {
      // A peer that stops reading cannot hold the connection open past this limit.
      uv_timer_start(&timer_, on_flush_limit, kGoodbyeFlushMs, 0);
      return;
    }
    delete req;
  }
  close_handles();
}

// The passed socket is not shut down: what waits for it goes out, then
// this process's copy is closed (drained() or the time limit).
void StreamConn::after_goodbye() {
  out_.gather(false);
  if (out_.failed() || out_.backlog() == 0) {
    close_handles();
    return;
  }
  goodbye_ = true;
  uv_timer_start(&timer_, on_flush_limit, kGoodbyeFlushMs, 0);
}

// A hang-up under way keeps its goodbye's time limit.
void StreamConn::close_now() {
  if (!closing_) lost();
}

void StreamConn::on_flush_limit(uv_timer_t* timer) { static_cast<StreamConn*>(timer->data)->close_handles(); }

void StreamConn::close_handles() {
  std::vector<uv_handle_t*> handles = {reinterpret_cast<uv_handle_t*>(own_stream()),
                                       reinterpret_cast<uv_handle_t*>(&timer_)};
  // The caller's copy first, then the own stream: its end tells the other
  // side that the caller is back.
  if (passed_) handles.insert(handles.begin(), reinterpret_cast<uv_handle_t*>(stream()));
  for (uv_handle_t* h : handles) {
    // The shutdown callback and the time limit can both lead here, so handles already closing are
    // skipped; a second uv_close() is not allowed.
    if (!uv_is_closing(h)) uv_close(h, on_closed);
  }
}

void StreamConn::on_closed(uv_handle_t* handle) {
  auto* self = static_cast<StreamConn*>(handle->data);
  // Two handles count down, or three with a passed socket. After forget() self is gone.
  if (--self->open_handles_ > 0) return;
  if (self->admitted_) self->host()->release(self->address_);
  self->way_->forget(self);
}

StreamWay::StreamWay(ConnectionHost* host, std::string what, Factory factory)
    : host_(host),
      what_(std::move(what)),
      factory_(std::move(factory)),
      listener_(host->loop(), what_, [this](int fd, const std::string& peer) { accepted_tcp(fd, peer); }) {}

StreamWay::~StreamWay() = default;

int StreamWay::listen_tcp(const std::string& host, int port, std::string* error) {
  tcp_ = true;
  int bound = listener_.listen(host, port, error);
  if (bound < 0) return -1;
  bound_ = listener_.bound();
  start_turns();
  return bound;
}

void StreamWay::start_turns() {
  uv_check_init(host_->loop(), &turn_);
  turn_.data = this;
  uv_check_start(&turn_, on_turn);
  turns_ = true;
}

void StreamWay::on_turn(uv_check_t* check) {
  auto* self = static_cast<StreamWay*>(check->data);
  self->turn_no_++;
  std::vector<StreamConn*> again;
  // Swapped out first, so the list walked here stays fixed and over_budget_ starts the coming turn
  // empty.
  again.swap(self->over_budget_);
  for (StreamConn* c : again) c->next_turn();
}

bool StreamWay::listen_unix(const std::string& path, int mode, std::string* error) {
  tcp_ = false;
  uv_pipe_init(host_->loop(), &pipe_, 0);
  pipe_.data = this;
  pipe_open_ = true;
  struct stat st;
  // A bind to an existing name fails, so a socket left at path is removed; other kinds of file are
  // left alone.
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  int rc = uv_pipe_bind(&pipe_, path.c_str());
  if (rc == 0 && ::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) rc = -errno;
  if (rc == 0) rc = uv_listen(reinterpret_cast<uv_stream_t*>(&pipe_), kListenBacklog, on_pipe_connection);
  if (rc != 0) {
    *error = what_ + ": cannot listen on " + path + ": " + uv_strerror(rc);
    return false;
  }
  bound_ = path;
  start_turns();
  return true;
}

void StreamWay::stop() {
  if (stopped_) return;
  stopped_ = true;
  listener_.close();
  if (turns_) uv_close(reinterpret_cast<uv_handle_t*>(&turn_), nullptr);
  if (pipe_open_) {
    uv_close(reinterpret_cast<uv_handle_t*>(&pipe_), nullptr);
    // bound_ is set only by a successful listen, so after a failed one the file at path is not
    // removed.
    if (!bound_.empty()) ::unlink(bound_.c_str());
  }
  std::vector<StreamConn*> open;
  for (auto& c : conns_) open.push_back(c.get());
  for (StreamConn* c : open) c->close_now();
}

void StreamWay::forget(StreamConn* conn) {
  // over_budget_ holds plain pointers, so conn leaves it before the erase below destroys the
  // object.
  over_budget_.erase(std::remove(over_budget_.begin(), over_budget_.end(), conn), over_budget_.end());
  conns_.erase(
      std::remove_if(conns_.begin(), conns_.end(), [conn](const auto& p) { return p.get() == conn; }),
      conns_.end());
}

void StreamWay::accepted_tcp(int fd, const std::string& peer) {
  std::unique_ptr<StreamConn> conn = factory_(this);
  StreamConn* c = conn.get();
  c->peer_ = peer;
  c->address_ = peer_address(peer);
  // Stored before open_tcp(), whose failure path ends in forget() and looks for it here.
  conns_.push_back(std::move(conn));
  if (c->open_tcp(fd)) start(c);
}

void StreamWay::on_pipe_connection(uv_stream_t* server, int status) {
  auto* self = static_cast<StreamWay*>(server->data);
  if (status < 0) {
    oplog(self->what_ + ": accept failed: " + uv_strerror(status));
    return;
  }
  std::unique_ptr<StreamConn> conn = self->factory_(self);
  StreamConn* c = conn.get();
  self->conns_.push_back(std::move(conn));
  // After a failed accept c is already closing and is destroyed later, through forget().
  if (c->accept_pipe(server)) self->start(c);
}

void StreamWay::start(StreamConn* c) {
  host_->begin();
  // stopped_ is handed over so that a socket accepted late is told of the shutdown instead of
  // being admitted.
  c->begin_session(stopped_);
  host_->end();
}

}  // namespace nvhost
