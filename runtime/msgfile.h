// The parser of message files (the format is described in docs/MESSAGES.md).
#ifndef NV_RUNTIME_MSGFILE_H_
#define NV_RUNTIME_MSGFILE_H_

#include <map>
#include <string>
#include <string_view>

namespace nvrt {

// One numbered entry of a message file: a message body, or an option with
// its declared kind.
//
// A fault on an option's line (a value that is not a number or not yes/no,
// a number outside its declared range, a broken declaration) costs only
// that option: the file is read all the same, and the entry keeps the
// fault. A number outside its range is clamped into it and stays usable;
// any other fault leaves the option unusable, so that the reader gives its
// default, as for a missing option.
struct MsgEntry {
  enum Kind { kMessage, kNumber, kYesNo, kText };
  Kind kind = kMessage;
  std::string text;   // the body with escapes resolved, or the raw option value
  long long min = 0;  // kNumber: the declared range
  long long max = 0;
  long long number = 0;  // kNumber: the value (clamped); kYesNo: 1 or 0
  int line = 0;          // the entry's first line in the file (1-based)
  std::string fault;     // what is wrong with the option's line; empty when sound
  bool usable = true;    // false: the option counts as missing
};

struct MsgContent {
  std::map<int, MsgEntry> entries;
};

// Parses the text of a message file. On a fault of the file's structure
// returns false and sets *line (1-based) and *reason; content is then
// unspecified. Faults of single options do not count here (see MsgEntry).
bool parse_messages(std::string_view text, MsgContent* content, int* line, std::string* reason);

// Reads and parses a file. A file that cannot be read gives line 0 and the
// reason "cannot be read".
bool load_messages(const std::string& path, MsgContent* content, int* line, std::string* reason);

}  // namespace nvrt

#endif  // NV_RUNTIME_MSGFILE_H_
