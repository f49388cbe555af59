// StreamConn and StreamListener: libuv reads, writes and closes of a
// caller over a plain byte stream.
#include "server/stream_conn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "server/listen_tcp.h"
#include "server/oplog.h"

namespace nvhost {

namespace {

// Carries terminal callers over TCP or Unix sockets on the host's libuv loop. StreamListener
// accepts a socket, has the host admit it and starts a StreamConn, whose bytes go to opening()
// until opened() or refuse() ends that stage, and to typed() afterwards. Output passes through
// write_raw() into the output queue. Closing is asynchronous: close() closes the stream and the
// timer, on_closed() counts them down, and the last one calls forget(), which destroys the
// connection. Loop callbacks bracket their work for the host with begin() and end().
constexpr size_t kReadSize = 4096;

}  // namespace

StreamConn::StreamConn(StreamListener* listener, std::string peer, std::string address)
    : term_(channel_sink(listener->host(), &channel_, [this](std::string_view bytes) { write_raw(bytes); }),
            false),
      listener_(listener),
      peer_(std::move(peer)),
      address_(std::move(address)) {}

StreamConn::~StreamConn() = default;

RemoteHost* StreamConn::host() { return listener_->host(); }

uv_stream_t* StreamConn::stream() {
  return listener_->tcp() ? reinterpret_cast<uv_stream_t*>(&handle_.tcp) : reinterpret_cast<uv_stream_t*>(&handle_.pipe);
}

void StreamConn::start(bool admitted) {
  // The timer is set up even for a connection that was not admitted, because close() stops and
  // closes it there too.
  uv_timer_init(host()->loop(), &opening_timer_);
  opening_timer_.data = this;
  // The stream and the timer: on_closed() must see both go before the object may be destroyed.
  open_handles_ = 2;
  out_.attach(stream());
  out_.on_drained(0, [this] {
    if (out_.failed() && !closing_) {
      host()->begin();
      int channel = channel_;
      close(false);
      if (channel >= 0) host()->lost(channel);
      host()->end();
    }
  });
  int64_t limit = host()->login_timeout_ms();
  if (limit > 0) uv_timer_start(&opening_timer_, on_opening_timeout, static_cast<uint64_t>(limit), 0);
  // A caller who was not admitted is not read and gets no started(); accept_one() goes on to
  // turn_away().
  if (!admitted) return;
  uv_read_start(stream(), on_alloc, on_read);
  host()->begin();
  started();
  host()->end();
}

void StreamConn::on_alloc(uv_handle_t*, size_t, uv_buf_t* buf) {
  // One buffer serves all connections, since on_read() is done with the bytes before the loop's
  // next read. Code that keeps them must copy them.
  static char buffer[kReadSize];
  *buf = uv_buf_init(buffer, sizeof buffer);
}

void StreamConn::on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* self = static_cast<StreamConn*>(stream->data);
  if (self->closing_) return;
  if (nread < 0) {
    RemoteHost* host = self->host();
    host->begin();
    int channel = self->channel_;
    self->channel_ = -1;
    self->close(false);
    if (channel >= 0) host->lost(channel);
    host->end();
    return;
  }
  if (nread > 0) self->received(std::string_view(buf->base, static_cast<size_t>(nread)));
}

void StreamConn::received(std::string_view bytes) {
  host()->begin();
  if (opening_) {
    // opening() may take part of a read: of 20 bytes with 12 used, the other 8 go on to typed().
    // The min keeps remove_prefix() within the view if a larger count is returned.
    size_t used = std::min(opening(bytes), bytes.size());
    bytes.remove_prefix(used);
  }
  if (!opening_ && !closing_ && !bytes.empty()) typed(bytes);
  host()->end();
}

void StreamConn::on_opening_timeout(uv_timer_t* timer) {
  auto* self = static_cast<StreamConn*>(timer->data);
  if (!self->opening_ || self->closing_) return;
  self->host()->begin();
  self->opening_timed_out();
  self->host()->end();
}

void StreamConn::opening_timed_out() {
  oplog(listener_->what() + ": " + peer_ + " did not finish its opening in time");
  close(false);
}

void StreamConn::wait_opening(int64_t ms) {
  // Starting a running timer replaces its deadline. A negative ms becomes 0 instead of a huge
  // unsigned wait.
  uv_timer_start(&opening_timer_, on_opening_timeout, static_cast<uint64_t>(std::max<int64_t>(ms, 0)), 0);
}

void StreamConn::opened(int channel) {
  opening_ = false;
  uv_timer_stop(&opening_timer_);
  if (!closing_) channel_ = channel;
}

void StreamConn::refuse(const std::string& line) {
  opening_ = false;
  if (!line.empty()) term_.send("\n" + line + "\n");
  close(true);
}

void StreamConn::write_raw(std::string_view bytes) {
  if (closing_ || bytes.empty()) return;
  // Only an overflowing queue counts as a stall, and stalled_ lets the hang-up be asked for once.
  if (out_.write(bytes) || !out_.overflowed() || stalled_) return;
  stalled_ = true;
  oplog("channel " + std::to_string(channel_) + ": the terminal reads nothing; hanging up");
  if (channel_ >= 0) host()->drop(channel_);
}

void StreamConn::hang_up(bool flush_first) {
  channel_ = -1;
  close(flush_first);
}

void StreamConn::close(bool flush_first) {
  // A second call must do nothing: libuv does not allow a handle to be closed twice, and
  // open_handles_ counts one close for each.
  if (closing_) return;
  closing_ = true;
  uv_timer_stop(&opening_timer_);
  uv_read_stop(stream());
  if (flush_first) {
    out_.flush_all();
    auto* req = new uv_shutdown_t;
    req->data = this;
    // The shutdown completes after the writes queued before it, so the handles are closed once the
    // last output has gone out or failed.
    if (uv_shutdown(req, stream(), [](uv_shutdown_t* r, int) {
          auto* self = static_cast<StreamConn*>(r->data);
          delete r;
          uv_close(reinterpret_cast<uv_handle_t*>(self->stream()), on_closed);
          uv_close(reinterpret_cast<uv_handle_t*>(&self->opening_timer_), on_closed);
        }) == 0)
      return;
    // uv_shutdown() did not take the request, so its callback will not run: it is freed here and
    // the handles close without waiting.
    delete req;
  }
  uv_close(reinterpret_cast<uv_handle_t*>(stream()), on_closed);
  uv_close(reinterpret_cast<uv_handle_t*>(&opening_timer_), on_closed);
}

void StreamConn::on_closed(uv_handle_t* handle) {
  auto* self = static_cast<StreamConn*>(handle->data);
  if (--self->open_handles_ > 0) return;
  self->listener_->forget(self);
}

StreamListener::StreamListener(RemoteHost* host, std::string what, Factory factory)
    : host_(host), what_(std::move(what)), factory_(std::move(factory)) {}

StreamListener::~StreamListener() { conns_.clear(); }

bool StreamListener::listen_tcp_on(const std::string& host, int port) {
  tcp_ = true;
  listener_.tcp.data = this;
  std::string error;
  int bound = listen_tcp(host_->loop(), &listener_.tcp, host, port, on_connection, &error);
  if (bound < 0) {
    oplog(what_ + ": " + error);
    return false;
  }
  listening_ = true;
  oplog(what_ + " listening on " + shown_address(host, bound));
  return true;
}

bool StreamListener::listen_unix_on(const std::string& path, int mode) {
  tcp_ = false;
  unix_path_ = path;
  uv_pipe_init(host_->loop(), &listener_.pipe, 0);
  listener_.pipe.data = this;
  // The host directory's lock says no other host runs here: a socket left
  // behind by one that was killed is stale.
  struct stat st;
  // Only a socket is removed. Another kind of file at path stays, and the bind then fails. lstat()
  // looks at a symbolic link itself, not at its target.
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  int rc = uv_pipe_bind(&listener_.pipe, path.c_str());
  // The mode is set before uv_listen(), so no caller can connect under the default one. -errno is
  // the form libuv's own errors have on Unix, so uv_strerror() can print it.
  if (rc == 0 && ::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) rc = -errno;
  if (rc == 0) rc = uv_listen(reinterpret_cast<uv_stream_t*>(&listener_.pipe), SOMAXCONN, on_connection);
  if (rc != 0) {
    oplog(what_ + ": cannot listen on " + path + ": " + uv_strerror(rc));
    uv_close(reinterpret_cast<uv_handle_t*>(&listener_.pipe), nullptr);
    return false;
  }
  listening_ = true;
  oplog(what_ + " listening on " + path);
  return true;
}

void StreamListener::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (listening_) {
    uv_close(reinterpret_cast<uv_handle_t*>(&listener_), nullptr);
    if (!tcp_) ::unlink(unix_path_.c_str());
  }
  std::vector<StreamConn*> open;
  for (auto& c : conns_)
    if (c->opening_) open.push_back(c.get());
  for (StreamConn* c : open) c->close_now();
}

void StreamListener::forget(StreamConn* conn) {
  if (conn->counted_) host_->release(conn->address());
  conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [conn](const auto& p) { return p.get() == conn; }),
               conns_.end());
}

void StreamListener::on_connection(uv_stream_t* listener, int status) {
  auto* self = static_cast<StreamListener*>(listener->data);
  if (status < 0) {
    oplog(self->what_ + ": accept failed: " + uv_strerror(status));
    return;
  }
  self->accept_one();
}

void StreamListener::accept_one() {
  std::unique_ptr<StreamConn> conn = factory_(this, "", "");
  StreamConn* c = conn.get();
  if (tcp_) uv_tcp_init(host_->loop(), &c->handle_.tcp);
  else uv_pipe_init(host_->loop(), &c->handle_.pipe, 0);
  c->stream()->data = c;
  if (uv_accept(reinterpret_cast<uv_stream_t*>(&listener_), c->stream()) != 0) {
    // The handle is closed before the connection goes.
    uv_close(reinterpret_cast<uv_handle_t*>(c->stream()),
             [](uv_handle_t* h) { delete static_cast<StreamConn*>(h->data); });
    // The close callback owns the object now. close() cannot be used here, as the timer has not
    // been set up.
    conn.release();
    return;
  }
  if (tcp_) {
    uv_tcp_nodelay(&c->handle_.tcp, 1);
    c->peer_ = peer_name(&c->handle_.tcp);
    c->address_ = peer_address(c->peer_);
  } else {
    c->peer_ = "the door socket";
    c->address_ = "local";
  }
  // Stored before the admission, because a refused connection also ends in forget(), which looks
  // for it here.
  conns_.push_back(std::move(conn));
  std::string refusal;
  host_->begin();
  // Unix socket callers skip admit(), and counted_ = tcp_ below keeps forget() from releasing what
  // was not admitted.
  bool admitted = !stopped_ && (!tcp_ || host_->admit(c->address_, &refusal));
  host_->end();
  if (!admitted) {
    c->counted_ = false;  // nothing to release when it goes
    c->start(false);
    c->turn_away(refusal.empty() ? "The system is shutting down." : refusal);
    return;
  }
  c->counted_ = tcp_;
  c->start(true);
}

}  // namespace nvhost
