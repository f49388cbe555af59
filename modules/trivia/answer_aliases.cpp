// The alias list: reading it, and finding its names in an answer.
#include "modules/trivia/answer_aliases.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "modules/trivia/answer_check.h"

namespace trivia {

// Turns lines of names into a table keyed by a name's first word and looks names up in it for the
// answer check. add_file reads a file whole and hands it to add_text, which stores each name of a
// group with the group's first name as its meaning; replace_at then tests the entries filed under
// one word of an answer. Good lines stay in the table even when the result is false, and only the
// first faulty line is reported.
bool AnswerAliases::add_text(std::string_view text, std::string* error) {
  bool good = true;
  size_t line_no = 0, pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';') continue;
    std::vector<std::vector<std::string>> names;
    size_t at = 0;
    while (at <= line.size()) {
      size_t eq = line.find('=', at);
      if (eq == std::string_view::npos) eq = line.size();
      // No aliases are passed, so a name is stored as its plain comparison words and earlier
      // groups do not rewrite later ones.
      std::vector<std::string> words = comparison_words(line.substr(at, eq - at), nullptr);
      if (!words.empty()) names.push_back(std::move(words));
      at = eq + 1;
    }
    if (names.size() < 2) {
      if (good && error != nullptr)
        *error = "line " + std::to_string(line_no) + ": an alias needs two names separated by \"=\"";
      good = false;
      continue;
    }
    // The first name stands for itself, so that a shorter name inside it
    // ("United States" in "United States of America") never splits it.
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0 && names[i] == names[0]) continue;
      std::vector<Entry>& list = by_first_[names[i][0]];
      list.push_back(Entry{names[i], names[0]});
      // With this order the first entry that fits in replace_at is also the longest; of two equal
      // phrases the one read earlier wins.
      std::stable_sort(list.begin(), list.end(),
                       [](const Entry& a, const Entry& b) { return a.phrase.size() > b.phrase.size(); });
    }
  }
  return good;
}

bool AnswerAliases::add_file(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  std::string fault;
  if (!add_text(all.str(), &fault)) {
    if (error != nullptr) *error = path + ": " + fault;
    return false;
  }
  return true;
}

const std::vector<std::string>* AnswerAliases::replace_at(const std::vector<std::string>& words, size_t at,
                                                          size_t* took) const {
  // words[at] is read unchecked, so at must be below words.size().
  auto it = by_first_.find(words[at]);
  if (it == by_first_.end()) return nullptr;
  for (const Entry& e : it->second) {
    if (at + e.phrase.size() > words.size()) continue;
    if (!std::equal(e.phrase.begin(), e.phrase.end(), words.begin() + static_cast<long>(at))) continue;
    *took = e.phrase.size();
    // Points into the table: use it before the next add_text, which may move the entries.
    return &e.meaning;
  }
  return nullptr;
}

}  // namespace trivia
