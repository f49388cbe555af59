// Questions of a source that a question data file holds already: the same
// category number, answer and text, byte for byte as they would be stored.
#ifndef NV_FORMATS_DUPLICATES_H_
#define NV_FORMATS_DUPLICATES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/prepare.h"
#include "triviant/store/nv_crqdb.h"

namespace nvqdb {

struct Duplicate {
  size_t index;   // in the questions given
  uint32_t qnum;  // the question of the file that it repeats
};

// The questions of a file, kept as fingerprints (a few bytes each, so a
// file of any size fits), to tell which questions of a source it holds
// already; a fingerprint that matches is confirmed against the record.
class DuplicateFinder {
 public:
  // Reads every question of db once.
  explicit DuplicateFinder(NV_CrQDB& db);
  // The number of the question of db that q (its catno set) repeats, or 0.
  uint32_t find(const StoredQuestion& q);

 private:
  NV_CrQDB& db_;
  std::vector<std::pair<uint64_t, uint32_t>> prints_;  // fingerprint, qnum; sorted
};

// Every question (with its catno set) that db holds already, in the order
// given. Reads every record of db once.
std::vector<Duplicate> find_duplicates(NV_CrQDB& db, const std::vector<StoredQuestion>& questions);

// One note per duplicate ("line 7: already present as question 12"), and
// with skip the duplicates taken out of questions. Returns their number.
size_t handle_duplicates(NV_CrQDB& db, bool skip, std::vector<StoredQuestion>* questions,
                         std::vector<std::string>* notes);

}  // namespace nvqdb

#endif  // NV_FORMATS_DUPLICATES_H_
