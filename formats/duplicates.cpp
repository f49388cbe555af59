// Finding the questions of a source that a question data file holds already.
#include "formats/duplicates.h"

#include <algorithm>
#include <cstring>

namespace nvqdb {

namespace {

uint64_t fingerprint_of(int32_t catno, const char* answer, const char* text) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      h ^= static_cast<unsigned char>(p[i]);
      h *= 1099511628211ull;
    }
  };
  mix(reinterpret_cast<const char*>(&catno), sizeof catno);
  mix(answer, std::strlen(answer) + 1);
  mix(text, std::strlen(text) + 1);
  return h;
}

}  // namespace

DuplicateFinder::DuplicateFinder(NV_CrQDB& db) : db_(db) {
  NV_Btv::ReadBracket bracket(&db);
  for (NV_QRec r = db.first_question(0); r.abspos != 0; r = db.next_question(0, r))
    if (r.qnum != 0) prints_.emplace_back(fingerprint_of(r.catno, r.answer, r.text), r.qnum);
  std::sort(prints_.begin(), prints_.end());
}

uint32_t DuplicateFinder::find(const StoredQuestion& q) {
  if (prints_.empty()) return 0;  // a new file: nothing to repeat
  const uint64_t print = fingerprint_of(q.catno, q.answer.c_str(), q.text.c_str());
  auto it = std::lower_bound(prints_.begin(), prints_.end(), std::make_pair(print, uint32_t{0}));
  for (; it != prints_.end() && it->first == print; ++it) {
    const NV_QRec* r = db_.get_question(it->second);
    if (r->abspos != 0 && r->catno == q.catno && q.answer == r->answer && q.text == r->text)
      return it->second;
  }
  return 0;
}

std::vector<Duplicate> find_duplicates(NV_CrQDB& db, const std::vector<StoredQuestion>& questions) {
  std::vector<Duplicate> found;
  if (questions.empty()) return found;
  DuplicateFinder finder(db);
  for (size_t i = 0; i < questions.size(); ++i)
    if (const uint32_t qnum = finder.find(questions[i])) found.push_back(Duplicate{i, qnum});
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
