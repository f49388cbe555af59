// The size of a caller's terminal, as the host takes it: whatever a client
// reports is clamped to what the account record holds (host/users.h:
// SCREEN_LEAST_COLS to SCREEN_MOST columns, SCREEN_LEAST_ROWS to SCREEN_MOST rows). Every way in reports
// sizes through this one rule, and starts from the same size until its client reports one.
#ifndef NV_SERVER_TERMINAL_SIZE_H_
#define NV_SERVER_TERMINAL_SIZE_H_

#include <algorithm>

#include "host/users.h"

namespace nvhost {

struct TerminalSize {
  int width;
  int height;
};

// The size a caller's terminal counts as until its client reports one.
inline constexpr TerminalSize kDefaultTerminalSize{SCREEN_DEFAULT_COLS, SCREEN_DEFAULT_ROWS};

inline TerminalSize clamp_terminal_size(int width, int height) {
  return {std::clamp<int>(width, SCREEN_LEAST_COLS, SCREEN_MOST),
          std::clamp<int>(height, SCREEN_LEAST_ROWS, SCREEN_MOST)};
}

}  // namespace nvhost

#endif  // NV_SERVER_TERMINAL_SIZE_H_
