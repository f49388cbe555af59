// Drawing the room's next question without repeats.
//
// Every draw goes through the question service's exports. A question
// already asked in the scope (a category, or "GENERAL") is drawn again, at
// most `redraws` times; when every draw hit an asked question, the pool is
// walked (by number, from a random one, through the exports) for one not
// asked yet, and when there is none either, the scope's memory is
// forgotten and the last draw is taken. Once `share_percent` of the
// scope's pool has been asked (rounded up: 8 of 10 at 80%), the next draw
// forgets the scope's memory first: a new cycle begins. The last questions
// asked stay remembered into the new cycle, so that none of them comes
// straight back: kept_after_forget() of them.
//
// A draw costs a bounded number of row reads of the memory, whatever was
// asked: the count is kept, not counted. Only the walk reads more, and
// only when `redraws` draws in a row hit asked questions.
//
// The pool of a category is its number of questions; the pool of GENERAL
// is the questions of every category that a GENERAL draw has returned. A
// question asked in GENERAL is remembered in its category as well.
// Questions whose answer accepts nothing (see answer_check.h) are never
// taken.
#ifndef NV_MODULES_TRIVIA_QUESTION_DRAW_H_
#define NV_MODULES_TRIVIA_QUESTION_DRAW_H_

#include <string>

#include "include/nv_trvnt.h"
#include "modules/trivia/asked_memory.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"

namespace trivia {

struct DrawOptions {
  int share_percent = 80;
  int redraws = 30;
};

class QuestionDraw {
 public:
  QuestionDraw(QuestionService* service, QuestionPool* pool, AskedMemory* memory)
      : service_(service), pool_(pool), memory_(memory) {}

  // The next question of scope, remembered as asked; qnum 0 when the scope
  // has no question that can be answered.
  nv_trvnt_question draw(const std::string& scope, const DrawOptions& options);

  // The size of a scope's pool; -1 while it is not known.
  int64_t pool_size(const std::string& scope);

  // How many of the last questions asked stay remembered when the memory
  // of a pool of that size is forgotten after need of them were asked: at
  // most AskedMemory::kRecent, fewer than need, at most half the pool.
  static int kept_after_forget(int64_t pool, int64_t need);

 private:
  nv_trvnt_question walk(const std::string& scope);

  QuestionService* service_;
  QuestionPool* pool_;
  AskedMemory* memory_;
  uint32_t walk_start_ = 0;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_QUESTION_DRAW_H_
