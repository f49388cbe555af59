// Splitting a form screen at its field markers, and following the cursor.
#include "runtime/forms_screen.h"

#include <algorithm>

namespace nvrt {

namespace {

constexpr size_t kMaxName = 23;
constexpr int kMaxWidth = 255;
constexpr size_t kMaxAttributes = 96;

// Follows where the terminal's cursor stands while the text is drawn.
class CursorTracker {
 public:
  int row() const { return row_; }
  int col() const { return col_; }
  const std::string& attributes() const { return attributes_; }

  void advance(int columns) { col_ += columns; }

  // Takes the byte at text[*i] (and, for an escape sequence, the bytes of
  // the whole sequence); *i is left past what was taken.
  void take(std::string_view text, size_t* i) {
    unsigned char c = static_cast<unsigned char>(text[*i]);
    (*i)++;
    if (c == 27) {
      take_escape(text, i);
    } else if (c == '\n') {
      row_++;
      col_ = 1;
    } else if (c == '\r') {
      col_ = 1;
    } else if (c == '\t') {
      col_ = ((col_ - 1) / 8 + 1) * 8 + 1;
    } else if (c == 8) {
      if (col_ > 1) col_--;
    } else if (c >= 32 && c != 127) {
      col_++;
    }
  }

 private:
  void take_escape(std::string_view text, size_t* i) {
    if (*i >= text.size()) return;
    char c = text[*i];
    (*i)++;
    if (c == '7') {
      saved_row_ = row_;
      saved_col_ = col_;
      return;
    }
    if (c == '8') {
      row_ = saved_row_;
      col_ = saved_col_;
      return;
    }
    if (c != '[') return;
    size_t start = *i - 2;
    std::string params;
    while (*i < text.size()) {
      unsigned char p = static_cast<unsigned char>(text[*i]);
      (*i)++;
      if (p >= 0x40 && p <= 0x7e) {
        csi(static_cast<char>(p), params, text.substr(start, *i - start));
        return;
      }
      params.push_back(static_cast<char>(p));
    }
  }

  static int param(const std::string& params, int index, int fallback) {
    size_t pos = 0;
    for (int k = 0; k < index; k++) {
      pos = params.find(';', pos);
      if (pos == std::string::npos) return fallback;
      pos++;
    }
    int v = 0;
    bool any = false;
    while (pos < params.size() && params[pos] >= '0' && params[pos] <= '9') {
      v = std::min(v * 10 + (params[pos] - '0'), 9999);
      any = true;
      pos++;
    }
    return any && v > 0 ? v : fallback;
  }

  void csi(char final, const std::string& params, std::string_view sequence) {
    switch (final) {
      case 'H':
      case 'f':
        row_ = param(params, 0, 1);
        col_ = param(params, 1, 1);
        break;
      case 'A': row_ = std::max(1, row_ - param(params, 0, 1)); break;
      case 'B': row_ += param(params, 0, 1); break;
      case 'C': col_ += param(params, 0, 1); break;
      case 'D': col_ = std::max(1, col_ - param(params, 0, 1)); break;
      case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
      case 'u':
        row_ = saved_row_;
        col_ = saved_col_;
        break;
      case 'r':
        row_ = 1;
        col_ = 1;
        break;
      case 'm':
        if (params.empty() || params == "0" || params.rfind("0;", 0) == 0 ||
            attributes_.size() + sequence.size() > kMaxAttributes) {
          attributes_.assign(sequence);
        } else {
          attributes_.append(sequence);
        }
        break;
      default: break;
    }
  }

  int row_ = 1;
  int col_ = 1;
  int saved_row_ = 1;
  int saved_col_ = 1;
  std::string attributes_;
};

std::string where(const CursorTracker& t) {
  return "row " + std::to_string(t.row()) + " column " + std::to_string(t.col());
}

bool fail(std::string* error, std::string reason, FormScreen* screen) {
  screen->pieces.clear();
  screen->fields.clear();
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

bool parse_form_screen(std::string_view text, FormScreen* screen, std::string* error) {
  screen->pieces.assign(1, std::string());
  screen->fields.clear();
  CursorTracker cursor;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      size_t start = i;
      cursor.take(text, &i);
      screen->pieces.back().append(text.substr(start, i - start));
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      screen->pieces.back().push_back('{');
      cursor.advance(1);
      i += 2;
      continue;
    }
    size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos)
      return fail(error, "field marker not closed at " + where(cursor), screen);
    std::string_view inner = text.substr(i + 1, close - i - 1);
    ScreenField field;
    field.row = cursor.row();
    field.col = cursor.col();
    field.attributes = cursor.attributes();
    size_t colon = inner.find(':');
    if (colon != std::string_view::npos) {
      field.name = std::string(inner.substr(0, colon));
      std::string_view digits = inner.substr(colon + 1);
      int width = 0;
      bool ok = !digits.empty() && digits.size() <= 3;
      for (char c : digits) {
        if (c < '0' || c > '9') ok = false;
        else width = width * 10 + (c - '0');
      }
      if (!ok || width < 1 || width > kMaxWidth)
        return fail(error, "bad field width at " + where(cursor), screen);
      field.width = width;
    } else {
      size_t end = inner.find_last_not_of('_');
      field.name = end == std::string_view::npos ? std::string() : std::string(inner.substr(0, end + 1));
      field.width = static_cast<int>(inner.size()) + 2;
      if (field.width > kMaxWidth) return fail(error, "field marker too wide at " + where(cursor), screen);
    }
    bool name_ok = !field.name.empty() && field.name.size() <= kMaxName;
    for (char c : field.name) {
      if (c == ' ' || c == '{' || static_cast<unsigned char>(c) < 32) name_ok = false;
    }
    if (!name_ok) return fail(error, "bad field name at " + where(cursor), screen);
    for (const ScreenField& f : screen->fields) {
      if (f.name == field.name)
        return fail(error, "field " + field.name + " marked twice at " + where(cursor), screen);
    }
    cursor.advance(field.width);
    screen->fields.push_back(std::move(field));
    screen->pieces.emplace_back();
    i = close + 1;
  }
  return true;
}

}  // namespace nvrt
