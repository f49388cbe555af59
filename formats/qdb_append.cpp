// Appending questions to a question data file in one transaction.
#include "formats/qdb_append.h"

namespace nvqdb {

bool append_questions(NV_CrQDB* db, const std::vector<StoredQuestion>& questions,
                      std::string* error) {
  if (!db->is_open()) {
    *error = "not a question data file";
    return false;
  }
  const uint32_t before = db->num_questions();
  if (!db->begin()) {
    *error = "cannot start a transaction (is another program writing the file?)";
    return false;
  }
  for (const StoredQuestion& q : questions) {
    const uint32_t qnum = db->add_question(q.catno, q.text.c_str(), q.answer.c_str(), q.points);
    if (qnum == 0) {
      db->abort();
      *error = q.where + ": the file refused the question; nothing was imported";
      return false;
    }
    if (q.edited) db->update_question(qnum, q.catno, q.text.c_str(), q.answer.c_str(), q.points);
  }
  if (!db->commit()) {
    db->abort();
    *error = "the file refused to commit the questions; nothing was imported";
    return false;
  }
  if (db->num_questions() != before + questions.size()) {
    *error = "the file holds " + std::to_string(db->num_questions()) + " questions after the import, not " +
             std::to_string(before + questions.size());
    return false;
  }
  return true;
}

}  // namespace nvqdb
