// Type-safe formatting: each conversion is checked against the kind of its
// parameter, then handed alone, with the properly typed value, to snprintf.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/nvformat.h"
#include "runtime/rt_format.h"
#include "runtime/rt_state.h"

namespace nvrt {

namespace {

constexpr const char* kMismatch = "<?>";
constexpr long kMaxField = 4096;  // widths and precisions beyond this are cut

// The parameters of one call, taken in order.
class ArgCursor {
 public:
  // A null args counts as no parameters whatever nargs says, so next() has nothing to dereference.
  ArgCursor(const nv_arg* args, int nargs) : args_(args), n_(args ? nargs : 0) {}
  // The position moves on even when nothing is left, so the parameter numbers in the log keep
  // counting. An NV_ARG_NONE entry yields null but still uses up its place.
  const nv_arg* next() {
    if (pos_ >= n_ || args_[pos_].kind == NV_ARG_NONE) {
      ++pos_;
      return nullptr;
    }
    return &args_[pos_++];
  }
  int position() const { return pos_; }

 private:
  const nv_arg* args_;
  int n_;
  int pos_ = 0;
};

// Takes null as well, so that the result of next() can be tested here directly.
bool is_integer(const nv_arg* a) { return a && (a->kind == NV_ARG_INT || a->kind == NV_ARG_UINT); }

long long as_signed(const nv_arg* a) {
  return a->kind == NV_ARG_INT ? a->v.i : static_cast<long long>(a->v.u);
}

// A negative NV_ARG_INT wraps modulo 2^64: -1 under "%x" prints as ffffffffffffffff.
unsigned long long as_unsigned(const nv_arg* a) {
  return a->kind == NV_ARG_UINT ? a->v.u : static_cast<unsigned long long>(a->v.i);
}

// Formats into the stack buffer first. snprintf returns the full length without the terminator, so
// a result of 256 or more characters is formatted again into a string of the exact size. spec must
// hold one conversion that matches T; format_append sees to that by checking the parameter's kind
// first.
template <class T>
void append_one(std::string* out, const std::string& spec, T value) {
  char small[256];
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out->append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out->append(big.data(), static_cast<size_t>(n));
}

// The conversions of one text that did not fit. The first is logged with
// the text it stands in (cut when long), the rest only counted, so that a
// text full of faults costs one log line of bounded length.
class Faults {
 public:
  void add(const std::string& conv, int param, const char* why) {
    // The counter goes up before this return, so log() knows how many faults followed the first.
    if (count_++ > 0) return;
    first_ = "conversion " + conv + " (parameter " + std::to_string(param) + "): " + why;
  }
  void log(const char* fmt) const {
    if (count_ == 0) return;
    constexpr size_t kQuoted = 80;  // characters of the text quoted at most
    std::string line = "format \"";
    const size_t len = std::strlen(fmt);
    line.append(fmt, std::min(len, kQuoted));
    if (len > kQuoted) line += "...";
    line += "\": " + first_;
    if (count_ > 1) line += " (and " + std::to_string(count_ - 1) + " more)";
    host_log(line);
  }

 private:
  int count_ = 0;
  std::string first_;
};

// Reads a width or precision: digits, or "*" taking an integer parameter.
// Returns false when "*" finds no integer.
bool read_number(const char*& p, ArgCursor& args, long* value, bool* given) {
  *given = false;
  if (*p == '*') {
    ++p;
    const nv_arg* a = args.next();
    if (!is_integer(a)) return false;
    long long v = as_signed(a);
    // Clamping on both sides keeps the later -width in range and bounds the padding that snprintf
    // can be asked for.
    if (v > kMaxField) v = kMaxField;
    if (v < -kMaxField) v = -kMaxField;
    *value = static_cast<long>(v);
    *given = true;
    return true;
  }
  if (*p >= '0' && *p <= '9') {
    long v = 0;
    while (*p >= '0' && *p <= '9') {
      // Growth stops once v passes the limit, while the digits are still consumed: for "99999" v
      // stays at 9999, the last digit is skipped and the result is 4096.
      if (v <= kMaxField) v = v * 10 + (*p - '0');
      ++p;
    }
    *value = v > kMaxField ? kMaxField : v;
    *given = true;
  }
  // Finding no number at all is not a fault; given then stays false.
  return true;
}

}  // namespace

void format_append(std::string* out, const char* fmt, const nv_arg* args, int nargs) {
  if (!fmt) return;
  ArgCursor cursor(args, nargs);
  Faults faults;
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t len = q ? static_cast<size_t>(q - p) : std::strlen(p);
      out->append(p, len);
      p += len;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out->push_back('%');
      ++p;
      continue;
    }
    std::string flags;
    // strchr also matches the terminating zero, hence the test of *p first.
    while (*p && std::strchr("-+ #0", *p)) {
      if (flags.find(*p) == std::string::npos) flags.push_back(*p);
      ++p;
    }
    long width = 0, precision = 0;
    bool has_width = false, has_precision = false, ok = true;
    if (!read_number(p, cursor, &width, &has_width)) ok = false;
    if (*p == '.') {
      ++p;
      if (!read_number(p, cursor, &precision, &has_precision)) ok = false;
      if (!has_precision) {  // "." alone means precision 0
        precision = 0;
        has_precision = true;
      }
      // Only "*" can bring a negative precision; as in C it counts as none given.
      if (precision < 0) has_precision = false;
    }
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    char conv = *p;
    if (conv) ++p;
    std::string text(start, static_cast<size_t>(p - start));
    if (!conv) {  // a "%" at the very end: printed as it stands
      out->append(text);
      break;
    }
    // As in C, a negative "*" width means left alignment: -8 becomes the flag "-" and the width 8.
    if (width < 0) {
      if (flags.find('-') == std::string::npos) flags.push_back('-');
      width = -width;
    }
    // Counted after any "*" parameters: in a leading "%*d" the width is parameter 1 and the value
    // parameter 2.
    int param = cursor.position() + 1;
    if (conv == '%') {  // "%5%", "%-%": a percent sign all the same
      out->push_back('%');
      continue;
    }
    if (conv == 'n') {
      // The parameter is used up although nothing is written through it, so the conversions that
      // follow keep their own.
      cursor.next();
      out->append(kMismatch);
      faults.add(text, param, "%n is not honoured");
      continue;
    }
    const char* kinds = nullptr;  // the flags that apply to this conversion
    switch (conv) {
      case 'd':
      case 'i': kinds = "-+ 0"; break;
      case 'u': kinds = "-0"; break;
      case 'x':
      case 'X':
      case 'o': kinds = "-#0"; break;
      case 'c':
      case 's':
      case 'p': kinds = "-"; break;
      case 'e':
      case 'f':
      case 'g':
      case 'E':
      case 'G': kinds = "-+ #0"; break;
      default: break;
    }
    if (!kinds) {
      out->append(kMismatch);
      faults.add(text, param, "unknown conversion");
      continue;
    }
    // Taken before ok is looked at, so that a bad "*" does not shift the parameters of later
    // conversions.
    const nv_arg* a = cursor.next();
    if (!ok) {
      out->append(kMismatch);
      faults.add(text, param, "width or precision \"*\" without a number");
      continue;
    }
    std::string spec = "%";
    // Flags that do not apply are dropped, since C leaves pairs such as "#" with d undefined:
    // "%#5d" is passed on as "%5lld".
    for (char f : flags)
      if (std::strchr(kinds, f)) spec.push_back(f);
    if (has_width) spec += std::to_string(width);
    if (has_precision && conv != 'c' && conv != 'p') {
      spec.push_back('.');
      spec += std::to_string(precision);
    }
    bool fits = false;
    switch (conv) {
      case 'd':
      case 'i':
        // The length modifiers of the text were skipped; "ll" matches the widened value, so "%hd"
        // prints the whole number, not its low 16 bits.
        if ((fits = is_integer(a))) append_one(out, spec + "lld", as_signed(a));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        if ((fits = is_integer(a))) append_one(out, spec + "ll" + conv, as_unsigned(a));
        break;
      case 'c':
        // Only the low byte counts: 321 prints as "A" (65). A zero byte is kept, because
        // append_one appends by length.
        if ((fits = is_integer(a)))
          append_one(out, spec + "c", static_cast<int>(static_cast<unsigned char>(as_signed(a))));
        break;
      case 's':
        if ((fits = a && a->kind == NV_ARG_STR)) append_one(out, spec + "s", a->v.s ? a->v.s : "(null)");
        break;
      case 'p':
        if ((fits = a && (a->kind == NV_ARG_PTR || a->kind == NV_ARG_STR)))
          append_one(out, spec + "p", a->kind == NV_ARG_PTR ? a->v.p : static_cast<const void*>(a->v.s));
        break;
      default:  // e f g E G
        if ((fits = a && a->kind == NV_ARG_DBL)) append_one(out, spec + conv, a->v.d);
        break;
    }
    // A null here means that the parameters ran out, otherwise the kind was wrong; the log tells
    // the two apart.
    if (!fits) {
      out->append(kMismatch);
      faults.add(text, param, a ? "the parameter is of another kind" : "no parameter left");
    }
  }
  faults.log(fmt);
}

}  // namespace nvrt

// Returns the number of characters stored, not the number needed as snprintf does: a text of 10
// characters with size 8 stores 7 and the terminator, and returns 7.
extern "C" int nv_format(char* out, size_t size, const char* fmt, const struct nv_arg* args, int nargs) {
  if (!out || size == 0) return 0;
  std::string text;
  nvrt::format_append(&text, fmt, args, nargs);
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}
