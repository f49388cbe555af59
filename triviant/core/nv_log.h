// The diagnostic log "NV_LOG.LOG": one line per condition worth keeping for
// whoever supports an installation. Every call opens the file, appends one
// line and closes it again, so the file is complete on disk after every
// line. A file that is missing (or cannot be read) is created anew with an
// eight-line header. Lines end in CR LF.
#ifndef TRIVIANT_CORE_NV_LOG_H_
#define TRIVIANT_CORE_NV_LOG_H_

#include "host/nvformat.h"

// Appends one line: date, time, title and version, then the message built
// from format and the parameters (type-safe, cut to 511 characters).
// Returns the number of characters of the message part written (message and
// line end), or -1 when the file cannot be opened.
int write_log_args(const char* title, const char* version, const char* format, const nv_arg* args, int nargs);

template <class... A>
inline int write_log(const char* title, const char* version, const char* format, const A&... a) {
  nv_args<A...> p(a...);
  return write_log_args(title, version, format, p.v, p.count());
}

// Fixes the log's file name and the support contact named in its header.
// Takes effect only on its first call after load or after
// reset_log_identity.
void set_log_identity(const char* path, const char* contact);
void reset_log_identity();

// Exported: formats its arguments, adds one "\n" and hands the text to the
// host's debugging output. Nothing goes to the log file.
__attribute__((visibility("default"))) void DebugLog(const char* format, ...);

#endif  // TRIVIANT_CORE_NV_LOG_H_
