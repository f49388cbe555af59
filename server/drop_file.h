// The drop files through which a board on the same machine hands one
// caller to a door: DOOR32.SYS and the older DOOR.SYS.
//
// DOOR32.SYS has eleven lines: the connection type (0 local, 1 serial,
// 2 telnet), the connection's handle (for telnet a socket descriptor), the
// speed, the board software, the user's record number, real name, alias,
// security level, minutes left, emulation (0 ASCII, 1 ANSI, 2 Avatar,
// 3 RIP, 4 MaxGraphics) and the node. DOOR.SYS has at least twenty lines:
// the port ("COM0:" for a local caller), the speed, parity, node, locked
// speed, four toggles, the user's name (line 10), ..., seconds left (18),
// minutes left (19) and the graphics mode ("GR" for ANSI, "NG" or "7E" for
// plain text, line 20); line 36, where present, holds the alias. Lines may
// end in CR LF or LF; trailing blanks are ignored; lines after those read
// are ignored.
//
// Anything else (a missing line, a number that is none, an empty name, a
// file over 64 KiB) is refused with the file's name, the line and what
// was wrong with it.
#ifndef NV_SERVER_DROP_FILE_H_
#define NV_SERVER_DROP_FILE_H_

#include <string>
#include <string_view>

namespace nvhost {

struct DropInfo {
  enum class Kind { kDoor32, kDoorSys };
  Kind kind = Kind::kDoor32;
  // DOOR32.SYS's connection type: 0 local, 1 serial, 2 telnet (DOOR.SYS:
  // 0 for COM0:, else 1).
  int comm_type = 0;
  long handle = -1;  // DOOR32.SYS line 2; -1 when none
  std::string real_name;
  std::string alias;  // the real name when the file has none
  int minutes_left = 0;
  bool ansi = false;  // else plain text without colours
  int node = 0;
};

constexpr size_t kMaxDropFile = 64 * 1024;

// Parses the text of a drop file of kind; false with the reason in *error
// (which names the file as name).
bool parse_drop_file(std::string_view text, DropInfo::Kind kind, const std::string& name, DropInfo* out,
                     std::string* error);

// Reads the drop file at path. Its kind comes from its name: "DOOR32.SYS"
// (letter case ignored) is the one, any other name the older DOOR.SYS.
bool read_drop_file(const std::string& path, DropInfo* out, std::string* error);

}  // namespace nvhost

#endif  // NV_SERVER_DROP_FILE_H_
