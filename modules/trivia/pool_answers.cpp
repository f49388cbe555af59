// Filling the room's pool of answers.
#include "modules/trivia/pool_answers.h"

#include <filesystem>

#include "modules/trivia/name_lists.h"

namespace trivia {

// Builds one answer pool from the shipped names, then from the question database, with next_
// carrying the reading position between ticks. Call open() before the first tick, because each
// answer is added with the aliases loaded by then.
bool PoolAnswers::open(const std::string& alias_path, std::string* error) {
  std::error_code ec;
  bool good = true;
  if (std::filesystem::exists(alias_path, ec)) good = aliases_.add_file(alias_path, error);
  add_shipped_names(&pool_, &aliases_);
  return good;
}

void PoolAnswers::step(QuestionService* service, int budget) {
  if (!service->available()) return;
  for (int i = 0; i < budget; ++i) {
    nv_trvnt_question q = service->question(next_);
    if (q.qnum == 0) return;
    // Ends the text inside the fixed array even when the answer fills it.
    q.answer[sizeof q.answer - 1] = 0;
    pool_.add_answer(q.answer, &aliases_);
    ++next_;
  }
}

bool PoolAnswers::tick(QuestionService* service, int budget, std::chrono::microseconds most) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + most;
  for (int read = 1; read <= budget; ++read) {
    const int32_t before = next_;
    step(service, 1);
    // step() leaves next_ alone when the service is unavailable or has no such question.
    if (next_ == before) return false;
    if (read >= kTickLeast && Clock::now() >= until) return true;
  }
  return true;
}

}  // namespace trivia
