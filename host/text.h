// Text and memory helpers of the host.
#ifndef NV_HOST_TEXT_H_
#define NV_HOST_TEXT_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the two texts are equal apart from the letter case of a to z.
int sameas(const char* a, const char* b);
// Copies src into dst, cut to size - 1 characters, always terminated.
char* stzcpy(char* dst, const char* src, size_t size);
// Appends src to the text in dst (a buffer of size bytes), cut so that the
// whole holds at most size - 1 characters.
char* stzcat(char* dst, const char* src, size_t size);
// Upper-cases the letters a to z of text in place and returns it.
char* strupr(char* text);
// Allocates bytes zero-filled bytes; never returns null (the host stops
// with a clear message when memory runs out).
void* alczer(size_t bytes);
// Frees what alczer or stgopt returned; null is ignored.
void galfree(void* p);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_TEXT_H_
