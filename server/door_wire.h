// What a native door (`nvhost door`) and the running host say to each
// other on the host's door socket (DOOR.SOCK in the host directory).
//
// The door opens with one DoorHello. The host answers one DoorReply: when
// it accepts, the caller is in and from then on the socket carries the
// caller's bytes both ways unchanged (typed bytes to the host, the
// terminal's output back), until either side closes. When it refuses, the
// reply's text is the one line to show the caller and the host closes.
//
// A door whose caller is on a socket (a board's telnet connection) may
// pass that socket along with its hello (SCM_RIGHTS) and say so in the
// hello's flags. A host that takes it says so in the reply's flags: then
// the host talks telnet with the caller on that socket itself (the door's
// socket carries nothing more), and closes its copy of the caller's
// socket, then the door's socket, when the caller leaves; the door waits
// for that end. A host that does not take it (or knows nothing of it)
// leaves the reply's flags 0, and the door relays as above.
//
// Texts are NUL-padded and need not end in a NUL; numbers are in the
// host's byte order (both ends are on one machine).
#ifndef NV_SERVER_DOOR_WIRE_H_
#define NV_SERVER_DOOR_WIRE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace nvhost {

constexpr char kDoorSocketName[] = "DOOR.SOCK";
constexpr uint32_t kDoorMagic = 0x3152444e;  // "NDR1" read as little-endian bytes
constexpr uint16_t kDoorVersion = 1;
// DoorHello::flags and DoorReply::flags: the caller's socket is passed.
constexpr uint8_t kDoorSocketPassed = 1;

struct DoorHello {
  uint32_t magic;
  uint16_t version;
  uint8_t ansi;           // 1: ANSI with colours; 0: plain text
  uint8_t flags;          // kDoorSocketPassed, or 0
  uint32_t minutes_left;  // the player's time on this call
  uint32_t node;
  char name[40];   // the player's alias (or real name)
  char board[16];  // the board software's name, for the log
};
static_assert(sizeof(DoorHello) == 72);
static_assert(offsetof(DoorHello, flags) == 7);
static_assert(offsetof(DoorHello, minutes_left) == 8);
static_assert(offsetof(DoorHello, name) == 16);
static_assert(offsetof(DoorHello, board) == 56);

struct DoorReply {
  uint32_t magic;
  uint8_t accepted;  // 1: in; 0: refused, the text says why
  uint8_t flags;     // kDoorSocketPassed: the host took the caller's socket
  uint8_t reserved[2];
  char text[120];
};
static_assert(sizeof(DoorReply) == 128);
static_assert(offsetof(DoorReply, flags) == 5);
static_assert(offsetof(DoorReply, text) == 8);

// A text field as a string: up to the first NUL or the field's end.
inline std::string wire_text(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != '\0') ++n;
  return std::string(field, n);
}

// Copies text into a field, cut to fit, the rest NUL.
inline void set_wire_text(char* field, size_t size, const std::string& text) {
  for (size_t i = 0; i < size; ++i) field[i] = i < text.size() ? text[i] : '\0';
}

}  // namespace nvhost

#endif  // NV_SERVER_DOOR_WIRE_H_
