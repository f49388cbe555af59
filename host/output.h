// Output: one output buffer that modules append to, sent to a channel by
// outprf; short-lived formatted texts.
#ifndef NV_HOST_OUTPUT_H_
#define NV_HOST_OUTPUT_H_

#include "host/nvformat.h"

#ifdef __cplusplus
extern "C" {
#endif

// Appends formatted text to the output buffer.
void prf_args(const char* fmt, const struct nv_arg* args, int nargs);
// Sends the output buffer to a channel; the buffer keeps its content.
void outprf(int channel);
// Empties the output buffer.
void clrprf(void);

// Returns formatted text in one of a ring of buffers: the results of the
// last four calls stay valid together. A result is never cut: it holds the
// whole text, however long.
char* spr_args(const char* fmt, const struct nv_arg* args, int nargs);
// Returns the decimal text of a number, in a ring of buffers: the results
// of the last four calls stay valid together.
char* l2as(long number);

#ifdef __cplusplus
}

template <class... A>
inline void prf(const char* fmt, const A&... a) {
  nv_args<A...> p(a...);
  prf_args(fmt, p.v, p.count());
}
template <class... A>
inline char* spr(const char* fmt, const A&... a) {
  nv_args<A...> p(a...);
  return spr_args(fmt, p.v, p.count());
}
#endif

#endif  // NV_HOST_OUTPUT_H_
