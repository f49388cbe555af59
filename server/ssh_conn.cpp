// SshConn: a libssh server session on a uv_poll, from the key exchange to
// the caller's channel.
#include "server/ssh_conn.h"

#include <algorithm>

#include "server/oplog.h"
#include "server/ssh_keys.h"
#include "server/ssh_server.h"

// libssh 0.10 marks the message accessors deprecated in favour of its
// callbacks; but a callback must answer a login at once, and a password is
// checked on the thread pool, so the request is kept as a message and
// answered when the check is done.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace nvhost {

namespace {

constexpr int kAuthMethods =
    SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE | SSH_AUTH_METHOD_PUBLICKEY;
// The most a caller's channel may hold unread: libssh stops growing the
// window at about 1.25 MB, and a client that sends past its window is
// closed.
constexpr size_t kMaxUnread = 2 << 20;

void free_message(ssh_message m, bool reply_default) {
  if (reply_default) ssh_message_reply_default(m);
  ssh_message_free(m);
}

}  // namespace

SshConn::SshConn(SshServer* server, ssh_session session, int fd, std::string address, std::string peer)
    : server_(server),
      session_(session),
      address_(std::move(address)),
      peer_(std::move(peer)),
      term_(channel_sink(server->host(), &channel_no_, [this](std::string_view bytes) { write(bytes); }),
            false) {
  uv_loop_t* loop = server_->host()->loop();
  uv_poll_init(loop, &poll_, fd);
  uv_timer_init(loop, &timer_);
  uv_idle_init(loop, &again_);
  poll_.data = this;
  timer_.data = this;
  again_.data = this;
  open_handles_ = 3;
}

SshConn::~SshConn() {
  if (check_ticket_ != 0) server_->host()->cancel_check(check_ticket_);
  if (waiting_ != nullptr) ssh_message_free(waiting_);
  ssh_free(session_);  // frees the channel as well
}

void SshConn::start() {
  ssh_set_blocking(session_, 0);
  ssh_set_auth_methods(session_, kAuthMethods);
  // The login timeout of telnet, for the key exchange and the login.
  int64_t limit = server_->host()->login_timeout_ms();
  if (limit > 0) login_deadline_ = uv_now(server_->host()->loop()) + static_cast<uint64_t>(limit);
  arm_login_timer();
  watch();
  pump();
}

void SshConn::on_poll(uv_poll_t* handle, int status, int) {
  auto* self = static_cast<SshConn*>(handle->data);
  if (self->state_ == State::kGone) return;
  ConnectionHost* host = self->server_->host();
  host->begin();
  if (status < 0) self->lost();
  else self->pump();
  host->end();
}

void SshConn::on_again(uv_idle_t* handle) {
  auto* self = static_cast<SshConn*>(handle->data);
  uv_idle_stop(handle);
  if (self->state_ == State::kGone) return;
  self->spent_ = false;  // a new turn (the idle runs once a turn)
  ConnectionHost* host = self->server_->host();
  host->begin();
  self->pump();
  host->end();
}

void SshConn::pump_later() {
  if (state_ != State::kGone) uv_idle_start(&again_, on_again);
}

void SshConn::pump() {
  if (state_ == State::kGone || pumping_) return;
  pumping_ = true;
  struct Done {
    bool* flag;
    ~Done() { *flag = false; }
  } done{&pumping_};
  if (state_ == State::kKex) {
    int rc = ssh_handle_key_exchange(session_);
    if (rc == SSH_AGAIN) {
      watch();
      return;
    }
    if (rc != SSH_OK) {
      oplog("SSH: key exchange with " + peer_ + " failed: " + ssh_get_error(session_));
      shut();
      return;
    }
    state_ = State::kAuth;
  }
  while (state_ != State::kGone) {
    ssh_message m = ssh_message_get(session_);
    if (m == nullptr) break;
    handle_message(m);
  }
  if (state_ == State::kGone) return;
  after_requests();
  if (flooded_) {
    oplog("SSH: " + peer_ + " sent more than its window; closing");
    lost();
    return;
  }
  if ((ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 || peer_closed_) {
    lost();
    return;
  }
  if (state_ == State::kClosing) {
    progress_close();
    return;
  }
  flush();
  watch();
  if (held_ && backlog() <= kReadLowWater && channel_no_ >= 0) server_->host()->output_drained(channel_no_);
  // Keys that the flush's read of the socket brought in.
  if (!typed_.empty() && !held_) pump_later();
}

// The board's name, which clients show before they ask for the password.
void SshConn::send_banner() {
  std::string text = server_->host()->board_name() + "\r\n";
  ssh_string banner = ssh_string_from_char(text.c_str());
  if (banner == nullptr) return;
  ssh_send_issue_banner(session_, banner);
  ssh_string_free(banner);
}

void SshConn::handle_message(ssh_message m) {
  switch (ssh_message_type(m)) {
    case SSH_REQUEST_AUTH: handle_auth(m); return;
    case SSH_REQUEST_CHANNEL_OPEN:
      if (state_ == State::kLoggedIn && channel_ == nullptr &&
          ssh_message_subtype(m) == SSH_CHANNEL_SESSION) {
        channel_ = ssh_message_channel_request_open_reply_accept(m);
        ssh_message_free(m);
        if (channel_ != nullptr) {
          channel_cb_ = {};
          channel_cb_.userdata = this;
          channel_cb_.channel_data_function = on_data;
          channel_cb_.channel_close_function = on_close;
          ssh_callbacks_init(&channel_cb_);
          ssh_set_channel_callbacks(channel_, &channel_cb_);
        }
        return;
      }
      break;
    case SSH_REQUEST_CHANNEL:
      if (channel_ != nullptr && ssh_message_channel_request_channel(m) == channel_) {
        handle_channel_request(m);
        return;
      }
      break;
    default: break;
  }
  free_message(m, true);
}

void SshConn::handle_auth(ssh_message m) {
  if (state_ != State::kAuth || checking_ || waiting_ != nullptr) {
    free_message(m, true);
    return;
  }
  // The banner goes with the answer to the first login request: clients
  // take it only once the login service has begun.
  if (!banner_sent_) {
    banner_sent_ = true;
    send_banner();
  }
  const char* user = ssh_message_auth_user(m);
  std::string name = user != nullptr ? user : "";
  switch (ssh_message_subtype(m)) {
    case SSH_AUTH_METHOD_PASSWORD: {
      const char* password = ssh_message_auth_password(m);
      check_password(m, name, password != nullptr ? password : "");
      return;
    }
    case SSH_AUTH_METHOD_INTERACTIVE:
      if (!ssh_message_auth_kbdint_is_response(m)) {
        user_ = name;
        const char* prompts[] = {"Password: "};
        char echo[] = {0};
        ssh_message_auth_interactive_request(m, "", "", 1, prompts, echo);
        ssh_message_free(m);
        return;
      }
      if (ssh_userauth_kbdint_getnanswers(session_) == 1) {
        const char* answer = ssh_userauth_kbdint_getanswer(session_, 0);
        check_password(m, user_, answer != nullptr ? answer : "");
        return;
      }
      break;
    case SSH_AUTH_METHOD_PUBLICKEY: {
      Account acc;
      AccountStore store(server_->settings().dir);
      if (store.find(name, &acc) && key_listed(ssh_message_auth_pubkey(m), acc.keys)) {
        int state = ssh_message_auth_publickey_state(m);
        if (state == SSH_PUBLICKEY_STATE_NONE) {  // may this key log in?
          ssh_message_auth_reply_pk_ok_simple(m);
          ssh_message_free(m);
          return;
        }
        if (state == SSH_PUBLICKEY_STATE_VALID) {  // signed by the key
          ssh_message_auth_reply_success(m, 0);
          ssh_message_free(m);
          logged_in(acc, "key");
          return;
        }
      }
      break;
    }
    default: break;
  }
  free_message(m, true);
}

void SshConn::check_password(ssh_message m, const std::string& name, const std::string& password) {
  checking_ = true;
  waiting_ = m;
  check_ticket_ = server_->host()->check_password({address_, name, password}, [this](const LoginVerdict& v) {
    check_ticket_ = 0;
    ConnectionHost* host = server_->host();
    host->begin();
    password_checked(v);
    host->end();
  });
}

void SshConn::password_checked(const LoginVerdict& verdict) {
  checking_ = false;
  ssh_message m = waiting_;
  waiting_ = nullptr;
  if (state_ != State::kAuth) {
    if (m != nullptr) ssh_message_free(m);
    return;
  }
  if (verdict.kind == LoginVerdict::Kind::kAccepted) {
    ssh_message_auth_reply_success(m, 0);
    ssh_message_free(m);
    logged_in(verdict.account, "password");
  } else {
    ConnectionHost* host = server_->host();
    if (verdict.kind == LoginVerdict::Kind::kWrong) {
      failures_++;
      oplog("SSH: failed login from " + peer_ + " (" + std::to_string(failures_) + " of " +
            std::to_string(host->max_login_tries()) + ")");
    }
    // Refused for a while (the penalties), or out of tries: the connection
    // ends with the refusal.
    if (verdict.kind == LoginVerdict::Kind::kRefused || verdict.refused_ms > 0 ||
        failures_ >= host->max_login_tries()) {
      free_message(m, true);
      if (failures_ >= host->max_login_tries())
        oplog("SSH: too many failed logins from " + peer_ + "; closing");
      state_ = State::kClosing;
      uv_timer_start(&timer_, on_timer, kGoodbyeFlushMs, 0);
    } else {
      // The refusal is sent after the pause, as telnet's next prompt is.
      waiting_ = m;
      uint64_t pause = static_cast<uint64_t>(host->login_delay_ms()) << (failures_ - 1);
      uv_timer_start(&timer_, on_timer, pause, 0);
    }
  }
  pump();
}

void SshConn::logged_in(const Account& account, const char* how) {
  account_ = account;
  state_ = State::kLoggedIn;
  oplog("SSH: " + account.name + " authenticated by " + how + " from " + peer_);
}

void SshConn::handle_channel_request(ssh_message m) {
  switch (ssh_message_subtype(m)) {
    case SSH_CHANNEL_REQUEST_PTY:
      if (state_ != State::kLoggedIn) break;
      pty_ = true;
      term_.set_terminal_type(ssh_message_channel_request_pty_term(m));
      if (ssh_message_channel_request_pty_width(m) > 0) width_ = ssh_message_channel_request_pty_width(m);
      if (ssh_message_channel_request_pty_height(m) > 0) height_ = ssh_message_channel_request_pty_height(m);
      ssh_message_channel_request_reply_success(m);
      ssh_message_free(m);
      return;
    case SSH_CHANNEL_REQUEST_WINDOW_CHANGE: {
      int w = ssh_message_channel_request_pty_width(m), h = ssh_message_channel_request_pty_height(m);
      if (w > 0 && h > 0) {
        resized_w_ = w;
        resized_h_ = h;
      }
      ssh_message_channel_request_reply_success(m);
      ssh_message_free(m);
      return;
    }
    case SSH_CHANNEL_REQUEST_SHELL:
    case SSH_CHANNEL_REQUEST_EXEC:
      if (state_ != State::kLoggedIn || shell_ || exec_) break;
      if (ssh_message_subtype(m) == SSH_CHANNEL_REQUEST_SHELL) shell_ = true;
      else exec_ = true;
      ssh_message_channel_request_reply_success(m);
      ssh_message_free(m);
      return;
    case SSH_CHANNEL_REQUEST_ENV:  // accepted and ignored (LANG and the like)
      ssh_message_channel_request_reply_success(m);
      ssh_message_free(m);
      return;
    default: break;
  }
  free_message(m, true);
}

// What the requests of the last read asked for: the channel once the shell
// is asked for, the caller's keys and the window's size.
void SshConn::after_requests() {
  if (state_ == State::kLoggedIn && (shell_ || exec_)) {
    if (exec_ || !pty_) {
      refuse("This board needs a terminal: connect with ssh -t, without a command.");
      return;
    }
    state_ = State::kLive;
    uv_timer_stop(&timer_);  // the channel's own timeouts apply from here
    channel_no_ = server_->host()->attach(this, width_, height_, &account_);
    if (channel_no_ < 0) return;
  }
  if (state_ != State::kLive || channel_no_ < 0) return;
  if (resized_w_ > 0) {
    server_->host()->resized(channel_no_, resized_w_, resized_h_);
    resized_w_ = resized_h_ = 0;
  }
  take_typed();
}

// The caller's keys, in order: what the last read brought, then what the
// channel kept (typed before the shell, or while the input was held), and
// what libssh takes in meanwhile (a write reads the socket as well).
void SshConn::take_typed() {
  size_t taken = 0;
  while (state_ == State::kLive && channel_no_ >= 0 && !held_) {
    if (taken >= kReadBudget) {  // its share of this turn: the rest on the next
      pump_later();
      return;
    }
    if (typed_.empty() && channel_ != nullptr) {
      char buf[4096];
      int n = ssh_channel_read_nonblocking(channel_, buf, sizeof(buf), 0);
      if (n > 0) typed_.append(buf, static_cast<size_t>(n));
    }
    if (typed_.empty()) return;
    std::string typed;
    typed.swap(typed_);
    taken += typed.size();
    term_.receive(typed);
  }
}

void SshConn::hold_input(bool on) {
  held_ = on;
  term_.set_held(on);
  if (on) return;
  // What it typed while held is taken now; that may hold it again.
  take_typed();
  pump_later();
}

void SshConn::refuse(const std::string& line) {
  oplog("SSH: refused a session without a terminal from " + peer_);
  write(line + "\r\n");
  exit_status_ = 1;
  state_ = State::kClosing;
  uv_timer_start(&timer_, on_timer, kGoodbyeFlushMs, 0);
}

// Keys are taken while the caller has its channel and its input is not
// held; else they stay in libssh's buffer, whose window then closes.
int SshConn::on_data(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr, void* self) {
  auto* c = static_cast<SshConn*>(self);
  if (is_stderr || c->state_ == State::kClosing || c->state_ == State::kGone) return static_cast<int>(len);
  if (c->state_ != State::kLive || c->held_) {
    if (len <= kMaxUnread) return 0;
    c->flooded_ = true;  // past its window: let go, and the connection ends
    c->pump_later();
    return static_cast<int>(len);
  }
  c->typed_.append(static_cast<const char*>(data), len);
  if (!c->pumping_) c->pump_later();
  return static_cast<int>(len);
}

void SshConn::on_close(ssh_session, ssh_channel, void* self) {
  static_cast<SshConn*>(self)->peer_closed_ = true;
}

// The host watches the backlog: it holds the input of a caller far behind
// and hangs up one that reads nothing. What is written during an event
// goes out at its end, in one piece up to the turn's share, as telnet's
// output queue sends it: at the end of the pump, or on the next turn for
// output from elsewhere.
void SshConn::write(std::string_view bytes) {
  if (state_ == State::kGone || state_ == State::kClosing) return;
  out_.append(bytes);
  if (!pumping_) pump_later();
}

// Writes as much of the output as the channel's window takes, up to the
// connection's share of this turn (kWriteBudget); the rest goes on the
// next turn, or when the client opens its window again.
void SshConn::flush() {
  if (channel_ == nullptr || backlog() == 0 || sent_eof_ || spent_) return;
  size_t room = std::min({static_cast<size_t>(ssh_channel_window_size(channel_)), backlog(), kWriteBudget});
  if (room == 0) return;
  int n = ssh_channel_write(channel_, out_.data() + out_head_, static_cast<uint32_t>(room));
  if (n > 0) out_head_ += static_cast<size_t>(n);
  if (out_head_ == out_.size()) {
    drop_output();
  } else if (out_head_ >= kWriteBudget * 4 && out_head_ >= out_.size() / 2) {
    out_.erase(0, out_head_);
    out_head_ = 0;
  }
  if (backlog() > 0) {
    spent_ = true;
    pump_later();
  }
}

void SshConn::drop_output() {
  if (out_.capacity() > kWriteBudget * 4) std::string().swap(out_);
  else out_.clear();
  out_head_ = 0;
}

// A closing connection: the rest of the output, the exit status and the
// end of the channel; the client answers by closing its side, and then it
// (or the flush's time limit) ends the connection.
void SshConn::progress_close() {
  flush();
  if (backlog() == 0) {
    if (channel_ != nullptr && !sent_eof_) {
      ssh_channel_request_send_exit_status(channel_, exit_status_);
      ssh_channel_send_eof(channel_);
      ssh_channel_close(channel_);
      sent_eof_ = true;
    }
    if (channel_ == nullptr && (ssh_get_status(session_) & SSH_WRITE_PENDING) == 0) {
      shut();
      return;
    }
  }
  watch();
}

void SshConn::hang_up(bool flush_first) {
  hung_up_ = true;
  channel_no_ = -1;
  if (state_ == State::kGone) return;
  if (!flush_first) drop_output();
  state_ = State::kClosing;
  uv_timer_start(&timer_, on_timer, kGoodbyeFlushMs, 0);
  progress_close();
}

void SshConn::on_timer(uv_timer_t* handle) {
  auto* self = static_cast<SshConn*>(handle->data);
  ConnectionHost* host = self->server_->host();
  host->begin();
  if (self->state_ == State::kClosing) {
    self->shut();  // the flush took too long
  } else if (self->waiting_ != nullptr && !self->checking_) {
    ssh_message m = self->waiting_;
    self->waiting_ = nullptr;
    free_message(m, true);  // the refusal of the last try
    self->arm_login_timer();
    self->pump();
  } else if (self->state_ != State::kLive && !self->checking_) {
    oplog("SSH: " + self->peer_ + " did not log in in time; closing");
    self->shut();
  }
  host->end();
}

// The rest of the time the caller has to log in and ask for a terminal.
void SshConn::arm_login_timer() {
  if (login_deadline_ == 0) return;
  uint64_t now = uv_now(server_->host()->loop());
  uv_timer_start(&timer_, on_timer, login_deadline_ > now ? login_deadline_ - now : 0, 0);
}

void SshConn::watch() {
  if (state_ == State::kGone) return;
  int events = UV_READABLE;
  if ((ssh_get_status(session_) & SSH_WRITE_PENDING) != 0) events |= UV_WRITABLE;
  if (events == watched_) return;
  watched_ = events;
  uv_poll_start(&poll_, events, on_poll);
}

void SshConn::lost() {
  if (channel_no_ >= 0 && !hung_up_) {
    int channel = channel_no_;
    channel_no_ = -1;
    hung_up_ = true;
    server_->host()->lost(channel);
  }
  shut();
}

void SshConn::close_now() {
  if (state_ == State::kClosing || state_ == State::kGone) return;
  lost();
}

void SshConn::shut() {
  if (state_ == State::kGone) return;
  state_ = State::kGone;
  uv_close(reinterpret_cast<uv_handle_t*>(&poll_), on_closed);
  uv_close(reinterpret_cast<uv_handle_t*>(&timer_), on_closed);
  uv_close(reinterpret_cast<uv_handle_t*>(&again_), on_closed);
}

void SshConn::on_closed(uv_handle_t* handle) {
  auto* self = static_cast<SshConn*>(handle->data);
  if (--self->open_handles_ > 0) return;
  // The poll is gone, so libssh may close the socket now.
  ssh_disconnect(self->session_);
  self->server_->forget(self);
}

}  // namespace nvhost
