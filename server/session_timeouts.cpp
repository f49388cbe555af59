// Login and idle timeouts.
#include "server/session_timeouts.h"

#include <algorithm>
#include <vector>

#include "server/duration_text.h"

namespace nvhost {

namespace {

constexpr int64_t kNever = -1;

}  // namespace

void SessionTimeouts::opened(int channel, int64_t now) { watches_[channel] = Watch{false, false, now}; }

void SessionTimeouts::logged_in(int channel, int64_t now) { watches_[channel] = Watch{true, false, now}; }

void SessionTimeouts::activity(int channel, int64_t now) {
  auto it = watches_.find(channel);
  if (it == watches_.end() || !it->second.logged_in) return;
  it->second.since = now;
  it->second.warned = false;
}

void SessionTimeouts::limit(int channel, int64_t until) {
  auto it = watches_.find(channel);
  if (it != watches_.end()) it->second.until = until;
}

void SessionTimeouts::closed(int channel) { watches_.erase(channel); }

int64_t SessionTimeouts::end_at(const Watch& w) const {
  int64_t limit = w.logged_in ? settings_.idle_ms : settings_.login_ms;
  int64_t end = limit > 0 ? w.since + limit : kNever;
  if (w.until != kNever && (end == kNever || w.until < end)) end = w.until;
  return end;
}

int64_t SessionTimeouts::warn_at(const Watch& w) const {
  if (!w.logged_in || w.warned || settings_.idle_ms <= 0 || settings_.warn_ms <= 0) return kNever;
  return w.since + settings_.idle_ms - std::min(settings_.warn_ms, settings_.idle_ms / 2);
}

void SessionTimeouts::run(int64_t now) {
  struct Due {
    int channel;
    bool warn;  // else the end
    Watch watch;
  };
  std::vector<Due> due;
  for (auto& [channel, w] : watches_) {
    int64_t end = end_at(w), warn = warn_at(w);
    if (end != kNever && now >= end) due.push_back({channel, false, w});
    else if (warn != kNever && now >= warn) due.push_back({channel, true, w});
  }
  // The host may report channels closed while it is told: act on a copy.
  for (const Due& d : due) {
    if (d.warn) {
      watches_[d.channel].warned = true;
      host_->tell(d.channel, "You have typed nothing for " + duration_text(now - d.watch.since) +
                                 ". You will be logged off in " + duration_text(end_at(d.watch) - now) +
                                 " unless you type.");
      continue;
    }
    watches_.erase(d.channel);
    if (d.watch.until != kNever && now >= d.watch.until) {
      host_->tell(d.channel, "Your time on this call is up. Back to your board; goodbye.");
    } else if (d.watch.logged_in) {
      host_->tell(d.channel,
                  "Logged off after " + duration_text(settings_.idle_ms) + " without input. Goodbye.");
    } else {
      host_->tell(d.channel, "No login within " + duration_text(settings_.login_ms) + ". Goodbye.");
    }
    host_->hang_up(d.channel);
  }
}

int64_t SessionTimeouts::next_due() const {
  int64_t next = kNever;
  for (const auto& [channel, w] : watches_) {
    for (int64_t t : {end_at(w), warn_at(w)}) {
      if (t != kNever && (next == kNever || t < next)) next = t;
    }
  }
  return next;
}

}  // namespace nvhost
