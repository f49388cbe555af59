// Operator lines: notices and errors of nvhost on standard error, each with
// a local time stamp ("2026-12-22 12:00:00 text").
//
// Under journald (JOURNAL_STREAM names the device and inode of standard
// error, as systemd sets it) the journal stamps every line itself, so the
// lines go out without a stamp of their own.
//
// Every line goes through log_text first: the lines carry what callers
// and clients send (addresses, names, Origin headers, terminal types), and
// none of it may drive the operator's terminal. A line equal to the one
// before is counted, not written again; the count comes before the next
// different line ("... repeated 8000 times").
#ifndef NV_SERVER_OPLOG_H_
#define NV_SERVER_OPLOG_H_

#include <string>
#include <string_view>
#include <vector>

namespace nvhost {

void oplog(std::string_view text);

// A line that already begins with the stamp (the runtime's log lines):
// written as it is, or without the stamp under journald.
void oplog_stamped(std::string_view line);

// True when standard error is the journal's stream (read once).
bool logging_to_journal();

// Text as the log shows it: each control byte (0 to 31, 127) and each C1
// control in UTF-8 (U+0080 to U+009F) becomes a blank.
std::string log_text(std::string_view text);

// The lines to write for each line logged, with repeats counted.
class RepeatCounter {
 public:
  // The lines to write now for line: none when it repeats the last one.
  std::vector<std::string> take(std::string_view line);
  // The count of repeats not yet written, as a line ("" when none).
  std::string flush();

 private:
  std::string last_;
  long repeats_ = 0;
};

}  // namespace nvhost

#endif  // NV_SERVER_OPLOG_H_
