// Login and idle timeouts, kept in order of the time each channel is due.
#include "server/session_timeouts.h"

#include <algorithm>

#include "server/duration_text.h"

namespace nvhost {

namespace {

constexpr int64_t kNever = -1;

}  // namespace

void SessionTimeouts::opened(int channel, int64_t now) {
  closed(channel);
  Watch& w = watches_[channel];
  w = Watch{false, false, now, kNever};
  schedule(channel, &w);
}

void SessionTimeouts::logged_in(int channel, int64_t now) {
  closed(channel);
  Watch& w = watches_[channel];
  w = Watch{true, false, now, kNever};
  schedule(channel, &w);
}

// Typing before the login does not move the login timeout.
void SessionTimeouts::activity(int channel, int64_t now) {
  auto it = watches_.find(channel);
  if (it == watches_.end() || !it->second.logged_in) return;
  Watch& w = it->second;
  if (w.since == now && !w.warned) return;
  w.since = now;
  w.warned = false;
  schedule(channel, &w);
}

void SessionTimeouts::closed(int channel) {
  auto it = watches_.find(channel);
  if (it == watches_.end()) return;
  unschedule(channel, &it->second);
  watches_.erase(it);
}

int64_t SessionTimeouts::end_at(const Watch& w) const {
  int64_t limit = w.logged_in ? settings_.idle_ms : settings_.login_ms;
  return limit > 0 ? w.since + limit : kNever;
}

int64_t SessionTimeouts::warn_at(const Watch& w) const {
  if (!w.logged_in || w.warned || settings_.idle_ms <= 0 || settings_.warn_ms <= 0) return kNever;
  return w.since + settings_.idle_ms - std::min(settings_.warn_ms, settings_.idle_ms / 2);
}

void SessionTimeouts::unschedule(int channel, Watch* w) {
  if (w->due != kNever) schedule_.erase({w->due, channel});
  w->due = kNever;
}

void SessionTimeouts::schedule(int channel, Watch* w) {
  unschedule(channel, w);
  int64_t end = end_at(*w), warn = warn_at(*w);
  int64_t due = warn != kNever && (end == kNever || warn < end) ? warn : end;
  if (due == kNever) return;
  w->due = due;
  schedule_.insert({due, channel});
}

void SessionTimeouts::run(int64_t now) {
  // The host may report channels closed or opened while it is told: one
  // channel at a time, looked up again each time.
  while (!schedule_.empty() && schedule_.begin()->first <= now) {
    int channel = schedule_.begin()->second;
    Watch& w = watches_[channel];
    unschedule(channel, &w);
    int64_t end = end_at(w);
    if (end == kNever || now < end) {  // the warning
      Watch seen = w;
      w.warned = true;
      schedule(channel, &w);
      host_->tell(channel, "You have typed nothing for " + duration_text(now - seen.since) +
                               ". You will be logged off in " + duration_text(end_at(seen) - now) +
                               " unless you type.");
      continue;
    }
    bool logged_in = w.logged_in;
    watches_.erase(channel);
    if (logged_in) {
      host_->tell(channel,
                  "Logged off after " + duration_text(settings_.idle_ms) + " without input. Goodbye.");
    } else {
      host_->tell(channel, "No login within " + duration_text(settings_.login_ms) + ". Goodbye.");
    }
    host_->hang_up(channel);
  }
}

int64_t SessionTimeouts::next_due() const { return schedule_.empty() ? kNever : schedule_.begin()->first; }

}  // namespace nvhost
