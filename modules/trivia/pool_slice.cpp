// The game's slice of reading: the pool's, then the answers'.
#include "modules/trivia/pool_slice.h"

#include <algorithm>

namespace trivia {

// Runs both readers in every slice: each result is stored before the two are combined, so work
// left in the pool never skips the answers.
bool read_slice(QuestionPool* pool, PoolAnswers* answers, QuestionService* service) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const bool pool_left = pool->slice(QuestionPool::kSliceBatch, QuestionPool::kSliceTime);
  // Stays at zero when the pool overran; tick() still reads its least number then.
  const auto left =
      std::max(std::chrono::microseconds{0},
               kSliceMost - std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
  const bool answers_left = answers->tick(service, QuestionPool::kSliceBatch, left);
  return pool_left || answers_left;
}

}  // namespace trivia
