#include "modules/trivia/answer_check.h"

namespace trivia {

namespace {

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == 255; }

}  // namespace

std::string normalize_answer(std::string_view answer) {
  std::string out;
  bool gap = false;
  for (unsigned char c : answer) {
    if (blank(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    out += static_cast<char>(c);
  }
  for (std::string_view article : {"the ", "a ", "an "}) {
    if (out.size() > article.size() && out.compare(0, article.size(), article) == 0) {
      out.erase(0, article.size());
      break;
    }
  }
  return out;
}

bool answer_matches(std::string_view typed, std::string_view right) {
  std::string t = normalize_answer(typed);
  return !t.empty() && t == normalize_answer(right);
}

}  // namespace trivia
