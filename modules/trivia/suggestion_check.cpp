// Finding a suggested question among the known ones.
#include "modules/trivia/suggestion_check.h"

#include "host/letters_and_digits.h"

namespace trivia {

KnownQuestion known_question(const std::string& category, const std::string& question,
                             QuestionService* service, const QuestionPool& pool, SuggestionBox* box) {
  const std::string wanted = letters_and_digits(question);
  for (const Suggestion& s : box->waiting())
    if (s.category == category && letters_and_digits(s.question) == wanted) return KnownQuestion::kWaiting;
  // The pool is asked for the name with byte 255 in place of each blank, while the box is compared
  // with the category as typed.
  std::string stored = category;
  for (char& c : stored)
    if (c == ' ') c = static_cast<char>(255);
  const uint8_t id = pool.id_of(stored);
  // With no id for the category there is nothing to search, so the question counts as new.
  if (id == 0) return KnownQuestion::kNew;
  for (int32_t qnum = 1; qnum <= pool.total(); ++qnum) {
    // Comparing ids first spares a service call for each question of another category.
    if (pool.id_at(qnum) != id) continue;
    nv_trvnt_question q = service->question(qnum);
    if (q.qnum != 0 && letters_and_digits(q.text) == wanted) return KnownQuestion::kInDatabase;
  }
  return KnownQuestion::kNew;
}

}  // namespace trivia
