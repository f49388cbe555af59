// The pool of questions as the room sees it through the question
// service's exports: how many questions each category holds, and the key
// of each question.
//
// The pool is read by question number (NV_trvnt_get_question, 1 to N
// without gaps), a bounded number of questions per step, so that a large
// database never holds up the host: the room calls step() on its timer.
// Once read through, each step first checks that the number of questions
// is unchanged (question N there, N + 1 not) and starts a new reading when
// it changed; the sizes of the last complete reading stay in force until
// the new one is complete.
#ifndef NV_MODULES_TRIVIA_QUESTION_POOL_H_
#define NV_MODULES_TRIVIA_QUESTION_POOL_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"
#include "modules/trivia/question_service.h"

namespace trivia {

// The key of a question: a 64-bit hash of its category, text and answer,
// which stays the same when questions are renumbered.
int64_t question_key(const nv_trvnt_question& q);

class QuestionPool {
 public:
  struct Entry {
    int32_t qnum;
    int64_t key;
  };

  explicit QuestionPool(QuestionService* service) : service_(service) {}

  // Reads at most budget questions. Returns true when a complete reading
  // is in force.
  bool step(int budget);
  bool known() const { return known_; }
  // The number of questions of a category (stored form); -1 while no
  // reading is complete.
  int64_t size(const std::string& category) const;
  // The questions of a category in number order, as last read.
  const std::vector<Entry>& entries(const std::string& category) const;

 private:
  QuestionService* service_;
  bool known_ = false;
  int32_t total_ = 0;
  std::map<std::string, std::vector<Entry>> pool_;
  // The reading in progress.
  bool reading_ = false;
  int32_t next_ = 1;
  std::map<std::string, std::vector<Entry>> partial_;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_QUESTION_POOL_H_
