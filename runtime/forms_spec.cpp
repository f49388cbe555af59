// Parsing of a form's field list.
#include "runtime/forms_spec.h"

#include <cctype>

namespace nvrt {

namespace {

constexpr size_t kMaxName = 23;
constexpr int kMaxLength = 4096;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool parse_number(std::string_view text, int* value) {
  if (text.empty() || text.size() > 5) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > kMaxLength) return false;
  *value = v;
  return true;
}

// True when the word could stand inside an attribute list: an attribute
// (with or without the ")" that ends the list) or a lone ")".
bool attribute_word(std::string_view word) {
  if (word == ")") return true;
  if (!word.empty() && word.back() == ')') word.remove_suffix(1);
  return word == "MULTICHOICE" || word.starts_with("MIN=") || word.starts_with("MAX=") ||
         word.starts_with("ALT=");
}

// The word that starts at the first non-blank byte from pos on.
std::string_view next_word(std::string_view spec, size_t pos) {
  while (pos < spec.size() && is_space(spec[pos])) pos++;
  size_t end = pos;
  while (end < spec.size() && !is_space(spec[end])) end++;
  return spec.substr(pos, end - pos);
}

// Takes one attribute word at pos (pos at its first character). Sets
// *closed when the word ends the field's attribute list.
std::string_view take_word(std::string_view spec, size_t* pos, bool* closed) {
  size_t start = *pos;
  size_t end = start;
  while (end < spec.size() && !is_space(spec[end])) end++;
  std::string_view word = spec.substr(start, end - start);
  *pos = end;
  *closed = false;
  // A ")" that closes a "(" of the word itself belongs to the word. A
  // choice may end in ")" of its own ("ALT=SMILE:-)"): the list goes on
  // when the next word is one more attribute.
  int depth = 0;
  for (size_t i = 0; i < word.size(); i++) {
    if (word[i] == '(') depth++;
    if (word[i] == ')') {
      if (depth > 0) {
        depth--;
      } else if (i + 1 == word.size()) {
        if (word.starts_with("ALT=") && attribute_word(next_word(spec, end))) return word;
        *closed = true;
        return word.substr(0, i);
      }
    }
  }
  return word;
}

bool fail(std::string* error, std::string reason, std::vector<FormField>* fields) {
  fields->clear();
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

bool parse_form_spec(std::string_view spec, std::vector<FormField>* fields, std::string* error) {
  fields->clear();
  size_t pos = 0;
  while (true) {
    while (pos < spec.size() && is_space(spec[pos])) pos++;
    if (pos >= spec.size()) break;
    size_t start = pos;
    while (pos < spec.size() && !is_space(spec[pos]) && spec[pos] != '(') pos++;
    FormField field;
    field.name = std::string(spec.substr(start, pos - start));
    if (field.name.empty()) return fail(error, "a field without a name", fields);
    if (field.name.size() > kMaxName) return fail(error, "field name too long: " + field.name, fields);
    for (const FormField& f : *fields) {
      if (f.name == field.name) return fail(error, "field given twice: " + field.name, fields);
    }
    if (pos < spec.size() && spec[pos] == '(') {
      pos++;
      bool closed = false;
      while (!closed) {
        while (pos < spec.size() && is_space(spec[pos])) pos++;
        if (pos >= spec.size()) return fail(error, "unclosed attribute list of " + field.name, fields);
        std::string_view word = take_word(spec, &pos, &closed);
        if (word.empty()) continue;  // a bare ")"
        std::string_view key = word.substr(0, word.find('='));
        std::string_view value = key.size() < word.size() ? word.substr(key.size() + 1) : std::string_view();
        bool ok = true;
        if (key == "MIN" && key.size() < word.size()) {
          ok = parse_number(value, &field.min);
        } else if (key == "MAX" && key.size() < word.size()) {
          ok = parse_number(value, &field.max);
        } else if (key == "ALT" && key.size() < word.size()) {
          field.alts.emplace_back(value);
        } else if (word == "MULTICHOICE") {
          field.multichoice = true;
        } else {
          return fail(error, "unknown attribute of " + field.name + ": " + std::string(word), fields);
        }
        if (!ok) {
          return fail(error, "bad number in " + field.name + ": " + std::string(word), fields);
        }
      }
    }
    fields->push_back(std::move(field));
  }
  if (fields->empty()) return fail(error, "no fields", fields);
  return true;
}

}  // namespace nvrt
