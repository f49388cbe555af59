// Reading and writing CSV records.
#include "formats/csv.h"

namespace nvqdb {

namespace {

// Walks the data one character at a time, keeping the line number.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view data) : data_(data) {
    if (data_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  CsvResult run() {
    CsvResult result;
    while (pos_ < data_.size()) {
      if (at_line_end()) {  // an empty line
        skip_line_end();
        continue;
      }
      CsvRecord record;
      record.line = line_;
      if (!read_record(&record)) {
        result.ok = false;
        result.error_line = error_line_;
        result.error = error_;
        result.records.clear();
        return result;
      }
      result.records.push_back(std::move(record));
    }
    return result;
  }

 private:
  // CR LF, LF, or a CR alone (old Mac files and some spreadsheets).
  bool at_line_end() const { return data_[pos_] == '\n' || data_[pos_] == '\r'; }
  bool crlf_at(size_t at) const { return data_[at] == '\r' && at + 1 < data_.size() && data_[at + 1] == '\n'; }
  void skip_line_end() {
    pos_ += crlf_at(pos_) ? 2 : 1;
    ++line_;
  }
  bool fail(int line, const char* what) {
    error_line_ = line;
    error_ = what;
    return false;
  }

  // Reads fields up to the end of the record (line end or end of data).
  bool read_record(CsvRecord* record) {
    for (;;) {
      std::string field;
      if (pos_ < data_.size() && data_[pos_] == '"') {
        if (!read_quoted(&field)) return false;
      } else {
        if (!read_plain(&field)) return false;
      }
      record->fields.push_back(std::move(field));
      if (pos_ >= data_.size()) return true;
      if (data_[pos_] == ',') {
        ++pos_;
        continue;
      }
      skip_line_end();  // read_* stop only at a comma, a line end or the end
      return true;
    }
  }

  bool read_plain(std::string* field) {
    while (pos_ < data_.size() && data_[pos_] != ',' && !at_line_end()) {
      if (data_[pos_] == '"') return fail(line_, "a quote inside a field that does not start with one");
      *field += data_[pos_++];
    }
    return true;
  }

  bool read_quoted(std::string* field) {
    const int opened = line_;
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= data_.size()) return fail(opened, "a quoted field is not closed");
      const char c = data_[pos_];
      if (c == '"') {
        if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '"') {
          *field += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;  // the closing quote
        if (pos_ < data_.size() && data_[pos_] != ',' && !at_line_end())
          return fail(line_, "text after the closing quote of a field");
        return true;
      }
      if (c == '\n' || (c == '\r' && !crlf_at(pos_))) ++line_;
      *field += c;
      ++pos_;
    }
  }

  std::string_view data_;
  size_t pos_ = 0;
  int line_ = 1;
  int error_line_ = 0;
  std::string error_;
};

}  // namespace

CsvResult read_csv(std::string_view data) { return CsvScanner(data).run(); }

std::string csv_field(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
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
