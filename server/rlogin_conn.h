// One RLogin caller (RFC 1282): the handshake, then the caller's terminal.
//
// After the client's four fields the host answers the NUL byte and asks
// for the window size (the urgent byte 0x80); the client's window-size
// records are taken out of its typing from then on (RloginStream). The
// caller comes in once the first record has come, so that the first
// screen fits the window, or after kWindowWaitMs without one. A
// handshake that names a trusted board (board_login.h) is checked against
// the host directory's boards: a board's player comes in without a
// password, straight into the room its door code names, and leaving the
// room hangs up. A refused board hears one line and the refusal counts as
// a failed login. Any other handshake is an ordinary caller, who logs in
// at the host's prompts with the terminal type of the handshake.
#ifndef NV_SERVER_RLOGIN_CONN_H_
#define NV_SERVER_RLOGIN_CONN_H_

#include <string>

#include "server/rlogin_handshake.h"
#include "server/stream_way.h"
#include "server/terminal_size.h"

namespace nvhost {

class RloginConn final : public StreamConn {
 public:
  static constexpr int64_t kWindowWaitMs = 3000;
  static constexpr size_t kMaxTypedAhead = 4096;  // kept of the typing before that

  explicit RloginConn(StreamWay* way) : StreamConn(way) {}
  const char* kind() const override { return "RLogin"; }

 private:
  size_t opening(std::string_view bytes) override;
  void typed(std::string_view bytes) override;
  void turn_away(const std::string& line) override;
  void opening_timed_out() override;
  void handshake_done();
  void come_in();

  RloginHandshake handshake_;
  bool waiting_window_ = false;  // the handshake is done, the caller not yet in
  bool board_ = false;
  BoardCaller caller_;
  std::string typed_ahead_;
  RloginStream stream_;
  RloginStream::Size size_{kDefaultTerminalSize.width, kDefaultTerminalSize.height};
};

}  // namespace nvhost

#endif  // NV_SERVER_RLOGIN_CONN_H_
