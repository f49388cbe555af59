// The floor: the work of the module's question operations done by minimal
// plain SQLite on a natural schema, through a connection of its own.
//
// The natural file (NATURAL.DB beside each database) holds the same
// questions as the module's data file in one table, one column per field
// (texts scrambled, as the store keeps them), with an index on (category,
// number in category) and one on the answer without regard to case:
//
//   questions(qnum INTEGER PRIMARY KEY, catno, catqnum, answer, points, edited, text)
//   UNIQUE INDEX questions_cat ON questions(catno, catqnum)
//   INDEX questions_answer ON questions(answer COLLATE NOCASE)
//
// Each operation is the fewest prepared statements that do it: a count is
// one seek in the covering index, a page of the list one statement. Texts
// are unscrambled and replies filled as the exports fill them. The
// benchmarks check its results against the module's.
#ifndef NV_BENCH_BENCH_RAW_H_
#define NV_BENCH_BENCH_RAW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"

struct sqlite3;
struct sqlite3_stmt;

// Makes the natural file at path from the questions given one by one.
class NaturalWriter {
 public:
  explicit NaturalWriter(const std::string& path);
  ~NaturalWriter();
  bool ok() const { return db_ != nullptr; }
  bool add(uint32_t qnum, int32_t catno, uint32_t catqnum, const char* answer, int32_t points,
           const char* scrambled_text);
  bool finish();

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// True when a and b are the same name letter case aside, as the module
// compares category names: only a to z and A to Z change case
// (host/ascii_case.h), whatever the C library's locale says.
bool same_name(const char* a, const char* b);

// One question as the floor reads it.
struct FloorRow {
  uint32_t qnum = 0;
  int32_t catno = 0;
  uint32_t catqnum = 0;
  std::string answer;
  int32_t points = 0;
  std::string text;  // plain
};

class RawQuestions {
 public:
  // Opens the natural file: WAL, synchronous FULL when durable, else OFF.
  // names[catno] is the stored name of category catno.
  RawQuestions(const std::string& path, bool durable, std::vector<std::string> names);
  ~RawQuestions();
  RawQuestions(const RawQuestions&) = delete;
  RawQuestions& operator=(const RawQuestions&) = delete;

  bool ok() const { return db_ != nullptr; }

  // NV_trvnt_get_question: false when there is no such question.
  bool get_question(uint32_t qnum, nv_trvnt_question* out);
  // NV_trvnt_get_random_question for a named category, with the draw given.
  bool random_in_category(const char* name, uint32_t draw, nv_trvnt_question* out);
  // NV_trvnt_get_random_question("GENERAL") with the two draws given, over
  // a weight table kept while the file's data version stays the same (one
  // count per category when it moved).
  bool random_general(uint32_t draw1, uint32_t draw2, nv_trvnt_question* out);
  void build_weights();

  // The number of questions of category catno.
  uint32_t count_in_category(int32_t catno);
  // The n questions after question qnum (whose answer is given) in the
  // order of key 0 (number) or key 2 (answer, then number), in one
  // statement; the last lands in last. Returns how many there were.
  int walk(int key, uint32_t qnum, const std::string& answer, int n, FloorRow* last);

  // NV_QDB::add_question (text scrambled) in one transaction; the new qnum.
  uint32_t add(int32_t catno, const char* text, const char* answer, int32_t points);
  // NV_QDB::delete_question in one transaction, with its renumbering.
  bool erase(uint32_t qnum);
  // A write that changes nothing, so that other connections see the data
  // version move.
  bool touch();

 private:
  sqlite3_stmt* prepare(const char* sql);
  int find_catno(const char* name) const;
  // Steps st (bound); its row (qnum, catno, catqnum, answer, points, text).
  bool take(sqlite3_stmt* st, FloorRow* row, bool keep_open = false);
  bool draw_in(int32_t catno, uint32_t draw, nv_trvnt_question* out);
  void fill(const FloorRow& row, nv_trvnt_question* out) const;
  bool exec(const char* sql);
  bool step_done(sqlite3_stmt* st);

  sqlite3* db_ = nullptr;
  std::vector<std::string> names_;
  sqlite3_stmt* by_qnum_ = nullptr;
  sqlite3_stmt* by_cat_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* last_qnum_ = nullptr;
  sqlite3_stmt* page_[2] = {};
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* renumber_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* touch_ = nullptr;
  struct Weight {
    int32_t catno;
    uint32_t cumulative;
  };
  std::vector<Weight> weights_;
  sqlite3_stmt* version_ = nullptr;
  int64_t weights_version_ = -1;
};

#endif  // NV_BENCH_BENCH_RAW_H_
