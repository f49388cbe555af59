// Failed-login penalties: the tables and their forgiving.
#include "server/login_guard.h"

#include <algorithm>
#include <vector>

#include "runtime/rt_text.h"

namespace nvhost {

namespace {

// Account names are matched without regard to letter case; longer texts
// than any valid name are cut, so a key costs little.
std::string name_key(const std::string& name) { return nvrt::ascii_lower(name.substr(0, 64)); }

int64_t left(int64_t until, int64_t now) { return until > now ? until - now : 0; }

}  // namespace

LoginGuard::Record* LoginGuard::find(Table* table, const std::string& key, int64_t now) {
  auto it = table->find(key);
  if (it == table->end()) return nullptr;
  Record& r = it->second;
  int64_t quiet_since = std::max(r.last, r.until);
  if (settings_.window_ms > 0 && now > quiet_since) {
    int64_t periods = (now - quiet_since) / settings_.window_ms;
    if (periods > 0) {
      r.failures -= static_cast<int>(std::min<int64_t>(periods, r.failures));
      r.last = quiet_since + periods * settings_.window_ms;
    }
  }
  if (r.failures <= 0 && r.until <= now) {
    table->erase(it);
    return nullptr;
  }
  return &r;
}

void LoginGuard::make_room(Table* table, int64_t now) {
  if (table->size() < settings_.max_records) return;
  std::vector<std::string> keys;
  keys.reserve(table->size());
  for (const auto& [key, record] : *table) keys.push_back(key);
  for (const std::string& key : keys) find(table, key, now);
  while (!table->empty() && table->size() >= settings_.max_records) {
    auto oldest = std::min_element(table->begin(), table->end(), [](const auto& a, const auto& b) {
      return std::max(a.second.last, a.second.until) < std::max(b.second.last, b.second.until);
    });
    table->erase(oldest);
  }
}

int64_t LoginGuard::refusal_for(int failures) const {
  int steps = failures - settings_.free_failures - 1;
  if (steps < 0) return 0;
  if (steps > 40) return settings_.max_ms;
  return std::min(settings_.base_ms << steps, settings_.max_ms);
}

LoginGuard::Record& LoginGuard::add_failure(Table* table, const std::string& key, int64_t now) {
  Record* found = find(table, key, now);
  if (found == nullptr) {
    make_room(table, now);
    found = &(*table)[key];
  }
  Record& r = *found;
  r.failures++;
  r.last = now;
  int64_t refusal = refusal_for(r.failures);
  if (refusal > 0) r.until = std::max(r.until, now + refusal);
  return r;
}

int64_t LoginGuard::address_refused_ms(const std::string& address, int64_t now) {
  Record* r = find(&addresses_, address, now);
  return r == nullptr ? 0 : left(r->until, now);
}

int64_t LoginGuard::name_refused_ms(const std::string& name, int64_t now) {
  Record* r = find(&names_, name_key(name), now);
  return r == nullptr ? 0 : left(r->until, now);
}

int LoginGuard::address_failures(const std::string& address, int64_t now) {
  Record* r = find(&addresses_, address, now);
  return r == nullptr ? 0 : r->failures;
}

int64_t LoginGuard::failed(const std::string& address, const std::string& name, int64_t now) {
  Record& a = add_failure(&addresses_, address, now);
  Record& n = add_failure(&names_, name_key(name), now);
  if (n.until > now) a.until = std::max(a.until, n.until);
  return left(a.until, now);
}

int64_t LoginGuard::signed_up(const std::string& address, int64_t now) {
  return left(add_failure(&addresses_, address, now).until, now);
}

}  // namespace nvhost
