// The answer check on a table of real answers, typed the ways callers type
// them: right forms by class (numbers, numerals, abbreviations, aliases,
// "&", "A (B)", "A or B", listed forms, typos, spelling) and near misses by
// class (countries, capitals, elements, planets, sovereigns, numbers,
// flipped words, other answers of the pool). The pool is every stored
// answer of the table with the shipped names, and the aliases are the
// shipped alias file, as the room has them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/name_lists.h"

namespace {

struct Row {
  std::string cls, stored, typed;
  bool taken;
};

std::vector<Row> table() {
  std::ifstream in(NV_SOURCE_DIR "/tests/modules/trivia/data/answer_cases.tsv", std::ios::binary);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() == 4) rows.push_back(Row{f[0], f[1], f[2], f[3] == "taken"});
  }
  return rows;
}

TEST(AnswerTable, RightFormsTakenNearMissesRefused) {
  const std::vector<Row> rows = table();
  ASSERT_GE(rows.size(), 300u);
  trivia::AnswerAliases aliases;
  std::string error;
  ASSERT_TRUE(aliases.add_file(NV_SOURCE_DIR "/data/NV_TRGAM.ALS", &error)) << error;
  trivia::AnswerPool pool;
  trivia::add_shipped_names(&pool, &aliases);
  for (const Row& r : rows) pool.add_answer(r.stored, &aliases);

  struct Count {
    int taken = 0, all = 0;
  };
  std::map<std::string, Count> right, miss;
  Count misses;
  for (const Row& r : rows) {
    trivia::Verdict v = trivia::AnswerKey(r.stored, &aliases, &pool).judge(r.typed);
    Count& c = (r.taken ? right : miss)[r.cls];
    c.all++;
    c.taken += v.taken;
    if (!r.taken) misses.all++, misses.taken += v.taken;
    if (v.taken != r.taken)
      std::cout << "  " << r.cls << ": \"" << r.typed << "\" for \"" << r.stored << "\" "
                << (v.taken ? "taken" : "refused") << " (" << v.explain() << ")\n";
  }
  for (const auto& [cls, c] : right) {
    std::cout << "right forms, " << cls << ": " << c.taken << " of " << c.all << " taken\n";
    EXPECT_GE(c.taken * 10, c.all * 9) << cls;
  }
  for (const auto& [cls, c] : miss)
    std::cout << "near misses, " << cls << ": " << c.taken << " of " << c.all << " taken\n";
  EXPECT_LE(misses.taken * 50, misses.all) << misses.taken << " of " << misses.all << " near misses taken";
}

}  // namespace
