// Trimming and the time texts.
#include "triviant/core/nv_text.h"

#include <cstdio>
#include <cstring>

// Trims texts in place and formats durations.
void trim_right(char* text) {
  if (text == nullptr) return;
  size_t n = strlen(text);
  while (n > 0 && strchr(" \t\n\v\f\r", text[n - 1]) != nullptr) text[--n] = '\0';
}

const char* format_hundredths(uint32_t v) {
  static char text[32];
  // Hours are not wrapped: the largest 32-bit value gives 11930, which still fits the buffer. For
  // 123456, minutes are 20, seconds 1234 % 60 = 34 and hundredths 56.
  const unsigned long hours = v / 360000UL;
  const unsigned long minutes = (v / 6000UL) % 60UL;
  const unsigned long seconds = (v / 100UL) % 60UL;
  const unsigned long hundredths = v % 100UL;
  snprintf(text, sizeof(text), "%01lu:%02lu:%02lu.%02lu", hours, minutes, seconds, hundredths);
  return text;
}
