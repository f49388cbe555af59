// Splitting an answer field into its accepted forms.
#include "modules/trivia/answer_forms.h"

#include <algorithm>

#include "host/ascii_case.h"

namespace trivia {

namespace {

// In code page 437 the byte 0xff is the no-break space, so it counts as a blank too.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\xff'; }

std::string trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Where " or " stands in s as a word of its own (any letter case), or npos.
size_t find_or(const std::string& s) {
  // Starting at 1 leaves room for the blank before, and i + 3 asks for a character after the blank
  // that follows.
  for (size_t i = 1; i + 3 < s.size(); ++i)
    if (blank(s[i - 1]) && ascii_lower(s[i]) == 'o' && ascii_lower(s[i + 1]) == 'r' && blank(s[i + 2]))
      return i - 1;
  return std::string::npos;
}

void add(std::vector<std::string>* forms, std::string form) {
  // Forms are compared byte for byte, so "Paris" and "paris" both stay.
  if (form.empty() || std::find(forms->begin(), forms->end(), form) != forms->end()) return;
  forms->push_back(std::move(form));
}

// The parts of one written form.
void add_parts(const std::string& form, std::vector<std::string>* forms) {
  // "A (B)": the parenthesis closes the form.
  size_t open = form.rfind('(');
  if (open != std::string::npos && open > 0 && form.back() == ')') {
    std::string a = trimmed(std::string_view(form).substr(0, open));
    std::string b = trimmed(std::string_view(form).substr(open + 1, form.size() - open - 2));
    if (!a.empty() && !b.empty()) {
      add(forms, a);
      add(forms, b);
      // rfind took the last parenthesis, so "A (B) (C)" gives "A (B)" and "C" here, then A and B
      // from the first part. The text inside is not split further.
      add_parts(a, forms);
    }
    return;
  }
  size_t at = find_or(form);
  if (at != std::string::npos) {
    std::string a = trimmed(std::string_view(form).substr(0, at));
    std::string b = trimmed(std::string_view(form).substr(at + 4));
    if (!a.empty() && !b.empty()) {
      add(forms, a);
      add(forms, b);
      // find_or gives the leftmost "or", so any others are in b: "A or B or C" gives A and "B or
      // C", then B and C.
      add_parts(b, forms);
    }
  }
}

std::vector<std::string> written_forms(std::string_view field) {
  std::vector<std::string> forms;
  size_t pos = 0;
  // With <=, an empty last piece still gets a turn, at pos == size, where substr is valid; add
  // skips it.
  while (pos <= field.size()) {
    size_t bar = field.find('|', pos);
    if (bar == std::string_view::npos) bar = field.size();
    add(&forms, trimmed(field.substr(pos, bar - pos)));
    pos = bar + 1;
  }
  return forms;
}

}  // namespace

std::string shown_answer(std::string_view field) {
  std::vector<std::string> forms = written_forms(field);
  return forms.empty() ? std::string() : forms.front();
}

std::vector<std::string> accepted_forms(std::string_view field) {
  std::vector<std::string> forms = written_forms(field);
  const size_t written = forms.size();
  // The copy is needed: add_parts appends to forms, which may reallocate and leave a reference to
  // forms[i] dangling.
  for (size_t i = 0; i < written; ++i) add_parts(std::string(forms[i]), &forms);
  return forms;
}

}  // namespace trivia
