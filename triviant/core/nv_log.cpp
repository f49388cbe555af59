// The diagnostic log and the debugging output.
#include "triviant/core/nv_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/clock.h"
#include "host/files.h"
#include "host/notices.h"
#include "host/text.h"

namespace {

// Appends lines to the diagnostic log and hands debugging texts to the host. log_path and
// support_contact are shared state: set_log_identity fixes them, and write_log_args uses them to
// find the file and to fill the header of a new one. Messages are built in static buffers, so two
// calls must not overlap.
char log_path[80] = "NV_LOG.LOG";
char support_contact[80] = "Norvane BBS";
int32_t identity_set = 0;

// The message part of the line being written, and the DebugLog text.
char message_buffer[512];
char debug_buffer[512];

void write_header(FILE* file) {
  fprintf(file, ":\n");
  fprintf(file, ": File: %s\n", log_path);
  fprintf(file, ": Date: %s\n", ncedat(today()));
  fprintf(file, ":\n");
  fprintf(file, ": Comments: This file contains a log of information that may be useful\n");
  fprintf(file, ":           when phoning %s for technical support.  Please do\n", support_contact);
  fprintf(file, ":           not edit or erase this file.\n");
  fprintf(file, ":\n");
}

}  // namespace

int write_log_args(const char* title, const char* version, const char* format, const nv_arg* args,
                   int nargs) {
  FILE* file;
  if (nv_access(log_path, 4) == 0) {
    file = nv_fopen(log_path, "at");
    if (file == nullptr) return -1;
  } else {
    // Missing or unreadable: start afresh, which empties an unreadable file.
    file = nv_fopen(log_path, "wt");
    if (file == nullptr) return -1;
    write_header(file);
  }
  fprintf(file, "%s %s: %s %s: ", ncedat(today()), nctime(now()), title != nullptr ? title : "",
          version != nullptr ? version : "");
  nv_format(message_buffer, sizeof(message_buffer), format != nullptr ? format : "", args, nargs);
  // Only this part is counted for the result: the message "abc" gives 4, however long the date and
  // title before it are.
  int count = fprintf(file, "%s\n", message_buffer);
  fclose(file);
  return count;
}

void set_log_identity(const char* path, const char* contact) {
  if (identity_set == 0) {
    stzcpy(log_path, path != nullptr ? path : "", sizeof(log_path));
    stzcpy(support_contact, contact != nullptr ? contact : "", sizeof(support_contact));
  }
  identity_set = 1;
}

// Clears only the flag. The current path and contact stay in use until set_log_identity is called
// again.
void reset_log_identity() { identity_set = 0; }

void DebugLog(const char* format, ...) {
  if (format == nullptr) format = "";
  va_list ap;
  va_start(ap, format);
  // Keep room for the line end: the text is cut to 510 characters.
  vsnprintf(debug_buffer, sizeof(debug_buffer) - 1, format, ap);
  va_end(ap);
  // A text of 510 characters, the line end and the terminating zero fill the 512 bytes exactly.
  stzcat(debug_buffer, "\n", sizeof(debug_buffer));
  nv_debug_output(debug_buffer);
}
