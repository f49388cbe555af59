// The front-end API: starting and stopping the runtime, loading modules,
// channels, and dispatching lines, keys, events and hang-ups to modules.
#include "runtime/nvrt.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "host/input.h"
#include "host/messages.h"
#include "host/text.h"
#include "host/users.h"
#include "runtime/forms_engine.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

namespace nvrt {

namespace {

// Module 0 until the front end sets its own top level.
module_record default_top_level = {"Host",  nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr};

// Null stands for a number outside the table as well as for an empty slot, so callers need one
// test. The sign is tested before the cast, which would turn -1 into a huge index.
module_record* module_at(int n) {
  State& s = rt();
  if (n < 0 || static_cast<size_t>(n) >= s.modules.size()) return nullptr;
  return s.modules[static_cast<size_t>(n)];
}

// The module a channel's user is in; a state outside the table puts the
// user back at the top level first.
module_record* module_of(Channel* c) {
  if (!module_at(c->usr.state)) {
    host_log("channel " + std::to_string(c->usr.channel) + ": module state " + std::to_string(c->usr.state) +
             " is no module; back to the top level");
    // Both fields are reset together: a substt left by the old module would mean something else at
    // the top level.
    c->usr.state = 0;
    c->usr.substt = 0;
  }
  return module_at(c->usr.state);
}

// Calls the input routine of the user's module with the line in input;
// a result of 0 hands the user back to the top level.
void call_input(int channel) {
  Channel* c = channel_of(channel);
  if (!c) return;
  module_record* m = module_of(c);
  // Kept from before the call, since the routine may move the user itself. What counts is where
  // the line was handled: a 0 from the top level is ignored, as returning there would run its
  // input routine again. The channel is looked up once more because the routine may have ended the
  // connection.
  int state = c->usr.state;
  select_user(channel);
  if (!m || !m->input) return;
  if (m->input() == 0 && state != 0 && channel_of(channel)) return_to_top(channel);
}

// Delivers one status event to the user's module (dfsthn when it has no
// status routine).
void call_status(int channel, int code) {
  Channel* c = channel_of(channel);
  if (!c) return;
  module_record* m = module_of(c);
  select_user(channel);
  // The routine takes no argument and learns the event from this global, so it must be set before
  // the call.
  status = code;
  if (m && m->status) m->status();
  else dfsthn();
}

// Strips the folders and the last extension: "mods/chat.v2.txt" gives "chat.v2". A dot in first
// place is kept, so ".txt" stays whole and the name does not become empty.
std::string base_name(const std::string& descriptor) {
  std::string b = descriptor;
  size_t slash = b.find_last_of("/\\:");
  if (slash != std::string::npos) b = b.substr(slash + 1);
  size_t dot = b.rfind('.');
  if (dot != std::string::npos && dot > 0) b = b.substr(0, dot);
  return b;
}

// Descriptors in different folders or with different extensions count as the same module when
// their base names match, because the base name also forms the names of the init and reload
// routines. The result points into the library list; do not keep it across a load or a shutdown.
Library* library_of(const std::string& descriptor) {
  for (Library& l : rt().libraries)
    if (l.descriptor == descriptor || sameas(base_name(l.descriptor).c_str(), base_name(descriptor).c_str()))
      return &l;
  return nullptr;
}

void call_everywhere(void (*module_record::*slot)(void), int channel) {
  // The table may grow while routines run; index, do not iterate.
  for (size_t i = 0; i < rt().modules.size(); ++i) {
    module_record* m = rt().modules[i];
    if (!m || !(m->*slot)) continue;
    // Selected anew for each module, since the routine before may have selected another user.
    select_user(channel);
    (m->*slot)();
  }
}

}  // namespace

State& rt() {
  static State state;
  return state;
}

// Calls module 0 directly and ignores its result, so a 0 returned there cannot lead back here. The
// line is emptied first; otherwise the top level would take the user's last words to the module as
// a command.
void return_to_top(int channel) {
  Channel* c = channel_of(channel);
  if (!c) return;
  c->usr.state = 0;
  c->usr.substt = 0;
  set_input_line("", true);
  module_record* m = module_at(0);
  select_user(channel);
  if (m && m->input) m->input();
}

void deliver_events() {
  State& s = rt();
  while (!s.events.empty()) {
    // Copied and removed before delivery: a routine may queue further events, which this same loop
    // then delivers, or cause a nested delivery, which must not see this one again.
    Event e = s.events.front();
    s.events.pop_front();
    call_status(e.channel, e.code);
  }
}

bool start(const Settings& settings, FrontEnd* front_end, std::string* error) {
  State& s = rt();
  if (s.running) {
    if (error) *error = "the runtime is already running";
    return false;
  }
  struct stat st;
  if (settings.dir.empty() || stat(settings.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      access(settings.dir.c_str(), R_OK | W_OK | X_OK) != 0) {
    if (error) *error = "host directory " + settings.dir + " is missing or not writable";
    finish_background();  // the front end's switch goes with the failed start
    return false;
  }
  if (settings.max_channels < 1) {
    if (error) *error = "max_channels must be at least 1";
    finish_background();
    return false;
  }
  s.settings = settings;
  s.settings.drives.clear();  // drive letters in either case
  // Of two letters that differ only in case, the one met last stays.
  for (const auto& [letter, root] : settings.drives) s.settings.drives[ascii_upper(letter)] = root;
  while (s.settings.dir.size() > 1 && s.settings.dir.back() == '/') s.settings.dir.pop_back();
  s.front_end = front_end;
  s.channels.assign(static_cast<size_t>(settings.max_channels), Channel{});
  if (!s.clock_set)
    s.clock_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  s.notices.clear();
  // The top level takes number 0, so state 0 is valid from the start and loaded modules are
  // numbered from 1.
  s.modules.assign(1, s.top_level ? s.top_level : &default_top_level);
  publish_modules();
  s.running = true;
  select_user(-1);
  forms_start();
  return true;
}

// Before a start the record is only remembered; afterwards slot 0 is exchanged in place and the
// other modules keep their numbers. Null brings the default back.
void set_top_level(module_record* record) {
  State& s = rt();
  s.top_level = record;
  if (!s.modules.empty()) {
    s.modules[0] = record ? record : &default_top_level;
    publish_modules();
  }
}

bool load_module(const std::string& descriptor, std::string* error) {
  State& s = rt();
  if (!s.running) {
    if (error) *error = "the runtime is not running";
    return false;
  }
  ModuleDescriptor described;
  if (!read_descriptor(descriptor, &described, error)) return false;
  const std::string& library = described.library;
  if (library.empty()) {
    if (error) *error = descriptor + " names no library";
    return false;
  }
  // Tested before dlopen, which would hand out the same library again and let its init routine run
  // twice.
  if (library_of(descriptor)) {
    if (error) *error = descriptor + " is loaded already";
    return false;
  }
  std::string path = library[0] == '/' ? library : map_path(library);
  // Unresolved symbols fail here and not in the middle of a call; the library's own symbols become
  // visible to libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = dlerror();
    if (error) *error = "cannot load " + path + ": " + (why ? why : "unknown reason");
    host_log(*error);
    return false;
  }
  // "mods/Chat.txt" looks for "init__chat"; the reload routine has its base name in upper case,
  // "reload__CHAT".
  std::string init_name = "init__" + ascii_lower(base_name(descriptor));
  auto init = reinterpret_cast<void (*)(void)>(dlsym(handle, init_name.c_str()));
  if (!init) {
    if (error) *error = path + " has no " + init_name;
    host_log(path + " has no " + init_name);
    dlclose(handle);
    return false;
  }
  // Listed before init runs, so that the module can already be found by its descriptor during
  // init.
  s.libraries.push_back(Library{descriptor, base_name(descriptor), handle});
  select_user(-1);
  init();
  deliver_events();
  return true;
}

// The library stays loaded as it is; only its reload routine runs. False means not loaded or no
// such routine.
bool reload_module(const std::string& descriptor) {
  Library* l = library_of(descriptor);
  if (!l) return false;
  std::string reload_name = "reload__" + ascii_upper(l->base);
  auto reload = reinterpret_cast<void (*)(void)>(dlsym(l->handle, reload_name.c_str()));
  if (!reload) return false;
  select_user(-1);
  reload();
  deliver_events();
  return true;
}

void* module_symbol(const std::string& descriptor, const char* name) {
  Library* l = library_of(descriptor);
  if (!l || !name) return nullptr;
  return dlsym(l->handle, name);
}

int connect(const account& acc) {
  State& s = rt();
  for (size_t i = 0; i < s.channels.size(); ++i) {
    Channel& c = s.channels[i];
    if (c.connected) continue;
    // A fresh record, so nothing of an earlier user of this channel remains. The lowest free
    // channel is taken; -1 means that none is free.
    c = Channel{};
    c.connected = true;
    c.acc = acc;
    c.usr.channel = static_cast<int32_t>(i);
    std::memcpy(c.usr.userid, acc.userid, sizeof c.usr.userid);
    c.usr.userid[sizeof c.usr.userid - 1] = '\0';
    return static_cast<int>(i);
  }
  return -1;
}

bool connected(int channel) { return channel_of(channel) != nullptr; }

int mode(int channel) {
  Channel* c = channel_of(channel);
  return c ? c->mode : 0;
}

void line(int channel, std::string_view text) {
  Channel* c = channel_of(channel);
  if (!c) return;
  if (c->mode == 1) {  // a line in character mode: its keys, then Enter
    // key() looks the channel up each time, so the remaining keys are dropped if one of them ends
    // the connection.
    for (char ch : text) key(channel, static_cast<unsigned char>(ch));
    key(channel, '\r');
    return;
  }
  // With the no-parse bit set the module gets the line unsplit (margc 0);
  // the bit stays for whoever set it to clear.
  set_input_line(text, !(c->usr.flags & USR_FLAG_NOPARSE));
  call_input(channel);
  deliver_events();
}

void key(int channel, unsigned char byte) {
  Channel* c = channel_of(channel);
  if (!c) return;
  c->pending.assign(1, static_cast<char>(byte));
  call_status(channel, STATUS_CHAR);
  // Looked up again, as the routine may have hung up. The key is cleared so that later events do
  // not find it.
  if (Channel* still = channel_of(channel)) still->pending.clear();
  deliver_events();
}

void resize(int channel, int width, int height) {
  Channel* c = channel_of(channel);
  if (!c) return;
  // Clamped before narrowing: a width of 300 would otherwise wrap to 44.
  const uint8_t w = static_cast<uint8_t>(std::clamp<int>(width, SCREEN_LEAST_COLS, SCREEN_MOST));
  const uint8_t h = static_cast<uint8_t>(std::clamp<int>(height, SCREEN_LEAST_ROWS, SCREEN_MOST));
  if (c->acc.scnwid == w && c->acc.scnlen == h) return;
  c->acc.scnwid = w;
  c->acc.scnlen = h;
  call_status(channel, STATUS_RESIZED);
  deliver_events();
}

void enter_module(int channel, int module_number, std::string_view text) {
  Channel* c = channel_of(channel);
  if (!c || !module_at(module_number)) return;
  // Set first, because call_input finds the module through the state. The text is split into words
  // here even when the user's no-parse bit is set.
  c->usr.state = module_number;
  c->usr.substt = 0;
  set_input_line(text, true);
  call_input(channel);
  deliver_events();
}

void hangup(int channel) {
  if (!channel_of(channel)) return;
  // The modules and the forms go first, while the user's record still exists.
  call_everywhere(&module_record::hangup, channel);
  forms_hangup(channel);
  State& s = rt();
  // Events still waiting for this channel are dropped, or the next user to connect on it would
  // receive them.
  for (auto it = s.events.begin(); it != s.events.end();)
    it = it->channel == channel ? s.events.erase(it) : it + 1;
  s.channels[static_cast<size_t>(channel)] = Channel{};
  select_user(-1);
  deliver_events();
}

void cleanup() {
  call_everywhere(&module_record::cleanup, -1);
  select_user(-1);
  deliver_events();
}

void shutdown() {
  State& s = rt();
  if (!s.running) return;
  finish_background();
  call_everywhere(&module_record::shutdown, -1);
  forms_stop();
  messages_reset();
  files_reset();
  output_reset();
  // Closed only after the modules' shutdown routines have run, and in reverse order, since a later
  // library may use symbols of an earlier one.
  for (auto it = s.libraries.rbegin(); it != s.libraries.rend(); ++it) dlclose(it->handle);
  // Everything but the notices (kept for a look after shutdown, cleared by
  // the next start) goes.
  std::vector<std::string> notices = std::move(s.notices);
  // This also forgets the top level, so set_top_level must be called again before the next start.
  s = State();
  s.notices = std::move(notices);
  // The published table pointer would otherwise still lead to the old table.
  publish_modules();
  select_user(-1);
}

}  // namespace nvrt
