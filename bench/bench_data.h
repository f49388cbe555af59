// The question databases the benchmarks run on.
//
// A database is a folder under the data root holding a question data file
// NV_TRQDB.DAT and its category list NV_TRCAT.DB, made afresh through the
// store's own code (create_question_file, NV_TRCat_List, NV_TRQDB) with all
// questions added inside one transaction bracket, and beside them the same
// questions in the natural schema of the floor (NATURAL.DB,
// bench/bench_raw.h). The first category is the
// list's default "GENERAL"; the others are "TOPIC 002", "TOPIC 003", ...;
// every category takes part in the weighted pick, and question q goes to
// category (q - 1) mod categories, so all hold the same number. Texts and
// answers come from a fixed pseudo-random sequence: the same database every
// run, with answers that repeat (the answer key holds duplicates).
#ifndef NV_BENCH_BENCH_DATA_H_
#define NV_BENCH_BENCH_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

struct BenchDb {
  const char* name;  // folder under the data root, upper case ("Q1M")
  uint32_t questions;
  int categories;
};

// The databases of a run, smallest first.
const std::vector<BenchDb>& bench_dbs();
// The databases made only when asked for by name (slow to generate): Q10M,
// on which the trivia room is measured at ten million questions.
const std::vector<BenchDb>& large_bench_dbs();
// The one with this name (of either list), or null.
const BenchDb* find_bench_db(const std::string& name);

// The name of category i (0: "GENERAL") as given to add_category.
std::string bench_category(int i);
// Text and answer of question q, as the generator stored them.
std::string bench_text(uint32_t q);
std::string bench_answer(uint32_t q);

// Makes root/<db.name>/ anew (an old one is removed first). Starts a bare
// runtime of its own, so no other may run in the process. False with a
// reason when anything fails.
bool make_bench_db(const std::string& root, const BenchDb& db, std::string* error);

// The data root as a drive letter of the benchmark hosts: E: is root.
constexpr char kDataDrive = 'E';
// The DOS path of a file of a database ("E:\Q1M\NV_TRQDB.DAT").
std::string bench_dos_path(const BenchDb& db, const char* file);

#endif  // NV_BENCH_BENCH_DATA_H_
