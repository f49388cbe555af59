// The host's formatter as the runtime uses it inside: the same rules as
// nv_format (host/nvformat.h), appending to a string of any length.
#ifndef NV_RUNTIME_RT_FORMAT_H_
#define NV_RUNTIME_RT_FORMAT_H_

#include <string>

#include "host/nvformat.h"

namespace nvrt {

// Appends fmt formatted with args to out. A conversion that does not fit
// its parameter (kind, or none left) appends "<?>", as does "%n", which is
// never honoured. Such faults are logged in one line per call: the first
// of them, with the start of fmt, and how many more there were.
void format_append(std::string* out, const char* fmt, const nv_arg* args, int nargs);

}  // namespace nvrt

#endif  // NV_RUNTIME_RT_FORMAT_H_
