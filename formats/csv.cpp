// Reading and writing CSV records.
#include "formats/csv.h"

#include <sstream>

namespace nvqdb {

// The first peek finds an empty buffer and so already reads from the stream, which must therefore
// be ready when the reader is built. All three bytes have to match before any is skipped;
// otherwise reading starts at byte 0.
CsvReader::CsvReader(std::istream& in) : in_(in) {
  if (peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) pos_ = 3;
}

// Reached from peek when the byte wanted is not buffered. It drops the bytes before pos_ and
// appends blocks until index ahead exists or the stream ends, so memory holds little more than the
// current block and fields never point into buf_.
int CsvReader::refill(size_t ahead) {
  if (!end_) {
    buf_.erase(0, pos_);
    pos_ = 0;
    char chunk[65536];
    while (buf_.size() <= ahead && !end_) {
      in_.read(chunk, sizeof chunk);
      buf_.append(chunk, static_cast<size_t>(in_.gcount()));
      // A short last read puts the stream in a failed state, but its bytes were appended above, so
      // none are lost.
      end_ = in_.gcount() == 0 || !in_;
    }
  }
  return pos_ + ahead < buf_.size() ? static_cast<unsigned char>(buf_[pos_ + ahead]) : -1;
}

bool CsvReader::next(CsvRecord* record) {
  // A fault is final: without this check a further call would go on from the middle of the broken
  // record.
  if (failed_) return false;
  while (peek(0) >= 0 && at_line_end()) skip_line_end();  // empty lines
  if (peek(0) < 0) return false;
  record->line = line_;
  record->fields.clear();
  return read_record(record);
}

// CR LF, LF, or a CR alone (old Mac files and some spreadsheets).
bool CsvReader::at_line_end() { return peek(0) == '\n' || peek(0) == '\r'; }

bool CsvReader::crlf_here() { return peek(0) == '\r' && peek(1) == '\n'; }

void CsvReader::skip_line_end() {
  pos_ += crlf_here() ? 2 : 1;
  ++line_;
}

bool CsvReader::fail(int line, const char* what) {
  failed_ = true;
  error_line_ = line;
  error_ = what;
  return false;
}

// Reads fields up to the end of the record (line end or end of data).
bool CsvReader::read_record(CsvRecord* record) {
  // A comma always leads to one more field, even at the end of the data: "a," gives "a" and an
  // empty field.
  for (;;) {
    std::string field;
    if (peek(0) == '"') {
      if (!read_quoted(&field)) return false;
    } else {
      if (!read_plain(&field)) return false;
    }
    record->fields.push_back(std::move(field));
    if (peek(0) < 0) return true;
    if (peek(0) == ',') {
      ++pos_;
      continue;
    }
    skip_line_end();  // read_* stop only at a comma, a line end or the end
    return true;
  }
}

// Both readers take the bytes that need no look in runs, straight from the
// buffer, and look at the others one at a time.
bool CsvReader::read_plain(std::string* field) {
  for (;;) {
    const char* from = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
    const char* p = from;
    while (p < end && *p != ',' && *p != '\n' && *p != '\r' && *p != '"') ++p;
    field->append(from, p);
    pos_ += static_cast<size_t>(p - from);
    if (p < end) {
      if (*p == '"') return fail(line_, "a quote inside a field that does not start with one");
      return true;  // a comma or a line end
    }
    if (peek(0) < 0) return true;  // the end of the data
  }
}

bool CsvReader::read_quoted(std::string* field) {
  const int opened = line_;
  ++pos_;  // the opening quote
  for (;;) {
    const char* from = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
    const char* p = from;
    while (p < end && *p != '"' && *p != '\n' && *p != '\r') ++p;
    field->append(from, p);
    pos_ += static_cast<size_t>(p - from);
    const int c = peek(0);
    if (c < 0) return fail(opened, "a quoted field is not closed");
    if (c == '"') {
      if (peek(1) == '"') {
        *field += '"';
        pos_ += 2;
        continue;
      }
      ++pos_;  // the closing quote
      if (peek(0) >= 0 && peek(0) != ',' && !at_line_end())
        return fail(line_, "text after the closing quote of a field");
      return true;
    }
    // A line end, or any byte when the run met the end of the buffer.
    if (c == '\n' || (c == '\r' && !crlf_here())) ++line_;
    *field += static_cast<char>(c);
    ++pos_;
  }
}

CsvResult read_csv(std::string_view data) {
  std::istringstream in{std::string(data)};
  CsvReader reader(in);
  CsvResult result;
  CsvRecord record;
  while (reader.next(&record)) result.records.push_back(record);
  if (reader.failed()) {
    result.ok = false;
    result.error_line = reader.error_line();
    result.error = reader.error();
    // Records read before the fault are dropped, so a caller never gets part of a file.
    result.records.clear();
  }
  return result;
}

std::string csv_field(std::string_view text) {
  std::string out;
  append_csv_field(text, &out);
  return out;
}

void append_csv_field(std::string_view text, std::string* out) {
  // One pass over the text (find_first_of would search the four bytes
  // at every byte).
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (size_t i = 0; i < text.size() && !quote; ++i) {
    const char c = text[i];
    quote = c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

std::string csv_record(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace nvqdb
