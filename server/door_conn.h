// One caller of a native door (`nvhost door`), on the host's door socket:
// the door's hello (door_wire.h), then the caller's terminal.
//
// The player is the account "Alias@TAG", TAG the host's door tag, made on
// the first visit; the caller goes straight into the trivia room, and
// leaving it ends the door. The time the drop file gives is the call's
// time limit. A caller whose emulation is plain text gets the output
// without its colour and cursor sequences.
//
// When the door passes its caller's socket (door_wire.h), the host takes
// it and talks to the caller on it as the door would: telnet commands are
// taken out of the typed bytes (and every option refused), and bytes 255
// of the output are doubled. The caller's keys then cross no relay.
#ifndef NV_SERVER_DOOR_CONN_H_
#define NV_SERVER_DOOR_CONN_H_

#include <cstddef>  // size_t, which libtelnet.h uses without including it

#include <libtelnet.h>

#include <string>

#include "server/door_wire.h"
#include "server/stream_way.h"

namespace nvhost {

class DoorConn final : public StreamConn {
 public:
  DoorConn(StreamWay* way, std::string tag) : StreamConn(way), tag_(std::move(tag)) {}
  ~DoorConn() override;
  const char* kind() const override { return "door"; }

 private:
  size_t opening(std::string_view bytes) override;
  void typed(std::string_view bytes) override;
  void write_raw(std::string_view bytes) override;
  void reply(bool accepted, const std::string& text, bool passed = false);
  static void on_telnet(telnet_t* t, telnet_event_t* ev, void* self);

  telnet_t* telnet_ = nullptr;  // on the caller's own socket

  std::string tag_;
  std::string hello_;  // the hello, as it arrives
  bool plain_ = false;
  int escape_ = 0;  // 0: text; 1: after ESC; 2: inside a control sequence
};

// Output without ANSI escape sequences, for a plain-text terminal; *state
// carries a sequence cut between calls (start at 0).
std::string strip_ansi(std::string_view bytes, int* state);

}  // namespace nvhost

#endif  // NV_SERVER_DOOR_CONN_H_
