// The room's pool of other answers: the shipped names, the alias file and
// every answer of the question database, read through the question
// service a bounded number of questions per step so that a large database
// never holds up the host.
//
// Questions are read by number from 1 until the first number without a
// question; later steps look for a question after the last one read and
// read on from there. Answers of questions changed or removed later stay
// in the pool until the game starts again (they only make the check
// stricter), and a database replaced by one of no more questions is read
// again only then.
#ifndef NV_MODULES_TRIVIA_POOL_ANSWERS_H_
#define NV_MODULES_TRIVIA_POOL_ANSWERS_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/question_service.h"

namespace trivia {

class PoolAnswers {
 public:
  // Reads the alias file at a host path (a missing file gives no aliases;
  // *error names a fault) and puts the shipped names in the pool.
  bool open(const std::string& alias_path, std::string* error);
  // Questions a tick reads at least, however slow the machine.
  static constexpr int kTickLeast = 4;

  // Reads at most budget questions.
  void step(QuestionService* service, int budget);
  // The game's tick: questions one after another until the end, budget
  // numbers read, or, past the first kTickLeast, the time most spent (the
  // clock is looked at after each question), so that reading the answers
  // of a large database holds the host's thread up no longer than the
  // game's slice allows (pool_slice.h). True when it stopped at the budget
  // or the time, so that more questions may wait; false once it met the
  // end.
  bool tick(QuestionService* service, int budget, std::chrono::microseconds most);

  const AnswerAliases* aliases() const { return &aliases_; }
  const AnswerPool* pool() const { return &pool_; }

 private:
  AnswerAliases aliases_;
  AnswerPool pool_;
  int32_t next_ = 1;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_POOL_ANSWERS_H_
