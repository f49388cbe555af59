// The pool of questions as the room sees it through the question
// service's exports: the category of every question number, and how many
// questions each category holds.
//
// The pool is read by question number (NV_trvnt_get_question, 1 to N
// without gaps) in slices of the host's time, so that a large database
// never holds up the host: while questions are left to read, the game gives
// the pool a slice every few milliseconds (nv_rtkick_ms), and once it is
// known, one a second on its timer. Each slice first looks at the end of
// the numbers: questions added after the last one read are read on from
// there (the reading never starts over), and numbers that went away are
// dropped (the new end is found by halving). When nothing is left to read,
// the rest of the slice goes to a slow sweep over the numbers read, which
// notices questions that were edited or renumbered into another category.
// The pool holds one byte per question.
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
  // A slice of the game's reading: at most kSliceBatch questions, and no
  // question begun once kSliceTime has passed (the clock is looked at after
  // every question read), but at least kSliceLeast, so that every slice
  // gets on however busy the machine is. While questions are left to read,
  // the next slice comes kSliceGapMs later, after the host has served its
  // callers.
  static constexpr int kSliceBatch = 128;
  static constexpr int kSliceLeast = 16;
  static constexpr std::chrono::microseconds kSliceTime{240};
  static constexpr int kSliceGapMs = 1;
  // Questions of the sweep per slice at most.
  static constexpr int kSweep = 16;

  explicit QuestionPool(QuestionService* service) : service_(service) {}

  // One slice without a time limit: at most budget questions (the halving
  // after questions went away reads about log2 N more). Returns known().
  bool step(int budget);
  // One slice of at most batch questions and, past the first kSliceLeast
  // and as far as one question allows, of at most `most` of the host's
  // thread. Returns true while questions are left to read after the last
  // one read: the caller then gives another slice soon. False once the
  // pool is known and while the question module is closed (a later slice
  // reads on).
  bool slice(int batch, std::chrono::microseconds most);
  // True once every number was read up to the last question there was.
  bool known() const { return known_; }
  // The number of questions of a category (stored form); -1 while the
  // pool is not known.
  int64_t size(const std::string& category) const;
  // The numbers read: 1 to total().
  int32_t total() const { return total_; }
  // The category of question qnum as an id of the pool (0: none), and the
  // id of a category name (0: none of the questions read is in it).
  uint8_t id_at(int32_t qnum) const { return qnum >= 1 && qnum <= total() ? at(qnum) : 0; }
  uint8_t id_of(const std::string& category) const;

  // What a kept pool is made of: the ids by question number - 1 in pieces
  // of kKeptChunk (the last one shorter; piece p holds numbers
  // p * kKeptChunk + 1 and on), and the category names by id (names[0]
  // unused). The pieces are also how the pool holds the ids, so that it
  // grows without ever copying what it read.
  static constexpr int32_t kKeptChunk = 4096;  // numbers a kept piece holds
  int64_t pieces() const { return static_cast<int64_t>(pieces_.size()); }
  const std::vector<uint8_t>& piece(int64_t p) const { return pieces_[static_cast<size_t>(p)]; }
  const std::vector<std::string>& names() const { return names_; }
  // Takes a kept pool (read from the game's file); it is checked against
  // the database at the next step.
  void restore(std::vector<uint8_t> ids, const std::vector<std::string>& names, bool known);
  // The kept pieces (index (qnum - 1) / kKeptChunk) changed since they
  // were last kept.
  const std::set<int64_t>& dirty() const { return dirty_; }
  void kept(const std::set<int64_t>& pieces) {
    for (int64_t piece : pieces) dirty_.erase(piece);
  }

 private:
  uint8_t intern(const char* category);
  void set(int32_t qnum, uint8_t id);
  void touch(int32_t qnum);
  bool matches_sample();
  // The slice: budget questions at most, none past the first kSliceLeast
  // begun at or after until.
  void read(int budget, std::chrono::steady_clock::time_point until);

  QuestionService* service_;
  bool known_ = false;
  uint8_t& at(int32_t qnum) { return pieces_[(qnum - 1) / kKeptChunk][(qnum - 1) % kKeptChunk]; }
  uint8_t at(int32_t qnum) const { return pieces_[(qnum - 1) / kKeptChunk][(qnum - 1) % kKeptChunk]; }
  void append(uint8_t id);
  void drop_last();

  std::vector<std::vector<uint8_t>> pieces_;  // the ids by question number - 1
  int32_t total_ = 0;
  std::map<std::string, uint8_t> ids_of_;  // the category names read, by id 1 and up
  std::vector<std::string> names_ = {""};  // by id
  std::vector<int64_t> sizes_ = {0};       // by id; id 0 holds the numbers not counted
  std::set<int64_t> dirty_;
  bool check_ = false;  // a restored pool waits for its check
  int32_t sweep_ = 0;   // the last number the sweep read
  bool behind_ = true;  // the last slice ended before the last question
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_QUESTION_POOL_H_
