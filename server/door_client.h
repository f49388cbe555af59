// `nvhost door DROPFILE` (run as nvhost-door): the native door. A board on the same machine
// runs it for one caller; it relays the caller to the running nvhost, so
// that the board's callers play in the same room as everyone else.
//
// The door reads the drop file (drop_file.h). Its caller's connection is
// the socket of DOOR32.SYS's line 2 when line 1 says telnet and the handle
// is an open socket (the telnet commands on it are taken out of the typed
// bytes, and 0xFF bytes of the output are sent as telnet expects); else it
// is standard input and output, switched to raw mode while the door runs
// when they are a terminal. It connects to the host's door socket
// (door_wire.h) in the host directory, hands over the player's name, the
// emulation and the time left, and relays bytes both ways until either
// side ends; a caller's socket is passed to the host with the hello
// instead, when the host takes it, and the door then waits for the host to
// be done with the caller (door_wire.h). It opens no data file of its
// own. When no nvhost runs on the directory, or the host refuses the
// caller, the caller is told in one line and the door ends with status 1;
// so it does after a drop file it cannot read, whose error also goes to
// standard error.
#ifndef NV_SERVER_DOOR_CLIENT_H_
#define NV_SERVER_DOOR_CLIENT_H_

#include <string>

namespace nvhost {

// Runs the door; returns the process's exit status.
int run_door(const std::string& dir, const std::string& drop_path);

}  // namespace nvhost

#endif  // NV_SERVER_DOOR_CLIENT_H_
