// Finding the questions of a source that a question data file holds already.
#include "formats/duplicates.h"

#include <unordered_map>

namespace nvqdb {

namespace {

std::string key_of(int32_t catno, const std::string& answer, const std::string& text) {
  std::string key = std::to_string(catno);
  key += '\0';
  key += answer;
  key += '\0';
  key += text;
  return key;
}

}  // namespace

std::vector<Duplicate> find_duplicates(NV_CrQDB& db, const std::vector<StoredQuestion>& questions) {
  std::vector<Duplicate> found;
  if (questions.empty()) return found;
  std::unordered_map<std::string, uint32_t> present;
  for (NV_QRec r = db.first_question(0); r.abspos != 0; r = db.next_question(0, r)) {
    if (r.qnum == 0) continue;  // the header record
    present.emplace(key_of(r.catno, r.answer, r.text), r.qnum);
  }
  for (size_t i = 0; i < questions.size(); ++i) {
    const StoredQuestion& q = questions[i];
    auto it = present.find(key_of(q.catno, q.answer, q.text));
    if (it != present.end()) found.push_back(Duplicate{i, it->second});
  }
  return found;
}

size_t handle_duplicates(NV_CrQDB& db, bool skip, std::vector<StoredQuestion>* questions,
                         std::vector<std::string>* notes) {
  const std::vector<Duplicate> found = find_duplicates(db, *questions);
  for (const Duplicate& d : found)
    notes->push_back((*questions)[d.index].where + ": already present as question " + std::to_string(d.qnum));
  if (skip) {
    std::vector<StoredQuestion> kept;
    kept.reserve(questions->size() - found.size());
    size_t next = 0;
    for (size_t i = 0; i < questions->size(); ++i) {
      if (next < found.size() && found[next].index == i) {
        ++next;
        continue;
      }
      kept.push_back(std::move((*questions)[i]));
    }
    *questions = std::move(kept);
  }
  return found.size();
}

}  // namespace nvqdb
