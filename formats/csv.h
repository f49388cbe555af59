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

#include <istream>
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

// Reads records one at a time from a stream of any size, holding one
// record (and a read buffer) at a time.
class CsvReader {
 public:
  explicit CsvReader(std::istream& in);
  // The next record; false at the end of the data or at a fault.
  bool next(CsvRecord* record);
  bool failed() const { return failed_; }
  int error_line() const { return error_line_; }
  const std::string& error() const { return error_; }

 private:
  // The byte ahead of the current one, -1 past the end.
  int peek(size_t ahead) {
    return pos_ + ahead < buf_.size() ? static_cast<unsigned char>(buf_[pos_ + ahead]) : refill(ahead);
  }
  int refill(size_t ahead);
  bool at_line_end();
  bool crlf_here();  // a CR LF pair stands at the current byte
  void skip_line_end();
  bool fail(int line, const char* what);
  bool read_record(CsvRecord* record);
  bool read_plain(std::string* field);
  bool read_quoted(std::string* field);

  std::istream& in_;
  std::string buf_;
  size_t pos_ = 0;
  bool end_ = false;
  int line_ = 1;
  bool failed_ = false;
  int error_line_ = 0;
  std::string error_;
};

// Splits data into records.
CsvResult read_csv(std::string_view data);

// One field as the writer puts it: quoted (with quotes doubled) when it
// holds a comma, a quote, a CR or LF, or leading or trailing blanks;
// otherwise as it is.
std::string csv_field(std::string_view text);
// The same appended to *out.
void append_csv_field(std::string_view text, std::string* out);

// A whole record: the fields joined by commas, ended by CR LF.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace nvqdb

#endif  // NV_FORMATS_CSV_H_
