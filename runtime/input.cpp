// The typed line being handled: input, margc, margv and the command-
// character walk; the host's default event handling.
#include "host/input.h"

#include <cstring>

#include "host/modules.h"
#include "host/users.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

extern "C" {
char input[256];
int margc = 0;
char* margv[64];
int status = 0;
}

namespace nvrt {

namespace {

char words[256];  // margv points into this copy of the line
size_t walk = 0;  // the command-character position in input
char empty_word[1];

bool blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks() {
  while (input[walk] && blank(input[walk])) ++walk;
}

}  // namespace

void set_input_line(std::string_view text, bool parse) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  size_t n = text.size() < sizeof input - 1 ? text.size() : sizeof input - 1;
  std::memcpy(input, text.data(), n);
  input[n] = '\0';
  n = std::strlen(input);  // a zero byte ends the line
  walk = 0;
  margc = 0;
  for (char*& w : margv) w = empty_word;
  if (!parse) return;
  std::memcpy(words, input, n + 1);
  size_t i = 0;
  while (i < n && margc < 64) {
    while (i < n && blank(words[i])) words[i++] = '\0';
    if (i >= n) break;
    margv[margc++] = &words[i];
    while (i < n && !blank(words[i])) ++i;
  }
  while (i < n) {  // words beyond the 64th stay in the last one
    if (blank(words[i]) && margc < 64) words[i] = '\0';
    ++i;
  }
}

}  // namespace nvrt

extern "C" {

void bgncnc(void) { nvrt::walk = 0; }

char cncchr(void) {
  nvrt::skip_blanks();
  char c = input[nvrt::walk];
  if (!c) return 0;
  ++nvrt::walk;
  return nvrt::ascii_upper(c);
}

char morcnc(void) {
  nvrt::skip_blanks();
  return nvrt::ascii_upper(input[nvrt::walk]);
}

char* cncall(void) {
  nvrt::skip_blanks();
  char* rest = &input[nvrt::walk];
  nvrt::walk = std::strlen(input);
  return rest;
}

int endcnc(void) {
  nvrt::skip_blanks();
  return input[nvrt::walk] == '\0';
}

void dfsthn(void) {
  if (status != STATUS_REPROMPT || usrnum < 0 || !nvrt::channel_of(usrnum)) return;
  // A screen that was left asks for a fresh prompt: an empty line, as if
  // the user had pressed Enter.
  int channel = usrnum;
  nvrt::State& s = nvrt::rt();
  int state = usrptr->state;
  if (state < 0 || static_cast<size_t>(state) >= s.modules.size()) {
    nvrt::return_to_top(channel);
    return;
  }
  module_record* m = s.modules[static_cast<size_t>(state)];
  nvrt::set_input_line("", true);
  if (!m || !m->input) return;
  if (m->input() == 0 && state != 0) nvrt::return_to_top(channel);
}

}  // extern "C"
