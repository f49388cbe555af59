// Users and channels: the current-user variables and the records behind
// them, and the per-user scratch area.
#include "host/users.h"

#include <cstring>

#include "host/forms.h"
#include "runtime/forms_engine.h"
#include "runtime/rt_state.h"

extern "C" {
int usrnum = -1;
struct user* usrptr = nullptr;
struct account* usaptr = nullptr;
char* vdaptr = nullptr;
int vdasiz = 0;
char* vdatmp = nullptr;
}

namespace nvrt {

namespace {

// Zeroed records handed out for channels that are not connected. They are
// cleared again every time they are handed out.
user standin_user;
account standin_account;

user* fresh_standin_user() {
  std::memset(&standin_user, 0, sizeof standin_user);
  return &standin_user;
}

account* fresh_standin_account() {
  std::memset(&standin_account, 0, sizeof standin_account);
  return &standin_account;
}

// The scratch area of a channel, grown to the size dclvda asked for.
char* scratch_of(Channel* c) {
  State& s = rt();
  if (s.vda_size <= 0) return nullptr;
  std::vector<char>& area = c ? c->vda : s.vda_standin;
  if (!c) area.assign(static_cast<size_t>(s.vda_size), '\0');
  if (area.size() < static_cast<size_t>(s.vda_size)) area.resize(static_cast<size_t>(s.vda_size), '\0');
  return area.data();
}

}  // namespace

Channel* channel_of(int channel) {
  State& s = rt();
  if (channel < 0 || static_cast<size_t>(channel) >= s.channels.size()) return nullptr;
  Channel& c = s.channels[static_cast<size_t>(channel)];
  return c.connected ? &c : nullptr;
}

void select_user(int channel) {
  State& s = rt();
  usrnum = channel;
  Channel* c = channel_of(channel);
  usrptr = c ? &c->usr : fresh_standin_user();
  usaptr = c ? &c->acc : fresh_standin_account();
  vdasiz = s.vda_size;
  vdaptr = scratch_of(c);
  vdatmp = s.vda_tmp.empty() ? nullptr : s.vda_tmp.data();
  if (s.running) forms_select_user(channel);
}

}  // namespace nvrt

extern "C" {

void curusr(int channel) { nvrt::select_user(channel); }

struct user* usroff(int channel) {
  nvrt::Channel* c = nvrt::channel_of(channel);
  return c ? &c->usr : nvrt::fresh_standin_user();
}

struct account* uacoff(int channel) {
  nvrt::Channel* c = nvrt::channel_of(channel);
  return c ? &c->acc : nvrt::fresh_standin_account();
}

}  // extern "C"
