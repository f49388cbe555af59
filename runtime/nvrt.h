// The runtime as its front ends see it: nvhost (telnet) and the scripted
// host of the tests drive the same calls. Modules never include this file;
// they see the host through host/.
//
// The runtime keeps the host's state: the host directory and path mapping,
// the module table, the channels with their user and account records, the
// output buffer, the clock with its timers, the queue of injected events,
// message files, data files, notices and mail. Everything runs on the
// caller's one thread.
#ifndef NV_RUNTIME_NVRT_H_
#define NV_RUNTIME_NVRT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/modules.h"
#include "host/users.h"

struct uv_loop_s;

namespace nvrt {

// What a front end hears from the runtime.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Bytes for a channel's terminal, as the module wrote them (ANSI and code
  // page 437). The front end translates for the terminal.
  virtual void send(int channel, std::string_view bytes) = 0;
  // btutrg: 0 line mode, 1 character mode.
  virtual void mode_changed(int channel, int mode) {
    (void)channel;
    (void)mode;
  }
  // A line of the host's log (notices, errors, debug output), time-stamped.
  virtual void log(std::string_view line) { (void)line; }
  // A background job's done routine ran from the loop (see
  // run_background_on): timers it armed wait for the front end.
  virtual void background_done() {}
};

struct Settings {
  std::string dir;                     // the host directory; relative DOS paths live here
  std::map<char, std::string> drives;  // drive letter (upper case) -> root directory
  int max_channels = 32;
  // The folder of the message files shipped with this release (nvhost:
  // share/triviant beside its bin/); empty: none. A message that a host's
  // message file lacks (a file from an older release) is taken from the
  // shipped file of the same name, and the log says once which were
  // missing.
  std::string shipped_messages;
};

// Splits a drive option "D=ROOT" (a drive letter, any case; given back in
// upper case). False when it is not that form.
bool parse_drive(const std::string& text, char* letter, std::string* root);

// Starts the runtime on a host directory. Returns false with a reason when
// the directory is unusable. The clock starts at the real time unless a test
// sets it.
bool start(const Settings& settings, FrontEnd* front_end, std::string* error);

// A module descriptor file (*.MDF in the host directory): lines "key =
// value", keys without regard to letter case, blanks around both ignored;
// ";" starts a comment line, unknown keys are passed over. See
// docs/OPERATOR.md.
struct ModuleDescriptor {
  std::string name;         // name: the module's name (gmdnam)
  std::string library;      // library: its shared library; none for the host's own
  int order = 100;          // order: front ends load by ascending order, then file name
  std::string service;      // service: what the module serves other modules ("question")
  std::string active;       // active: its function short f(void), 1 while the service is up
  bool sysop_menu = false;  // menu = sysop: only sysops see the module in the top menu
};

// Reads a descriptor (found through the path mapping). False with a reason
// when the file cannot be read.
bool read_descriptor(const std::string& file, ModuleDescriptor* descriptor, std::string* error);

// Loads the module that a descriptor file names: the file holds "name = "
// (the module's name) and "library = " (its shared library, relative to the
// host directory or absolute). The runtime loads the library and calls its
// initialisation routine "init__" followed by the descriptor's base name in
// lower case (NV_TRVNT.MDF: init__nv_trvnt). Returns false with a reason.
bool load_module(const std::string& descriptor, std::string* error);

// Calls the reload export of a loaded module ("reload__" followed by the
// descriptor's base name in upper case), if it has one. False if none.
bool reload_module(const std::string& descriptor);

// Writes one line to the host log, with a time stamp: to NVHOST.LOG in the
// host directory, opened for this line alone (so a log that was rotated
// away is never written again, and the next line starts the new file),
// and to FrontEnd::log.
void host_log(std::string_view text);

// A symbol of a loaded module's library (for modules that call each other
// and for tests), or null.
void* module_symbol(const std::string& descriptor, const char* name);

// Registers the host's own top level as module 0 (login, menu). Its input
// routine gets the lines of users in state 0; its status routine their
// events. Must come before any load_module.
void set_top_level(module_record* record);

// Connects a new channel for an account; returns the channel number, or -1
// when max_channels are in use. The user starts in module state 0.
int connect(const account& acc);
bool connected(int channel);

// Input. A finished line in line mode: the host sets the current user,
// splits the line (input, margc, margv) and calls the input routine of the
// user's module; when it returns 0 the user's state becomes 0 and module
// 0's input routine is called with an empty line. A line handed over while
// the channel is in character mode (the mode changed under it) is taken as
// its keys and Enter ('\r'). A byte in character mode: one status event 4
// that carries that byte. After each call the queued events (btuinj) are
// delivered.
void line(int channel, std::string_view text);
void key(int channel, unsigned char byte);
// The terminal of a channel has a new size (columns, rows; kept within
// 20..255 and 5..255 in the account's scnwid and scnlen). When that
// changes the size, status event 5 goes to the module the user is in.
void resize(int channel, int width, int height);
int mode(int channel);  // 0 line mode, 1 character mode

// Puts a channel's user into module n (state n, substate 0) and calls that
// module's input routine with the given line, as the top menu does.
void enter_module(int channel, int module_number, std::string_view line);

// Hangs a channel up: every module's hang-up routine is called with the
// channel current, then the channel is freed.
void hangup(int channel);

// Clock. Tests set and advance it by hand; nvhost feeds it the real time.
// set_clock only moves the clock (before start() it also replaces the real
// time that start() would take). Advancing runs every timer (rtkick) that
// falls due, in order of due time (the clock standing at each one's due
// time while it runs, with no current user), and the events they queue;
// a timer armed with nv_rtkick_ms during the advance runs at the next
// advance only (a millisecond after this one's end at the earliest).
void set_clock(int64_t unix_ms);
int64_t clock_ms();
void advance_ms(int64_t ms);
// Milliseconds until the next timer is due, or -1 when none is armed.
int64_t next_timer_in_ms();

// Background jobs (host/background.h). Until a front end says otherwise a
// job runs at once, work then done, inside nv_rtbackground. With
// run_background_on, work runs on libuv's thread pool of that loop and done
// from the loop, followed by FrontEnd::background_done. With
// queue_background (the tests), jobs wait until run_background runs them,
// and with at_timers also run after each timer routine of advance_ms, as
// if the workers took no time.
// shutdown() waits for the jobs under way, calls their done routines, and
// goes back to running jobs at once, as a start() that fails does. Either
// switch comes before start().
void run_background_on(uv_loop_s* loop);
void queue_background(bool at_timers = false);
// Runs the jobs queued so far, in the order they were started: each one's
// work, then its done and the events that queues. Jobs that those start
// wait for the next call. Returns how many ran.
size_t run_background();
// Runs only the work of the jobs queued so far whose work has not run, as
// the workers would before the host's thread hears of them; their done
// waits for run_background. Returns how many.
size_t run_background_work();

// Calls every module's clean-up routine (slot 7).
void cleanup();
// Calls every module's shutdown routine, closes what is open and unloads
// the modules. The runtime can be started again afterwards.
void shutdown();

// Operator notices posted so far ("title: text"), oldest first. They stay
// readable after shutdown() and are cleared by the next start().
std::vector<std::string> notices();

// The host directory's mapping of a DOS path (see host/files.h).
std::string map_path(std::string_view dos_path);

}  // namespace nvrt

#endif  // NV_RUNTIME_NVRT_H_
