// The baseline: the work of the module's question operations done with
// hand-written prepared SQLite statements on the same data file, through a
// connection of its own. It is the floor that the layers between a caller
// and SQLite (the exports, the store, the keyed-file wrapper, the data-file
// layer) can reach.
//
// It reads and writes the file's records table directly: one statement per
// lookup, key values encoded by hand in their stored form (docs/DATAFILES.md),
// texts scrambled and unscrambled as the store does, replies filled as the
// exports fill them. Category names are looked up in a plain table, as the
// category list does. The benchmarks check its results against the module's.
#ifndef NV_BENCH_BENCH_RAW_H_
#define NV_BENCH_BENCH_RAW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"
#include "triviant/store/nv_qdb.h"

struct sqlite3;
struct sqlite3_stmt;

class RawQuestions {
 public:
  // Opens the file at its host path: WAL, synchronous FULL when durable,
  // else OFF. names[catno] is the stored name of category catno.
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
  // a weight table kept while the file's data version stays the same.
  bool random_general(uint32_t draw1, uint32_t draw2, nv_trvnt_question* out);
  void build_weights();

  // The number of questions of category catno.
  uint32_t count_in_category(int32_t catno);
  // n steps along key (0 or 2) from the record at position pos, as the
  // store's next_question does from a record copy; the last record read
  // lands in last. Returns the steps made.
  int walk(int key, uint32_t pos, int n, NV_QRec* last);

  // NV_QDB::add_question (text scrambled) in one transaction; the new qnum.
  uint32_t add(int32_t catno, const char* text, const char* answer, int32_t points);
  // NV_QDB::delete_question in one transaction, with its renumbering.
  bool erase(uint32_t qnum);

 private:
  struct Row {
    int64_t pos = 0;
    NV_QRec rec{};
  };
  sqlite3_stmt* prepare(const char* sql);
  int find_catno(const char* name) const;
  // Steps st (bound) and takes pos (column 0) and data (column 1) of its row.
  bool take(sqlite3_stmt* st, Row* row);
  // The question st finds for the key (bound as ?1), as a reply.
  bool reply(sqlite3_stmt* st, const unsigned char* key, size_t n, nv_trvnt_question* out);
  // Question (draw mod count) + 1 of category catno, as a reply.
  bool draw_in(int32_t catno, uint32_t draw, nv_trvnt_question* out);
  bool rewrite(const Row& row);
  void fill(const NV_QRec& rec, nv_trvnt_question* out) const;
  bool exec(const char* sql);

  sqlite3* db_ = nullptr;
  std::vector<std::string> names_;
  sqlite3_stmt* by_qnum_ = nullptr;
  sqlite3_stmt* by_cat_ = nullptr;
  sqlite3_stmt* last_in_cat_ = nullptr;
  sqlite3_stmt* last_qnum_ = nullptr;
  sqlite3_stmt* key_at_[3] = {};
  sqlite3_stmt* after_[3] = {};
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  struct Weight {
    int32_t catno;
    uint32_t cumulative;
  };
  std::vector<Weight> weights_;
  sqlite3_stmt* version_ = nullptr;
  int64_t weights_version_ = -1;
};

#endif  // NV_BENCH_BENCH_RAW_H_
