// Durations told to callers.
#include "server/duration_text.h"

#include <algorithm>

namespace nvhost {

std::string duration_text(int64_t ms) {
  int64_t seconds = std::max<int64_t>((ms + 999) / 1000, 1);
  auto count = [](int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  if (seconds < 120) return count(seconds, "second");
  if (seconds < 7200) return count((seconds + 59) / 60, "minute");
  return count((seconds + 3599) / 3600, "hour");
}

}  // namespace nvhost
