// Type-safe formatted output.
//
// Every host operation that takes a format and parameters (prf, prfmsg, spr,
// the mail call) is declared here as an inline template that packs each
// parameter together with its kind into an array of nv_arg and hands the
// array to a C-linkage function of the host. The host therefore knows the
// kind and the number of the parameters behind every call: a conversion that
// does not fit its parameter (a "%s" given a number, a "%d" given a text, a
// conversion with no parameter left) is never read as garbage. It comes out
// as the visible marker "<?>" and is logged by the host. "%n" is never
// honoured.
//
// Conversions understood: d i u x X o c s p e f g E G %, with the flags
// "-+ #0", a width and a precision (numbers or "*"), and the length
// modifiers hh h l ll z j t, which are accepted and ignored: the value's own
// kind decides. Any integer kind serves for d i u x X o c; a text (char
// pointer) for s; a null text prints "(null)".
#ifndef NV_HOST_NVFORMAT_H_
#define NV_HOST_NVFORMAT_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <type_traits>
extern "C" {
#endif

enum nv_arg_kind {
  NV_ARG_NONE = 0,  // terminator of the array; never a real parameter
  NV_ARG_INT = 1,   // any signed integer, widened with its sign
  NV_ARG_UINT = 2,  // any unsigned integer, widened without sign
  NV_ARG_DBL = 3,   // float or double
  NV_ARG_STR = 4,   // a zero-terminated text (char pointer), may be null
  NV_ARG_PTR = 5,   // any other pointer
};

struct nv_arg {
  int kind;  // one of nv_arg_kind
  union {
    long long i;
    unsigned long long u;
    double d;
    const char* s;
    const void* p;
  } v;
};

// Formats into out (size bytes, always terminated when size > 0). Output
// that does not fit is cut. Returns the number of bytes stored, without the
// terminator.
int nv_format(char* out, size_t size, const char* fmt, const struct nv_arg* args, int nargs);

#ifdef __cplusplus
}  // extern "C"

namespace nvfmt {

template <class T>
inline nv_arg make_arg(const T& x) {
  nv_arg a{};
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    a.kind = NV_ARG_INT;
    a.v.i = x ? 1 : 0;
  } else if constexpr (std::is_enum_v<D>) {
    a.kind = NV_ARG_INT;
    a.v.i = static_cast<long long>(x);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = NV_ARG_INT;
    a.v.i = static_cast<long long>(x);
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = NV_ARG_UINT;
    a.v.u = static_cast<unsigned long long>(x);
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = NV_ARG_DBL;
    a.v.d = static_cast<double>(x);
  } else if constexpr (std::is_same_v<D, char*> || std::is_same_v<D, const char*> ||
                       std::is_same_v<D, unsigned char*> || std::is_same_v<D, const unsigned char*> ||
                       std::is_same_v<D, signed char*> || std::is_same_v<D, const signed char*>) {
    a.kind = NV_ARG_STR;
    a.v.s = reinterpret_cast<const char*>(x);
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = NV_ARG_STR;
    a.v.s = nullptr;
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = NV_ARG_PTR;
    a.v.p = static_cast<const void*>(x);
  } else {
    static_assert(std::is_pointer_v<D>, "parameter kind not supported by host formatting");
  }
  return a;
}

}  // namespace nvfmt

// Builds the parameter array for a call: NV_ARGS(a, b) gives an nv_arg[]
// ended by an NV_ARG_NONE element.
template <class... A>
struct nv_args {
  nv_arg v[sizeof...(A) + 1];
  explicit nv_args(const A&... a) : v{nvfmt::make_arg(a)..., nv_arg{}} {}
  int count() const { return static_cast<int>(sizeof...(A)); }
};

#endif  // __cplusplus

#endif  // NV_HOST_NVFORMAT_H_
