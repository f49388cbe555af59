// RloginConn: the handshake, the board's check, the window sizes.
#include "server/rlogin_conn.h"

#include <sys/socket.h>

#include "server/board_login.h"
#include "server/boards.h"
#include "server/oplog.h"

namespace nvhost {

// Brings a caller from the first handshake byte to a channel, in two phases told apart by
// waiting_window_. Until the handshake is done its bytes go to handshake_; handshake_done() then
// answers, checks a board's claim and starts the wait for a window size. The first size or the
// timeout leads to come_in(), which attaches the caller and replays what was typed meanwhile.
size_t RloginConn::opening(std::string_view bytes) {
  if (waiting_window_) {
    RloginStream::Size size;
    if (stream_.receive(bytes, &typed_ahead_, &size)) {
      size_ = size;
      come_in();
    }
    // Typing beyond 4096 bytes is lost during the wait. After come_in() the string is already
    // empty.
    if (typed_ahead_.size() > kMaxTypedAhead) typed_ahead_.resize(kMaxTypedAhead);
    return bytes.size();
  }
  size_t used = handshake_.feed(bytes);
  if (handshake_.state() == RloginHandshake::State::kFailed) {
    oplog("RLogin: " + peer() + ": " + handshake_.error());
    turn_away("This is an RLogin host; the handshake was not understood.");
  } else if (handshake_.state() == RloginHandshake::State::kDone) {
    handshake_done();
    // What came after the handshake in the same read.
    if (waiting_window_) return used + opening(bytes.substr(used));
  }
  return used;
}

void RloginConn::turn_away(const std::string& line) {
  write_raw(std::string_view("\0", 1));
  refuse(line);
}

void RloginConn::handshake_done() {
  // The length is given because a view made from "\0" alone would be empty and send nothing.
  write_raw(std::string_view("\0", 1));
  // The urgent byte asks the client for its window size.
  uv_os_fd_t fd = -1;
  if (uv_fileno(reinterpret_cast<uv_handle_t*>(stream()), &fd) == 0) {
    const char request = static_cast<char>(kRloginWindowRequest);
    (void)::send(fd, &request, 1, MSG_OOB);
  }
  const RloginHello& hello = handshake_.hello();
  std::optional<BoardClaim> claim = board_claim(hello);
  waiting_window_ = true;
  wait_opening(kWindowWaitMs);
  if (!claim) {
    term_.set_terminal_type(hello.terminal_type);
    return;
  }
  BoardVerdict v = check_board(*claim, address(), BoardStore(host()->dir()));
  if (v.kind != BoardVerdict::Kind::kAccepted) {
    std::string name = board_player_account(claim->player, claim->tag);
    // Without a usable account name the refusal is counted under the tag in brackets, so it still
    // has a name to count against.
    refuse(host()->refuse_board(address(), name.empty() ? "[" + claim->tag + "]" : name, v.line,
                                "RLogin: " + v.log));
    return;
  }
  std::string code = door_code(hello);
  board_ = true;
  caller_.account = v.account;
  caller_.descriptor = door_descriptor(code);
  if (!code.empty() && caller_.descriptor.empty())
    oplog("RLogin: " + peer() + " asked for the unknown door \"" + code + "\"; the main menu instead");
  // A door code stands where the terminal type would: the boards' callers
  // have ANSI terminals in code page 437.
  term_.set_terminal_type(code.empty() ? hello.terminal_type : "ansi-bbs");
}

void RloginConn::opening_timed_out() {
  // A client that never reports its window is let in with the size held in size_, the default.
  if (waiting_window_) come_in();
  else StreamConn::opening_timed_out();
}

void RloginConn::come_in() {
  waiting_window_ = false;
  opened(board_ ? host()->attach_board(this, size_.columns, size_.rows, caller_)
                : host()->attach(this, size_.columns, size_.rows, nullptr));
  std::string ahead;
  // The swap empties typed_ahead_ for opening(), which still looks at it afterwards. The typing is
  // replayed only once there is a channel, as attach returns -1 when the lines are busy.
  ahead.swap(typed_ahead_);
  if (channel() >= 0 && !ahead.empty()) term_.receive(ahead);
}

void RloginConn::typed(std::string_view bytes) {
  std::string data;
  RloginStream::Size size;
  if (stream_.receive(bytes, &data, &size)) {
    size_ = size;
    if (channel() >= 0) host()->resized(channel(), size.columns, size.rows);
  }
  if (!data.empty()) term_.receive(data);
}

}  // namespace nvhost
