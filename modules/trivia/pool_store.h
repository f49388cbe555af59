// The room's pool kept in the game's file between runs, so that a restart
// does not read a large database again from its first question.
//
// The file holds the category names by the pool's ids, the ids by question
// number in pieces of QuestionPool::kKeptChunk (one byte a question), the
// number of questions and whether the pool was whole. A save writes the
// pieces given, in one transaction; the pool counts as whole in the file
// only when that save leaves no changed piece unwritten.
//
// A save does not wait for the disk (GameFile::begin with flush=false): the
// kept pool is only a shortcut, checked against the database at the start,
// so a power cut that loses the last saves leaves the one before them (or
// none), and the next start reads again what they held; the next flushed
// commit of the game (a score, an asked question) takes them to the disk.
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

// The changed pieces one save of the game writes at most (64 KiB), so that
// a save holds the host up about as long as a slice of the reading; the
// rest wait for the next save.
constexpr size_t kSavePieces = 16;
// Writes the first `most` pieces that changed and takes them off the pool's
// changed ones. False when the file refused it (the pool untouched).
bool save_changed(GameFile* file, QuestionPool* pool, size_t most);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_POOL_STORE_H_
