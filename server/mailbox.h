// Reading a mailbox: the mbox files that the host's mail delivers into
// MAIL/<addressee in lower case>.mbox under the host directory.
//
// A message starts at a line that begins with "From "; its header lines
// follow up to the first empty line, then its body up to the next "From "
// line. A body line that was quoted as ">From " reads back as "From ".
#ifndef NV_SERVER_MAILBOX_H_
#define NV_SERVER_MAILBOX_H_

#include <string>
#include <string_view>
#include <vector>

namespace nvhost {

struct MailMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string date;
  std::string body;  // lines ended by "\n"
};

// Splits the text of an mbox file into its messages. Text before the first
// "From " line is not part of any message and is skipped.
std::vector<MailMessage> parse_mbox(std::string_view text);

// The mailbox file of an addressee under a host directory.
std::string mailbox_path(const std::string& dir, const std::string& addressee);

// Reads and parses a mailbox; no file is an empty mailbox.
std::vector<MailMessage> read_mailbox(const std::string& path);

}  // namespace nvhost

#endif  // NV_SERVER_MAILBOX_H_
