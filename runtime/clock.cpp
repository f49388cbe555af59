// The runtime clock: date and time texts, the high-resolution timer, and
// the timers that modules arm with rtkick and nv_rtkick_ms.
#include "host/clock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "host/modules.h"
#include "runtime/rt_state.h"

namespace nvrt {

namespace {

std::tm local_now() {
  std::time_t t = static_cast<std::time_t>(rt().clock_ms / 1000);
  if (rt().clock_ms < 0 && rt().clock_ms % 1000) --t;
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The earliest armed timer that may run in a round of timers whose first
// arming number is round (0: any), or timers.end().
std::vector<Timer>::iterator earliest(uint64_t round = 0) {
  auto& timers = rt().timers;
  auto best = timers.end();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (round != 0 && it->soon && it->seq >= round) continue;
    if (best == timers.end() || it->due_ms < best->due_ms ||
        (it->due_ms == best->due_ms && it->seq < best->seq))
      best = it;
  }
  return best;
}

void arm(int64_t delay_ms, void (*routine)(void), bool soon) {
  State& s = rt();
  s.timers.push_back(Timer{s.clock_ms + delay_ms, s.timer_seq++, routine, soon});
}

}  // namespace

void set_clock(int64_t unix_ms) {
  rt().clock_ms = unix_ms;
  rt().clock_set = true;
}

int64_t clock_ms() { return rt().clock_ms; }

void advance_ms(int64_t ms) {
  State& s = rt();
  if (ms < 0) ms = 0;
  int64_t target = s.clock_ms + ms;
  // Short timers armed during this round wait for the next one, a
  // millisecond after its end at the earliest.
  const uint64_t round = ++s.timer_seq;
  for (;;) {
    auto it = earliest(round);
    if (it == s.timers.end() || it->due_ms > target) break;
    Timer t = *it;
    s.timers.erase(it);
    if (t.due_ms > s.clock_ms) s.clock_ms = t.due_ms;
    select_user(-1);
    t.routine();
    deliver_events();
    after_timer();
  }
  s.clock_ms = target;
  for (Timer& t : s.timers)
    if (t.soon && t.seq >= round) t.due_ms = std::max(t.due_ms, target + 1);
}

int64_t next_timer_in_ms() {
  auto it = earliest();
  if (it == rt().timers.end()) return -1;
  int64_t d = it->due_ms - rt().clock_ms;
  return d < 0 ? 0 : d;
}

}  // namespace nvrt

extern "C" {

int today(void) {
  std::tm tm = nvrt::local_now();
  return ((tm.tm_year + 1900 - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday;
}

int now(void) {
  std::tm tm = nvrt::local_now();
  return (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2);
}

char* ncedat(int date) {
  static char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", (date >> 5) & 15, date & 31, ((date >> 9) + 1980) % 100);
  return text;
}

char* nctime(int time) {
  static char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", (time >> 11) & 31, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

void rtkick(int seconds, void (*routine)(void)) {
  if (routine) nvrt::arm(int64_t{seconds < 1 ? 1 : seconds} * 1000, routine, false);
}

void nv_rtkick_ms(int milliseconds, void (*routine)(void)) {
  if (routine) nvrt::arm(milliseconds < 1 ? 1 : milliseconds, routine, true);
}

uint32_t hrtval(void) {
  // 65536 units per second; the product fits 64 bits for any real date.
  int64_t ms = nvrt::rt().clock_ms;
  return static_cast<uint32_t>(static_cast<uint64_t>(ms) * 65536u / 1000u);
}

}  // extern "C"
