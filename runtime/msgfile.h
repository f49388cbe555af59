// The parser of message files (the format is described in docs/MESSAGES.md).
#ifndef NV_RUNTIME_MSGFILE_H_
#define NV_RUNTIME_MSGFILE_H_

#include <map>
#include <string>
#include <string_view>

namespace nvrt {

// One numbered entry of a message file: a message body, or an option with
// its declared kind.
struct MsgEntry {
  enum Kind { kMessage, kNumber, kYesNo, kText };
  Kind kind = kMessage;
  std::string text;        // the body with escapes resolved, or the raw option value
  long long min = 0;       // kNumber: the declared range
  long long max = 0;
  long long number = 0;    // kNumber: the value; kYesNo: 1 or 0
};

struct MsgContent {
  std::map<int, MsgEntry> entries;
};

// Parses the text of a message file. On a fault returns false and sets
// *line (1-based) and *reason; content is then unspecified.
bool parse_messages(std::string_view text, MsgContent* content, int* line, std::string* reason);

// Reads and parses a file. A file that cannot be read gives line 0 and the
// reason "cannot be read".
bool load_messages(const std::string& path, MsgContent* content, int* line, std::string* reason);

}  // namespace nvrt

#endif  // NV_RUNTIME_MSGFILE_H_
