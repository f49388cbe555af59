// Question files for the store tests: a fresh file with its header record
// in a temporary directory, and the questions it holds as plain values.
#ifndef NV_TESTS_TRIVIANT_STORE_TEST_QDB_UTIL_H_
#define NV_TESTS_TRIVIANT_STORE_TEST_QDB_UTIL_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/dfa_control.h"
#include "tests/harness/test_util.h"
#include "triviant/store/nv_qdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace nvtest {

// One question as the tests compare it: numbers, category and text.
struct Q {
  uint32_t qnum;
  int32_t cat;
  uint32_t catqnum;
  std::string text;
  bool operator==(const Q&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Q& q) {
  return os << "{" << q.qnum << " cat " << q.cat << " #" << q.catqnum << " " << q.text << "}";
}

// Every question of the file in qnum order, walked along key 0 (the walk
// stops at the last record; the header record is skipped).
template <class DB>
std::vector<Q> questions(DB& db) {
  std::vector<Q> out;
  for (NV_QRec r = db.first_question(NV_QKEY_QNUM); r.abspos != 0; r = db.next_question(NV_QKEY_QNUM, r))
    out.push_back(Q{r.qnum, r.catno, r.catqnum, r.text});
  return out;
}

// The numbering is dense: qnum 1..N, catqnum 1..n in every category, and
// the counts agree with it.
template <class DB>
void expect_dense(DB& db) {
  std::vector<Q> all = questions(db);
  std::map<int32_t, std::vector<uint32_t>> by_cat;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].qnum, i + 1) << "gap in the global numbering";
    by_cat[all[i].cat].push_back(all[i].catqnum);
  }
  EXPECT_EQ(db.num_questions(), all.size());
  for (auto& [cat, nums] : by_cat) {
    std::sort(nums.begin(), nums.end());
    for (size_t i = 0; i < nums.size(); ++i) EXPECT_EQ(nums[i], i + 1) << "gap in category " << cat;
    EXPECT_EQ(db.num_in_category(cat), nums.size()) << "category " << cat;
  }
}

class QuestionFile : public ::testing::Test {
 protected:
  static std::string made(const std::string& path) {
    nvrt::dfa_set_durable(false);
    EXPECT_EQ(create_question_file(path.c_str(), "Title", "Category", "Summary", "Details", "x", "y"), 1);
    return path;
  }

  TempDir dir;
  std::string path = made(dir.file("NV_TRQDB.DAT"));
};

}  // namespace nvtest

#endif  // NV_TESTS_TRIVIANT_STORE_TEST_QDB_UTIL_H_
