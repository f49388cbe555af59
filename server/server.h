// nvhost's event loop: the ways in (telnet, SSH, the web terminal), one
// channel of the runtime per caller, the runtime's timers on the real
// clock, and the signals.
//
// Everything runs on the one thread of a libuv loop, but for the password
// checks, which run on libuv's thread pool (LoginCheck). The server is the
// ConnectionHost of every way in (server/connection.h): each accepted
// connection gets a channel of the runtime, or a clear one-line refusal
// when every channel is taken, when the host has max_connections already,
// when its address has max_per_address connections already (on every port
// together), or when its address is under a login penalty. Its
// typed lines and keys go to the runtime, and the runtime's output comes
// back through the FrontEnd. Before any call into
// the runtime the runtime's clock is brought up to the real time, which runs
// the module timers that fell due; after it the loop's timer is armed for
// the next one. The login and idle timeouts (SessionTimeouts) run on the
// same clock. A terminal that reads slowly has its input held; one that
// stops reading is hung up once its waiting output would hold more than
// 4 MiB (kMaxQueuedOutput).
//
// At start the soft limit of open descriptors is raised to the hard one;
// max_connections is kept within it, with room left for the files.
//
// The board's name, rules and texts come from the host directory's
// NVHOST.MCV (server/board.h): a file that is not a message file keeps the
// host from starting. SIGHUP reads it again (a faulty one is logged and
// the old settings kept) and calls every loaded module's reload export.
// SIGUSR1 (logrotate's) writes a line to the host log, which every line
// opens anew, so the line starts the new file after a rotation. SIGTERM and SIGINT hang
// up every channel, call the modules' clean-up and shutdown routines, close
// the files and end the loop; run() then returns 0.
#ifndef NV_SERVER_SERVER_H_
#define NV_SERVER_SERVER_H_

#include <map>
#include <string>
#include <vector>

#include "server/login_guard.h"
#include "server/session_timeouts.h"

namespace nvhost {

struct ServerSettings {
  std::string dir;  // host directory (absolute)
  std::string listen_host = "127.0.0.1";
  int listen_port = 2323;              // 0: any free port
  std::map<char, std::string> drives;  // drive letter -> root
  int max_channels = 32;
  int login_delay_ms = 1000;
  int max_per_address = 4;     // connections at once from one address; 0: no cap
  int max_connections = 1000;  // connections at once, every way in together
  int max_login_tries = 3;     // failed logins before the connection is closed
  TimeoutSettings timeouts;    // login and idle timeouts
  PenaltySettings penalties;   // failed-login penalties
  // SSH and the web terminal; a port of -1 leaves the listener off.
  std::string ssh_host = "127.0.0.1";
  int ssh_port = -1;
  std::string web_host = "127.0.0.1";
  int web_port = -1;
  std::string web_root;                  // the page's files; empty: beside the program
  std::vector<std::string> web_origins;  // pages of other origins allowed in
  // RLogin for trusted boards; a port of -1 leaves it off.
  std::string rlogin_host = "127.0.0.1";
  int rlogin_port = -1;
  // The board tag of the native doors' players ("Name@TAG"); empty leaves
  // the door socket off.
  std::string door_tag;
};

// Runs the host until a stop signal. Returns the process exit code: 0 after
// a clean stop, 1 when the host could not start (the reason is logged).
int run_server(const ServerSettings& settings);

// The module descriptors of a host directory that name a library, in the
// order they are loaded: by their order lines, then by name (see
// nvrt::ModuleDescriptor). BBSFSD.MDF names none: the form engine is part
// of the host. The runtime must run on dir.
std::vector<std::string> module_descriptors(const std::string& dir);

}  // namespace nvhost

#endif  // NV_SERVER_SERVER_H_
