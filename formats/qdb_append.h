// Appending questions to a question data file, all or nothing, at bulk
// speed.
#ifndef NV_FORMATS_QDB_APPEND_H_
#define NV_FORMATS_QDB_APPEND_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/prepare.h"
#include "triviant/store/nv_crqdb.h"

namespace nvqdb {

// Adds questions one after another inside one transaction bracket, each
// as the last of the file and of its category (catno), with its edited
// flag: the records that add_question (and update_question for an edited
// one) would leave, byte for byte. The numbers are counted here from the
// file's counts at begin() instead of being looked up for every question,
// and each record is stored with one write. Nothing is visible to others
// before commit(); a refusal, a failed commit, or the object's end without
// commit() undoes every question added, and the file is as it was.
class QuestionAppender {
 public:
  explicit QuestionAppender(NV_CrQDB* db) : db_(db) {}
  ~QuestionAppender();

  QuestionAppender(const QuestionAppender&) = delete;
  QuestionAppender& operator=(const QuestionAppender&) = delete;

  // Opens the bracket. False with the reason in *error (not a question
  // file, another program writing).
  bool begin(std::string* error);
  // Adds q; false with the reason (naming q.where) when the file refuses.
  bool add(const StoredQuestion& q, std::string* error);
  // Commits and checks the file's count. False with the reason.
  bool commit(std::string* error);

  uint32_t first_qnum() const { return base_ + 1; }
  uint32_t added() const { return added_; }

 private:
  NV_CrQDB* db_;
  bool open_ = false;
  uint32_t base_ = 0;  // questions in the file at begin()
  uint32_t added_ = 0;
  std::map<int32_t, uint32_t> in_category_;  // questions per category so far
};

// All of questions through one QuestionAppender.
bool append_questions(NV_CrQDB* db, const std::vector<StoredQuestion>& questions, std::string* error);

}  // namespace nvqdb

#endif  // NV_FORMATS_QDB_APPEND_H_
