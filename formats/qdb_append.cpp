// Appending questions to a question data file in one transaction.
#include "formats/qdb_append.h"

#include <cstring>

#include "host/text.h"

namespace nvqdb {

// open_ holds from a successful begin() until commit() or a refused add() clears it, so a bracket
// that has already ended is not aborted a second time here.
QuestionAppender::~QuestionAppender() {
  if (open_) db_->abort();
}

bool QuestionAppender::begin(std::string* error) {
  if (!db_->is_open()) {
    *error = "not a question data file";
    return false;
  }
  if (!db_->begin()) {
    *error = "cannot start a transaction (is another program writing the file?)";
    return false;
  }
  open_ = true;
  base_ = db_->num_questions();
  return true;
}

bool QuestionAppender::add(const StoredQuestion& q, std::string* error) {
  auto count = in_category_.find(q.catno);
  // The file is asked for a category's count at that category's first question; after that the
  // count kept in the map is used, raised by one for each question stored.
  if (count == in_category_.end()) count = in_category_.emplace(q.catno, db_->num_in_category(q.catno)).first;
  // The record as add_question assembles it: the answer cut to 79, the
  // text to 399 characters and scrambled, stored up to its terminator.
  NV_QRec rec{};
  // With 120 questions in the file at begin(), the first one added gets number 121 and the next
  // 122, because added_ grows after a successful write.
  rec.qnum = base_ + added_ + 1;
  rec.catqnum = count->second + 1;
  rec.catno = q.catno;
  stzcpy(rec.answer, q.answer.c_str(), sizeof rec.answer);
  rec.points = q.points;
  rec.edited = q.edited ? 1 : 0;
  stzcpy(rec.text, q.text.c_str(), sizeof rec.text);
  NV_CrQDB::scramble(rec.text);
  // A text of 10 characters makes a record of NV_QREC_FIXED + 11 bytes, terminator included; the
  // unused rest of rec.text is not written.
  const int length = NV_QREC_FIXED + static_cast<int>(std::strlen(rec.text)) + 1;
  if (!db_->insert_var(&rec, length)) {
    db_->abort();
    open_ = false;
    *error = q.where + ": the file refused the question; nothing was imported";
    return false;
  }
  ++count->second;
  ++added_;
  return true;
}

bool QuestionAppender::commit(std::string* error) {
  // Cleared before the outcome is known: a failed commit is aborted right below, and the
  // destructor must not abort again.
  open_ = false;
  if (!db_->commit()) {
    db_->abort();
    *error = "the file refused to commit the questions; nothing was imported";
    return false;
  }
  if (db_->num_questions() != base_ + added_) {
    *error = "the file holds " + std::to_string(db_->num_questions()) + " questions after the import, not " +
             std::to_string(base_ + added_);
    return false;
  }
  return true;
}

bool append_questions(NV_CrQDB* db, const std::vector<StoredQuestion>& questions, std::string* error) {
  QuestionAppender appender(db);
  if (!appender.begin(error)) return false;
  for (const StoredQuestion& q : questions)
    if (!appender.add(q, error)) return false;
  return appender.commit(error);
}

}  // namespace nvqdb
