// Editing the answer of one form field.
#include "runtime/forms_field.h"

#include "host/ascii_case.h"

namespace nvrt {

namespace {

bool starts_with_folded(const std::string& text, const std::string& start) {
  if (start.size() > text.size()) return false;
  for (size_t i = 0; i < start.size(); i++) {
    if (ascii_upper(text[i]) != ascii_upper(start[i])) return false;
  }
  return true;
}

bool set_value(FieldState* f, const std::string& value) {
  bool changed = f->value != value;
  f->value = value;
  f->pos = static_cast<int>(f->value.size());
  return changed;
}

// The answer for the typed start text: the first choice that begins with
// it, else the text itself.
bool match_typed(FieldState* f, const std::vector<std::string>& alts) {
  for (const std::string& alt : alts) {
    if (starts_with_folded(alt, f->typed)) return set_value(f, alt);
  }
  return set_value(f, f->typed);
}

}  // namespace

bool field_type(FieldState* f, unsigned char ch, int max, bool insert) {
  size_t len = f->value.size();
  size_t pos = static_cast<size_t>(f->pos);
  if (insert || pos >= len) {
    if (static_cast<int>(len) >= max) return false;
    f->value.insert(pos, 1, static_cast<char>(ch));
  } else {
    f->value[pos] = static_cast<char>(ch);
  }
  f->pos++;
  return true;
}

bool field_backspace(FieldState* f) {
  if (f->pos <= 0) return false;
  f->value.erase(static_cast<size_t>(f->pos - 1), 1);
  f->pos--;
  return true;
}

bool field_delete(FieldState* f) {
  if (f->pos >= static_cast<int>(f->value.size())) return false;
  f->value.erase(static_cast<size_t>(f->pos), 1);
  return true;
}

bool field_left(FieldState* f) {
  if (f->pos <= 0) return false;
  f->pos--;
  return true;
}

bool field_right(FieldState* f) {
  if (f->pos >= static_cast<int>(f->value.size())) return false;
  f->pos++;
  return true;
}

bool field_home(FieldState* f) {
  if (f->pos == 0) return false;
  f->pos = 0;
  return true;
}

bool field_end(FieldState* f) {
  int len = static_cast<int>(f->value.size());
  if (f->pos == len) return false;
  f->pos = len;
  return true;
}

bool choice_next(FieldState* f, const std::vector<std::string>& alts) {
  f->typed.clear();
  if (alts.empty()) return false;
  size_t next = 0;
  for (size_t i = 0; i < alts.size(); i++) {
    if (alts[i].size() == f->value.size() && starts_with_folded(alts[i], f->value)) {
      next = (i + 1) % alts.size();
      break;
    }
  }
  return set_value(f, alts[next]);
}

bool choice_type(FieldState* f, unsigned char ch, int max, const std::vector<std::string>& alts) {
  if (static_cast<int>(f->typed.size()) >= max) return false;
  f->typed.push_back(static_cast<char>(ch));
  return match_typed(f, alts);
}

bool choice_backspace(FieldState* f, const std::vector<std::string>& alts) {
  if (f->typed.empty()) return false;
  f->typed.pop_back();
  if (f->typed.empty()) {
    f->pos = static_cast<int>(f->value.size());
    return false;
  }
  return match_typed(f, alts);
}

}  // namespace nvrt
