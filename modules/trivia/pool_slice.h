// One slice of the game's reading of the question database while questions
// are left to read: the question pool's slice (question_pool.h, at most
// QuestionPool::kSliceTime), then the other answers' (pool_answers.h) with
// what is left of kSliceMost, so that a slice holds the host's thread up
// about kSliceMost at most (past it by a question of each, or the least
// either reads in a slice when the machine is slow).
#ifndef NV_MODULES_TRIVIA_POOL_SLICE_H_
#define NV_MODULES_TRIVIA_POOL_SLICE_H_

#include <chrono>

#include "modules/trivia/pool_answers.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"

namespace trivia {

constexpr std::chrono::microseconds kSliceMost{500};

// True while either has questions left to read: the game gives the next
// slice QuestionPool::kSliceGapMs later.
bool read_slice(QuestionPool* pool, PoolAnswers* answers, QuestionService* service);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_POOL_SLICE_H_
