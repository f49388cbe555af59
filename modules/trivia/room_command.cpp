// The room's command words and the lines that are commands.
#include "modules/trivia/room_command.h"

#include <cstring>

#include "host/ascii_case.h"

namespace trivia {

namespace {

// The verbs of the room; each alias leaves.
const char* const kVerbs[] = {"help",     "players", "scores", "skip",   "hint",   "repeat",
                              "category", "suggest", "leave",  "review", "accept", "reject"};
const char* const kLeaveWords[] = {"leave", "quit", "exit", "bye", "x"};

std::string lower(std::string s) {
  for (char& c : s) c = ascii_lower(c);
  return s;
}

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Also true for an empty string, so the caller tests for missing numbers separately. Commas and
// spaces pass, as in "3, 5".
bool numbers_only(const std::string& s) { return s.find_first_not_of("0123456789, ") == std::string::npos; }

}  // namespace

bool room_command(const std::string& line, RoomCommand* out) {
  std::string text = trimmed(line);
  const bool slash = !text.empty() && text[0] == '/';
  // Trimmed again, so "/ skip" works like "/skip". A lone "/" leaves an empty verb, which still
  // counts as a command but with known false.
  if (slash) text = trimmed(text.substr(1));
  const size_t gap = text.find_first_of(" \t");
  std::string verb = lower(text.substr(0, gap));
  const std::string rest = gap == std::string::npos ? "" : trimmed(text.substr(gap));
  for (const char* word : kLeaveWords)
    if (verb == word) verb = "leave";
  bool known = false;
  for (const char* v : kVerbs) known = known || verb == v;
  // Only lines without the slash are held to the strict form: "skip" passes, "skip this one" does
  // not, and "accept" needs its numbers. With the slash, the rest is handed on unchecked, and the
  // caller has to look at known and rest. When false is returned, *out is left untouched.
  if (!slash) {
    if (!known) return false;
    const bool takes_words = verb == "category" || verb == "suggest";
    const bool takes_numbers = verb == "accept" || verb == "reject";
    if (!rest.empty() && !takes_words && !(takes_numbers && numbers_only(rest))) return false;
    if (takes_numbers && rest.empty()) return false;
  }
  out->verb = verb;
  out->rest = rest;
  out->known = known;
  return true;
}

}  // namespace trivia
