// The output buffer and the short-lived formatted texts.
#include "host/output.h"

#include <cstdio>
#include <string>

#include "runtime/rt_format.h"
#include "runtime/rt_state.h"

namespace nvrt {

namespace {

// One buffer serves every channel; text gathers here until clrprf or output_reset empties it.
std::string& buffer() {
  static std::string out;
  return out;
}

}  // namespace

void output_reset() {
  buffer().clear();
  buffer().shrink_to_fit();
}

}  // namespace nvrt

extern "C" {

void prf_args(const char* fmt, const struct nv_arg* args, int nargs) {
  nvrt::format_append(&nvrt::buffer(), fmt, args, nargs);
}

// Sending leaves the text in place, so the same text can go to several channels before clrprf.
void outprf(int channel) {
  nvrt::State& s = nvrt::rt();
  if (!nvrt::channel_of(channel) || !s.front_end || nvrt::buffer().empty()) return;
  s.front_end->send(channel, nvrt::buffer());
}

void clrprf(void) { nvrt::buffer().clear(); }

char* spr_args(const char* fmt, const struct nv_arg* args, int nargs) {
  // Each buffer grows to what its text needs and keeps its room for the
  // next call.
  static std::string ring[4];
  static int next = 0;
  std::string& out = ring[next];
  next = (next + 1) % 4;
  out.clear();
  nvrt::format_append(&out, fmt, args, nargs);
  return out.data();
}

// Room for the longest 64-bit value: 20 characters with the sign, plus the terminator.
char* l2as(long number) {
  static char ring[4][24];
  static int next = 0;
  char* out = ring[next];
  next = (next + 1) % 4;
  std::snprintf(out, sizeof ring[0], "%ld", number);
  return out;
}

}  // extern "C"
