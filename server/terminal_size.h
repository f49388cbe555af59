// The size of a caller's terminal, as the host takes it: whatever a client
// reports is clamped to what the account record holds (20 to 255 columns,
// 5 to 255 rows). Every way in reports sizes through this one rule, and
// starts from the same size until its client reports one.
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
  return {std::clamp(width, 20, 255), std::clamp(height, 5, 255)};
}

}  // namespace nvhost

#endif  // NV_SERVER_TERMINAL_SIZE_H_
