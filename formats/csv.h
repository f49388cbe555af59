// CSV as RFC 4180 describes it: records of comma-separated fields, each
// field either plain or enclosed in double quotes, in which a doubled quote
// stands for one quote and commas and line ends are part of the field.
//
// The reader accepts CR LF, LF and CR line ends, skips a UTF-8 byte order mark
// at the start and skips lines that are entirely empty. Every record knows
// the line it starts on (counted from 1), so that faults in its fields can
// be reported by line. A malformed file (a quote inside a plain field, text
// after a closing quote, a quoted field still open at the end) is refused
// with the line of the fault; nothing is returned then.
#ifndef NV_FORMATS_CSV_H_
#define NV_FORMATS_CSV_H_

#include <string>
#include <string_view>
#include <vector>

namespace nvqdb {

struct CsvRecord {
  int line = 0;                     // the line the record starts on
  std::vector<std::string> fields;  // at least one
};

struct CsvResult {
  bool ok = true;
  std::vector<CsvRecord> records;
  int error_line = 0;  // when !ok: the line of the fault
  std::string error;   // when !ok: what is wrong, e.g. "unterminated quoted field"
};

// Splits data into records.
CsvResult read_csv(std::string_view data);

// One field as the writer puts it: quoted (with quotes doubled) when it
// holds a comma, a quote, a CR or LF, or leading or trailing blanks;
// otherwise as it is.
std::string csv_field(std::string_view text);

// A whole record: the fields joined by commas, ended by CR LF.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace nvqdb

#endif  // NV_FORMATS_CSV_H_
