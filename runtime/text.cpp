// Text and memory helpers of the host.
#include "host/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/rt_text.h"

using nvrt::ascii_lower;

extern "C" {

int sameas(const char* a, const char* b) {
  if (!a || !b) return a == b;
  while (*a && ascii_lower(*a) == ascii_lower(*b)) {
    ++a;
    ++b;
  }
  return ascii_lower(*a) == ascii_lower(*b);
}

char* stzcpy(char* dst, const char* src, size_t size) {
  if (!dst || size == 0) return dst;
  size_t n = src ? strnlen(src, size - 1) : 0;
  std::memmove(dst, src ? src : "", n);
  dst[n] = '\0';
  return dst;
}

char* stzcat(char* dst, const char* src, size_t size) {
  if (!dst || size == 0) return dst;
  size_t have = strnlen(dst, size);
  if (have >= size) {  // not terminated within size: cut it there
    dst[size - 1] = '\0';
    return dst;
  }
  size_t n = src ? strnlen(src, size - 1 - have) : 0;
  std::memmove(dst + have, src ? src : "", n);
  dst[have + n] = '\0';
  return dst;
}

char* strupr(char* text) {
  if (!text) return text;
  for (char* p = text; *p; ++p) *p = nvrt::ascii_upper(*p);
  return text;
}

void* alczer(size_t bytes) {
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) {
    std::fprintf(stderr, "nvhost: out of memory (%zu bytes)\n", bytes);
    std::abort();
  }
  return p;
}

void galfree(void* p) { std::free(p); }

}  // extern "C"
