// Operator lines: notices and errors of nvhost on standard error, each with
// a local time stamp ("2026-12-22 12:00:00 text").
//
// Under journald (JOURNAL_STREAM names the device and inode of standard
// error, as systemd sets it) the journal stamps every line itself, so the
// lines go out without a stamp of their own.
#ifndef NV_SERVER_OPLOG_H_
#define NV_SERVER_OPLOG_H_

#include <string_view>

namespace nvhost {

void oplog(std::string_view text);

// A line that already begins with the stamp (the runtime's log lines):
// written as it is, or without the stamp under journald.
void oplog_stamped(std::string_view line);

// True when standard error is the journal's stream (read once).
bool logging_to_journal();

}  // namespace nvhost

#endif  // NV_SERVER_OPLOG_H_
