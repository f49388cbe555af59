// Interrupted operations (tests/harness/dfa_exit.h).
#include "tests/harness/dfa_exit.h"

#include <unistd.h>

#include "runtime/dfa_control.h"

namespace nvtest {

namespace {

// Counts armed record writes down to zero, then ends the process with _exit, so no destructor or
// exit handler tidies up the interrupted operation.
int g_writes_left = 0;

void count_write() {
  if (g_writes_left > 0 && --g_writes_left == 0) _exit(99);
}

}  // namespace

void exit_after_dfa_writes(int n) {
  g_writes_left = n > 0 ? n : 0;
  nvrt::dfa_set_write_observer(g_writes_left > 0 ? &count_write : nullptr);
}

}  // namespace nvtest
