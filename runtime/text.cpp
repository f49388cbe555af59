// Text and memory helpers of the host.
#include "host/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

extern "C" {

int sameas(const char* a, const char* b) {
  if (!a || !b) return a == b;
  while (*a && lower(*a) == lower(*b)) {
    ++a;
    ++b;
  }
  return lower(*a) == lower(*b);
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
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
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
