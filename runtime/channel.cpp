// Channel control: line and character mode, typed characters, events.
#include "host/channel.h"

#include <cstring>

#include "runtime/rt_state.h"

extern "C" {

void btutrg(int channel, int mode) {
  nvrt::Channel* c = nvrt::channel_of(channel);
  if (!c) return;
  int m = mode ? 1 : 0;
  c->mode = m;
  c->pending.clear();
  if (nvrt::rt().front_end) nvrt::rt().front_end->mode_changed(channel, m);
}

int btuict(int channel, char* buffer) {
  nvrt::Channel* c = nvrt::channel_of(channel);
  if (!c || !buffer || c->pending.empty()) return 0;
  size_t max = static_cast<size_t>(BTUICT_MAX);
  size_t n = c->pending.size() < max ? c->pending.size() : max;
  std::memcpy(buffer, c->pending.data(), n);
  c->pending.erase(0, n);
  return static_cast<int>(n);
}

void btuinj(int channel, int code) {
  if (!nvrt::channel_of(channel)) return;
  nvrt::rt().events.push_back(nvrt::Event{channel, code});
}

void btuxnf(int channel, int xon, int xoff) {
  (void)channel;
  (void)xon;
  (void)xoff;
}

}  // extern "C"
