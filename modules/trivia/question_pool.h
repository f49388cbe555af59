// The pool of questions as the room sees it through the question
// service's exports: the category of every question number, and how many
// questions each category holds.
//
// The pool is read by question number (NV_trvnt_get_question, 1 to N
// without gaps), at most a budget of questions per step, so that a large
// database never holds up the host: the room calls step() on its timer.
// Each step first looks at the end of the numbers: questions added after
// the last one read are read on from there (the reading never starts
// over), and numbers that went away are dropped (the new end is found by
// halving). What budget is left goes
// to a slow sweep over the numbers read, which notices questions that were
// edited or renumbered into another category. The pool holds one byte per
// question.
//
// The game keeps the pool in its file between runs (pool_store.h): a pool
// restored from there is checked against a sample of the database at the
// first step and read afresh when any of it differs.
#ifndef NV_MODULES_TRIVIA_QUESTION_POOL_H_
#define NV_MODULES_TRIVIA_QUESTION_POOL_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"
#include "modules/trivia/question_service.h"

namespace trivia {

class QuestionPool {
 public:
  // Questions the game reads per tick (one tick a second) at most, and
  // the time of the host's thread it gives them at most.
  static constexpr int kTickBudget = 120;
  static constexpr std::chrono::microseconds kTickTime{500};
  // Questions of the sweep per step at most.
  static constexpr int kSweep = 16;

  explicit QuestionPool(QuestionService* service) : service_(service) {}

  // Reads at most budget questions. Returns known().
  bool step(int budget);
  // The game's tick: steps of kSweep questions while questions are left to
  // read after the last one read, until budget questions were read or the
  // time is spent (at least one step). Returns known().
  bool tick(int budget, std::chrono::microseconds most);
  // True once every number was read up to the last question there was.
  bool known() const { return known_; }
  // The number of questions of a category (stored form); -1 while the
  // pool is not known.
  int64_t size(const std::string& category) const;
  // The numbers read: 1 to total().
  int32_t total() const { return static_cast<int32_t>(ids_.size()); }
  // The category of question qnum as an id of the pool (0: none), and the
  // id of a category name (0: none of the questions read is in it).
  uint8_t id_at(int32_t qnum) const { return qnum >= 1 && qnum <= total() ? ids_[qnum - 1] : 0; }
  uint8_t id_of(const std::string& category) const;

  // What a kept pool is made of: the ids by question number - 1, and the
  // category names by id (names[0] unused).
  static constexpr int32_t kKeptChunk = 4096;  // numbers a kept piece holds
  const std::vector<uint8_t>& ids() const { return ids_; }
  const std::vector<std::string>& names() const { return names_; }
  // Takes a kept pool (read from the game's file); it is checked against
  // the database at the next step.
  void restore(std::vector<uint8_t> ids, const std::vector<std::string>& names, bool known);
  // The kept pieces (index (qnum - 1) / kKeptChunk) changed since they
  // were last kept.
  const std::set<int64_t>& dirty() const { return dirty_; }
  void clear_dirty() { dirty_.clear(); }

 private:
  uint8_t intern(const char* category);
  void set(int32_t qnum, uint8_t id);
  void touch(int32_t qnum);
  bool matches_sample();

  QuestionService* service_;
  bool known_ = false;
  std::vector<uint8_t> ids_;               // by question number - 1
  std::map<std::string, uint8_t> ids_of_;  // the category names read, by id 1 and up
  std::vector<std::string> names_ = {""};  // by id
  std::vector<int64_t> sizes_ = {0};       // by id; id 0 holds the numbers not counted
  std::set<int64_t> dirty_;
  bool check_ = false;  // a restored pool waits for its check
  int32_t sweep_ = 0;   // the last number the sweep read
  bool behind_ = true;  // the last step ended before the last question
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_QUESTION_POOL_H_
