// One SSH connection: libssh's session, non-blocking, driven by a uv_poll
// on its socket, and the caller's terminal on its one session channel.
//
// The caller logs in by password, keyboard-interactive (one "Password: "
// prompt) or a public key listed with the account. Passwords are checked
// on the thread pool with the penalties of every login (LoginCheck). A
// failed try is answered after a pause that doubles with every failure, as
// on telnet; after the last allowed failure, or when the penalties refuse
// the address, the connection is closed. Once logged in the caller gets one
// session channel; its pty request gives the terminal type (code page 437
// or UTF-8, as telnet's terminal type does) and the size, and window
// changes resize the channel. A shell or command without a pty is refused
// with one line. The caller then has a channel of the host like a telnet
// caller, starting at the main menu.
#ifndef NV_SERVER_SSH_CONN_H_
#define NV_SERVER_SSH_CONN_H_

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <uv.h>

#include <memory>
#include <string>

#include "server/connection.h"
#include "server/terminal_size.h"
#include "server/terminal_stream.h"

namespace nvhost {

class SshServer;

class SshConn final : public Connection {
 public:
  // Takes the session (already given its socket fd). The connection was
  // admitted for address; the server releases it when the connection ends.
  SshConn(SshServer* server, ssh_session session, int fd, std::string address, std::string peer);
  ~SshConn() override;

  // Starts the key exchange.
  void start();
  // Closes at once (the host is stopping, or this connection never got a
  // channel).
  void close_now();

  // Connection
  Session* session() override { return &term_; }
  std::string peer() const override { return peer_; }
  std::string address() const override { return address_; }
  const char* kind() const override { return "SSH"; }
  size_t backlog() const override { return out_.size() - out_head_; }
  void hold_input(bool on) override;
  void hang_up(bool flush_first) override;

 private:
  enum class State { kKex, kAuth, kLoggedIn, kLive, kClosing, kGone };

  static void on_poll(uv_poll_t* handle, int status, int events);
  static void on_timer(uv_timer_t* handle);
  static void on_closed(uv_handle_t* handle);
  static void on_again(uv_idle_t* handle);

  // Channel callbacks (libssh).
  static int on_data(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr, void* self);
  static void on_close(ssh_session, ssh_channel, void* self);

  // Runs libssh on what the socket has, then what it asked for.
  void pump();
  void send_banner();
  // What libssh took in outside a pump (a write reads the socket too), and
  // what is left past a turn's share, is taken on the next turn.
  void pump_later();
  void take_typed();
  void handle_message(ssh_message msg);
  void handle_auth(ssh_message msg);
  void handle_channel_request(ssh_message msg);
  void check_password(ssh_message msg, const std::string& name, const std::string& password);
  void password_checked(const LoginVerdict& verdict);
  void logged_in(const Account& account, const char* how);
  void after_requests();
  void refuse(const std::string& line);
  void write(std::string_view bytes);
  void flush();
  void drop_output();
  void progress_close();
  void watch();
  void arm_login_timer();
  void lost();
  void shut();

  SshServer* server_;
  ssh_session session_;
  ssh_channel channel_ = nullptr;
  ssh_channel_callbacks_struct channel_cb_{};
  uv_poll_t poll_{};
  uv_timer_t timer_{};  // the pause after a failed try; the limit of a closing's flush
  uv_idle_t again_{};   // a pump on the next turn
  int open_handles_ = 0;
  int watched_ = 0;  // the poll's events
  std::string address_, peer_;
  State state_ = State::kKex;
  TerminalStream term_;
  // Output not written yet, from out_head_ on: what the channel's window
  // has no room for, and what is past this turn's share.
  std::string out_;
  size_t out_head_ = 0;
  bool spent_ = false;  // this turn's share of output is written
  std::string typed_;   // input taken in during the last libssh call
  std::string user_;    // the name of the keyboard-interactive login
  Account account_;
  ssh_message waiting_ = nullptr;  // an auth request whose answer waits
  bool checking_ = false;          // a password check is on the thread pool
  bool banner_sent_ = false;       // the board's name went to the client
  uint64_t check_ticket_ = 0;
  int failures_ = 0;
  bool pty_ = false, shell_ = false, exec_ = false, peer_closed_ = false, sent_eof_ = false;
  int width_ = kDefaultTerminalSize.width, height_ = kDefaultTerminalSize.height;
  int resized_w_ = 0, resized_h_ = 0;
  int channel_no_ = -1;
  int exit_status_ = 0;
  uint64_t login_deadline_ = 0;  // loop time; 0: no login timeout
  bool hung_up_ = false;
  bool held_ = false;     // the caller's input is held (Connection::hold_input)
  bool pumping_ = false;  // inside pump()
  bool flooded_ = false;  // sent past its window: being closed
};

}  // namespace nvhost

#endif  // NV_SERVER_SSH_CONN_H_
