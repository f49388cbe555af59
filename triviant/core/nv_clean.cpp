// Taking control bytes out of texts from data files.
#include "triviant/core/nv_clean.h"

#include <cstring>

namespace {

// Enough copies for the texts of one message (message 38 takes four, the
// reply block three) with room to spare; each as large as the longest text
// a data file holds (a question's 400 bytes, a path's 260).
constexpr int kCopies = 8;
constexpr size_t kCopySize = 400;

}  // namespace

bool is_control_byte(unsigned char c) { return c < 32 || c == 127; }

bool clean_text(char* text) {
  bool changed = false;
  for (; *text != '\0'; ++text) {
    if (is_control_byte(static_cast<unsigned char>(*text))) {
      *text = ' ';
      changed = true;
    }
  }
  return changed;
}

const char* clean(const char* text) {
  static char copies[kCopies][kCopySize];
  static int next = 0;
  char* copy = copies[next];
  next = (next + 1) % kCopies;
  copy[0] = '\0';
  if (text != nullptr) {
    strncpy(copy, text, kCopySize - 1);
    copy[kCopySize - 1] = '\0';
    clean_text(copy);
  }
  return copy;
}
