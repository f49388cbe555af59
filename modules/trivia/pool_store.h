// The room's pool kept in the game's file between runs, so that a restart
// does not read a large database again from its first question.
//
// The file holds the category names by the pool's ids, the ids by question
// number in pieces of QuestionPool::kKeptChunk (one byte a question), the
// number of questions and whether the pool was whole. A save writes the
// pieces that changed, in one transaction.
#ifndef NV_MODULES_TRIVIA_POOL_STORE_H_
#define NV_MODULES_TRIVIA_POOL_STORE_H_

#include <cstdint>
#include <set>

#include "modules/trivia/game_file.h"
#include "modules/trivia/question_pool.h"

namespace trivia {

// Gives the pool what the file keeps. False (the pool untouched) when the
// file keeps none, or none that is whole.
bool load_pool(GameFile* file, QuestionPool* pool);
// Writes the pieces given and the rest of the pool's state. False when the
// file refused it (nothing is written then).
bool save_pool(GameFile* file, const QuestionPool& pool, const std::set<int64_t>& pieces);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_POOL_STORE_H_
