// The runtime's own state, shared by its sources. Nothing outside runtime/
// includes this file: modules see the host through host/, front ends
// through runtime/nvrt.h.
#ifndef NV_RUNTIME_RT_STATE_H_
#define NV_RUNTIME_RT_STATE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/modules.h"
#include "host/users.h"
#include "runtime/nvrt.h"

namespace nvrt {

// One channel: its user and account records and what the host keeps for it.
struct Channel {
  bool connected = false;
  user usr{};
  account acc{};
  int mode = 0;           // btutrg: 0 line mode, 1 character mode
  std::string pending;    // typed bytes of the current event 4 (btuict)
  std::vector<char> vda;  // the user's scratch area (vdaptr)
};

// A loaded module library.
struct Library {
  std::string descriptor;  // the descriptor file as the front end named it
  std::string base;        // its base name without extension, as given
  void* handle = nullptr;  // dlopen handle
};

struct Timer {
  int64_t due_ms;
  uint64_t seq;  // arming order, for timers due at the same time
  void (*routine)(void);
  bool soon = false;  // armed by nv_rtkick_ms: never in the round that armed it
};

struct Event {
  int channel;
  int code;
};

struct State {
  bool running = false;
  Settings settings;
  FrontEnd* front_end = nullptr;

  std::vector<Channel> channels;
  std::vector<module_record*> modules;  // module[0] is the top level
  module_record* top_level = nullptr;   // set_top_level, kept until start()
  std::vector<Library> libraries;
  std::map<std::string, std::unique_ptr<std::string>> module_names;  // gmdnam texts

  int64_t clock_ms = 0;
  bool clock_set = false;  // set_clock came before start()
  std::vector<Timer> timers;
  uint64_t timer_seq = 0;

  std::deque<Event> events;  // btuinj queue
  std::vector<std::string> notices;

  int vda_size = 0;
  std::vector<char> vda_tmp;
  std::vector<char> vda_standin;
};

// The one runtime state.
State& rt();

// Points usrnum, usrptr, usaptr, vdaptr and the form blocks at a channel's
// user (stand-ins for a channel that is not connected; -1 for none).
void select_user(int channel);

// The channel record, or null when channel is not connected.
Channel* channel_of(int channel);

// Hands a user back to the host's top level: state 0, substate 0, then
// module 0's input routine with an empty line.
void return_to_top(int channel);

// Splits a line into input, margc and margv (the line is cut to 255
// characters); parse false leaves margc 0 with the line in input.
void set_input_line(std::string_view text, bool parse);

// Delivers the queued events (btuinj) until the queue is empty.
void deliver_events();

// Points the module table variables (module, nmods) at rt().modules.
void publish_modules();

// Runs the queued background jobs after a timer routine when the tests ask
// for that (queue_background).
void after_timer();

// Internal resets, called by shutdown().
// Waits for the background jobs under way and calls their done routines;
// from then on jobs run at once (see run_background_on).
void finish_background();
void messages_reset();
void files_reset();
void output_reset();

}  // namespace nvrt

#endif  // NV_RUNTIME_RT_STATE_H_
