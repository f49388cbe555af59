// DoorConn: the door's hello and reply, and plain-text output.
#include "server/door_conn.h"

#include <algorithm>
#include <cstring>

#include "server/board_login.h"
#include "server/oplog.h"
#include "server/terminal_size.h"

namespace nvhost {

// Takes a door's caller in on the host's side. opening gathers a DoorHello that may come in
// pieces, answers it and attaches the caller to a channel. If the caller's own socket was passed,
// libtelnet then sits between the terminal and StreamConn in both directions. For a caller without
// ANSI, write_raw first removes escape sequences, with escape_ carrying the position in a sequence
// over to the next write.
std::string strip_ansi(std::string_view bytes, int* state) {
  std::string out;
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    // 0 is text, 1 follows ESC, 2 is inside a control sequence. In ESC "[1mHi" the '[' gives 2,
    // '1' (0x31) stays there, 'm' (0x6d) returns to 0, and "Hi" comes out.
    if (*state == 0) {
      if (b == 0x1b) *state = 1;
      else out.push_back(c);
    } else if (*state == 1) {
      *state = b == '[' ? 2 : 0;  // ESC and one byte: a two-byte sequence
    } else if (b >= 0x40 && b <= 0x7e) {
      *state = 0;  // the final byte of a control sequence
    }
  }
  return out;
}

DoorConn::~DoorConn() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void DoorConn::write_raw(std::string_view bytes) {
  // Declared outside the if because bytes views it until the end of the call.
  std::string text;
  if (plain_) {
    text = strip_ansi(bytes, &escape_);
    bytes = text;
  }
  if (telnet_ == nullptr) StreamConn::write_raw(bytes);
  else if (!bytes.empty()) telnet_send(telnet_, bytes.data(), bytes.size());  // doubles every byte 255
}

void DoorConn::typed(std::string_view bytes) {
  if (telnet_ == nullptr) StreamConn::typed(bytes);
  else telnet_recv(telnet_, bytes.data(), bytes.size());
}

// Without options of its own libtelnet refuses every option asked for.
void DoorConn::on_telnet(telnet_t*, telnet_event_t* ev, void* self) {
  // The base class's methods are named on purpose: DoorConn's own would feed the bytes to
  // libtelnet again.
  auto* c = static_cast<DoorConn*>(self);
  if (ev->type == TELNET_EV_DATA) c->StreamConn::typed(std::string_view(ev->data.buffer, ev->data.size));
  else if (ev->type == TELNET_EV_SEND)
    c->StreamConn::write_raw(std::string_view(ev->data.buffer, ev->data.size));
}

void DoorConn::reply(bool accepted, const std::string& text, bool passed) {
  DoorReply r{};
  r.magic = kDoorMagic;
  r.accepted = accepted ? 1 : 0;
  r.flags = passed ? kDoorSocketPassed : 0;
  set_wire_text(r.text, sizeof r.text, text);
  // Goes past DoorConn::write_raw, since the reply is a binary struct that stripping would damage.
  StreamConn::write_raw(std::string_view(reinterpret_cast<const char*>(&r), sizeof r));
}

size_t DoorConn::opening(std::string_view bytes) {
  // Takes no more than the hello lacks: with 10 bytes missing and 25 given, used is 10 and the
  // other 15 are left over.
  size_t used = std::min(bytes.size(), sizeof(DoorHello) - hello_.size());
  hello_.append(bytes.substr(0, used));
  if (hello_.size() < sizeof(DoorHello)) return used;
  DoorHello h;
  std::memcpy(&h, hello_.data(), sizeof h);
  if (h.magic != kDoorMagic || h.version != kDoorVersion) {
    oplog("door: a hello of another kind or version; closed");
    reply(false, "This nvhost does not speak this door's language; update nvhost.");
    refuse("");
    return used;
  }
  BoardCaller caller;
  caller.account = board_player_account(wire_text(h.name, sizeof h.name), tag_);
  if (caller.account.empty()) {
    oplog("door: a caller without a usable name; closed");
    reply(false, "The trivia room needs a name to show; the drop file gives none that can be used.");
    refuse("");
    return used;
  }
  caller.descriptor = door_descriptor("trivia");
  // Widened before multiplying, as 32 bits would overflow from 71583 minutes on; 30 minutes give
  // 1800000.
  caller.limit_ms = static_cast<int64_t>(h.minutes_left) * 60'000;
  plain_ = h.ansi == 0;
  term_.set_terminal_type("ansi-bbs");
  bool pass = (h.flags & kDoorSocketPassed) != 0 && socket_pending();
  // Settled before the reply, which tells the door whether to relay or only wait.
  reply(true, "", pass);
  if (pass) {
    if (!take_passed_socket()) {
      oplog("door: the caller's socket could not be taken; closed");
      return used;
    }
    // Set up before attach_board, so that output written during the attach is already encoded.
    telnet_ = telnet_init(nullptr, &DoorConn::on_telnet, 0, this);
  }
  opened(host()->attach_board(this, kDefaultTerminalSize.width, kDefaultTerminalSize.height, caller));
  return used;
}

}  // namespace nvhost
