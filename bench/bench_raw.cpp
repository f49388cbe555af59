// The floor on the natural schema (bench/bench_raw.h).
#include "bench/bench_raw.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "host/ascii_case.h"
#include "triviant/store/nv_crqdb.h"

namespace {

// Builds a one-table SQLite file of questions, then serves lookups, random draws, page walks and
// edits on it. NaturalWriter opens a transaction in its constructor, so rows given to add last
// only once finish has committed. RawQuestions prepares its statements once, and its methods bind,
// step and reset them. Reads go through take into a FloorRow, which fill turns into the reply.
// Draws rely on each category being numbered from 1 without gaps, since the highest number serves
// as the count; add and erase keep it so.
constexpr const char* kSchema =
    "CREATE TABLE questions(qnum INTEGER PRIMARY KEY, catno INTEGER NOT NULL, "
    "catqnum INTEGER NOT NULL, answer TEXT NOT NULL, points INTEGER NOT NULL, "
    "edited INTEGER NOT NULL, text BLOB NOT NULL);";
// The walk by answer needs NOCASE in the second index, because SQLite uses an index for a
// comparison only when the collations agree.
constexpr const char* kIndexes =
    "CREATE UNIQUE INDEX questions_cat ON questions(catno, catqnum);"
    "CREATE INDEX questions_answer ON questions(answer COLLATE NOCASE);";
// take reads these by position, 0 to 5, so a new order here must be followed there.
constexpr const char* kColumns = "qnum, catno, catqnum, answer, points, text";

// Blanks as the byte 255, as the category list stores them.
std::string encoded(const char* name) {
  std::string s(name, strnlen(name, 23));
  for (char& c : s)
    if (c == ' ') c = static_cast<char>(255);
  return s;
}

std::string text_of(sqlite3_stmt* st, int i) {
  // SQLite gives a null pointer for an empty blob as well as for NULL. The bytes are copied
  // because the pointer dies with the next step or reset.
  const void* p = sqlite3_column_blob(st, i);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, i)))
           : std::string();
}

}  // namespace

NaturalWriter::NaturalWriter(const std::string& path) {
  // The journal mode comes before BEGIN because SQLite cannot switch to WAL inside a transaction.
  // The table is made within it, so an unfinished file has no table either.
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
      sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr,
                   nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT INTO questions VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6)", -1, &insert_,
                         nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

NaturalWriter::~NaturalWriter() {
  // The statement goes first, as sqlite3_close refuses while one is open. Closing rolls back a
  // transaction that finish did not commit.
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

// Stores the text as given, already scrambled. A qnum used twice fails here, but a repeated pair
// of catno and catqnum shows up in finish, when the unique index is built.
bool NaturalWriter::add(uint32_t qnum, int32_t catno, uint32_t catqnum, const char* answer, int32_t points,
                        const char* scrambled_text) {
  sqlite3_bind_int64(insert_, 1, qnum);
  sqlite3_bind_int(insert_, 2, catno);
  sqlite3_bind_int64(insert_, 3, catqnum);
  sqlite3_bind_text(insert_, 4, answer, -1, SQLITE_STATIC);
  sqlite3_bind_int(insert_, 5, points);
  sqlite3_bind_blob(insert_, 6, scrambled_text, static_cast<int>(std::strlen(scrambled_text)), SQLITE_STATIC);
  bool ok = sqlite3_step(insert_) == SQLITE_DONE;
  sqlite3_reset(insert_);
  return ok;
}

// The indexes after the rows, as a bulk load builds them fastest.
bool NaturalWriter::finish() {
  return sqlite3_exec(db_, kIndexes, nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

RawQuestions::RawQuestions(const std::string& path, bool durable, std::vector<std::string> names)
    : names_(std::move(names)) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      !exec("PRAGMA journal_mode=WAL") ||
      !exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF")) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  const std::string cols = kColumns;
  by_qnum_ = prepare(("SELECT " + cols + " FROM questions WHERE qnum = ?1").c_str());
  by_cat_ = prepare(("SELECT " + cols + " FROM questions WHERE catno = ?1 AND catqnum = ?2").c_str());
  count_ = prepare("SELECT max(catqnum) FROM questions WHERE catno = ?1");
  last_qnum_ = prepare("SELECT max(qnum) FROM questions");
  page_[0] = prepare(("SELECT " + cols + " FROM questions WHERE qnum > ?1 ORDER BY qnum LIMIT ?2").c_str());
  // The same answer further on, then the answers after it: one statement
  // (a row-value comparison under a collation would scan the index).
  page_[1] = prepare(("SELECT * FROM (SELECT " + cols +
                      " FROM questions WHERE answer = ?3 COLLATE NOCASE AND qnum > ?1 ORDER BY qnum LIMIT ?2)"
                      " UNION ALL SELECT * FROM (SELECT " +
                      cols +
                      " FROM questions WHERE answer > ?3 COLLATE NOCASE ORDER BY answer COLLATE NOCASE, qnum"
                      " LIMIT ?2) LIMIT ?2")
                         .c_str());
  insert_ = prepare("INSERT INTO questions VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6)");
  renumber_ = prepare("UPDATE questions SET qnum = ?2, catqnum = ?3 WHERE qnum = ?1");
  delete_ = prepare("DELETE FROM questions WHERE qnum = ?1");
  // Takes the write lock at once, so no other writer comes between reading the highest numbers and
  // storing new ones.
  begin_ = prepare("BEGIN IMMEDIATE");
  commit_ = prepare("COMMIT");
  touch_ = prepare("UPDATE questions SET points = points WHERE qnum = 1");
  // SQLite moves this value when another connection commits, not for commits of this one.
  version_ = prepare("PRAGMA data_version");
}

RawQuestions::~RawQuestions() {
  for (sqlite3_stmt* st : {by_qnum_, by_cat_, count_, last_qnum_, page_[0], page_[1], insert_, renumber_,
                           delete_, begin_, commit_, touch_, version_})
    sqlite3_finalize(st);
  sqlite3_close(db_);
}

bool RawQuestions::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RawQuestions::step_done(sqlite3_stmt* st) {
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_reset(st);
  return ok;
}

sqlite3_stmt* RawQuestions::prepare(const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (db_ && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "floor: %s: %s\n", sql, sqlite3_errmsg(db_));
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return st;
}

bool same_name(const char* a, const char* b) {
  while (*a != '\0' && ascii_lower(*a) == ascii_lower(*b)) {
    ++a;
    ++b;
  }
  // The loop also ends when a is used up, so this pair decides: "pop" against "POPS" compares the
  // end of a with S and fails.
  return ascii_lower(*a) == ascii_lower(*b);
}

// The position in names_ is the category number. Of equal names the first wins.
int RawQuestions::find_catno(const char* name) const {
  std::string wanted = encoded(name);
  for (size_t i = 0; i < names_.size(); ++i)
    if (same_name(wanted.c_str(), names_[i].c_str())) return static_cast<int>(i);
  return -1;
}

bool RawQuestions::take(sqlite3_stmt* st, FloorRow* row, bool keep_open) {
  bool found = sqlite3_step(st) == SQLITE_ROW;
  if (found) {
    row->qnum = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    row->catno = sqlite3_column_int(st, 1);
    row->catqnum = static_cast<uint32_t>(sqlite3_column_int64(st, 2));
    row->answer = text_of(st, 3);
    row->points = sqlite3_column_int(st, 4);
    row->text = text_of(st, 5);
    NV_CrQDB::unscramble(row->text.data());
  }
  // A finished statement is reset so that it holds no read snapshot; with keep_open the next call
  // goes on to the following row.
  if (!found || !keep_open) sqlite3_reset(st);
  return found;
}

void RawQuestions::fill(const FloorRow& row, nv_trvnt_question* out) const {
  std::memset(out, 0, sizeof *out);
  out->qnum = static_cast<int32_t>(row.qnum);
  out->points = row.points;
  if (row.catno >= 0 && static_cast<size_t>(row.catno) < names_.size())
    std::snprintf(out->category, sizeof out->category, "%s", names_[row.catno].c_str());
  std::snprintf(out->answer, sizeof out->answer, "%s", row.answer.c_str());
  std::snprintf(out->text, sizeof out->text, "%s", row.text.c_str());
}

bool RawQuestions::get_question(uint32_t qnum, nv_trvnt_question* out) {
  sqlite3_bind_int64(by_qnum_, 1, qnum);
  FloorRow row;
  if (!take(by_qnum_, &row)) return false;
  fill(row, out);
  return true;
}

uint32_t RawQuestions::count_in_category(int32_t catno) {
  sqlite3_bind_int(count_, 1, catno);
  uint32_t n =
      sqlite3_step(count_) == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(count_, 0)) : 0;
  sqlite3_reset(count_);
  return n;
}

bool RawQuestions::draw_in(int32_t catno, uint32_t draw, nv_trvnt_question* out) {
  uint32_t n = count_in_category(catno);
  if (n == 0) return false;
  sqlite3_bind_int(by_cat_, 1, catno);
  // Maps the draw to 1 up to n: draw 12 among 5 questions gives 12 % 5 + 1 = 3.
  sqlite3_bind_int64(by_cat_, 2, draw % n + 1);
  FloorRow row;
  if (!take(by_cat_, &row)) return false;
  fill(row, out);
  return true;
}

bool RawQuestions::random_in_category(const char* name, uint32_t draw, nv_trvnt_question* out) {
  std::memset(out, 0, sizeof *out);
  int catno = find_catno(name);
  return catno >= 0 && draw_in(catno, draw, out);
}

// Makes running totals in thousandths, in category order. Counts of 1, 0 and 3 give 250 for the
// first, no entry for the second and 250 + 750 = 1000 for the third.
void RawQuestions::build_weights() {
  weights_.clear();
  std::vector<uint32_t> counts;
  uint64_t sum = 0;
  for (size_t i = 0; i < names_.size(); ++i) {
    counts.push_back(count_in_category(static_cast<int32_t>(i)));
    sum += counts.back();
  }
  uint32_t cumulative = 0;
  for (size_t i = 0; i < names_.size() && sum != 0; ++i) {
    if (counts[i] == 0) continue;
    cumulative += static_cast<uint32_t>(uint64_t{counts[i]} * 1000 / sum);
    weights_.push_back(Weight{static_cast<int32_t>(i), cumulative});
  }
}

bool RawQuestions::random_general(uint32_t draw1, uint32_t draw2, nv_trvnt_question* out) {
  std::memset(out, 0, sizeof *out);
  // Read before the counting, so a commit that arrives in between leaves the older version stored
  // and the next call counts again.
  int64_t version = sqlite3_step(version_) == SQLITE_ROW ? sqlite3_column_int64(version_, 0) : -1;
  sqlite3_reset(version_);
  if (version != weights_version_) {
    build_weights();
    weights_version_ = version;
  }
  // r runs from 1 to 1000. With totals of 250 and 1000, 250 draws from the first category and 251
  // from the second.
  uint32_t r = draw1 % 1000 + 1;
  for (const Weight& w : weights_)
    if (w.cumulative >= r) return draw_in(w.catno, draw2, out);
  return false;
}

// The LIMIT in the statement ends the loop after n rows. last keeps the final row because a take
// that finds none does not write to it.
int RawQuestions::walk(int key, uint32_t qnum, const std::string& answer, int n, FloorRow* last) {
  sqlite3_stmt* st = page_[key == 2 ? 1 : 0];
  sqlite3_bind_int64(st, 1, qnum);
  sqlite3_bind_int(st, 2, n);
  if (key == 2) sqlite3_bind_text(st, 3, answer.c_str(), -1, SQLITE_STATIC);
  int rows = 0;
  while (take(st, last, true)) ++rows;
  return rows;
}

// Both new numbers are one past the highest, so an empty file starts at 1; 0 stands for failure.
uint32_t RawQuestions::add(int32_t catno, const char* text, const char* answer, int32_t points) {
  if (!step_done(begin_)) return 0;
  uint32_t catqnum = count_in_category(catno) + 1;
  uint32_t qnum = sqlite3_step(last_qnum_) == SQLITE_ROW
                      ? static_cast<uint32_t>(sqlite3_column_int64(last_qnum_, 0)) + 1
                      : 1;
  sqlite3_reset(last_qnum_);
  std::string scrambled = text;
  NV_CrQDB::scramble(scrambled.data());
  sqlite3_bind_int64(insert_, 1, qnum);
  sqlite3_bind_int(insert_, 2, catno);
  sqlite3_bind_int64(insert_, 3, catqnum);
  sqlite3_bind_text(insert_, 4, answer, -1, SQLITE_STATIC);
  sqlite3_bind_int(insert_, 5, points);
  sqlite3_bind_blob(insert_, 6, scrambled.c_str(), static_cast<int>(std::strlen(scrambled.c_str())),
                    SQLITE_STATIC);
  if (!step_done(insert_)) {
    exec("ROLLBACK");
    return 0;
  }
  return step_done(commit_) ? qnum : 0;
}

// With ten questions, of which 3, 5 and 8 are numbers 1 to 3 of one category, erasing 3 turns 8
// into question 3, number 1, and then 10 into question 8.
bool RawQuestions::erase(uint32_t qnum) {
  if (!step_done(begin_)) return false;
  sqlite3_bind_int64(by_qnum_, 1, qnum);
  FloorRow gone;
  bool ok = take(by_qnum_, &gone);
  if (ok) {
    // The row must be gone before another takes its place, as qnum and the pair of catno and
    // catqnum are both unique.
    sqlite3_bind_int64(delete_, 1, qnum);
    ok = step_done(delete_);
  }
  // The last of the category takes the gap, the last of the file the
  // number freed.
  uint32_t freed = qnum;
  if (ok) {
    uint32_t last = count_in_category(gone.catno);
    if (last > gone.catqnum) {
      sqlite3_bind_int(by_cat_, 1, gone.catno);
      sqlite3_bind_int64(by_cat_, 2, last);
      FloorRow row;
      ok = take(by_cat_, &row);
      freed = row.qnum;
      sqlite3_bind_int64(renumber_, 1, row.qnum);
      sqlite3_bind_int64(renumber_, 2, qnum);
      sqlite3_bind_int64(renumber_, 3, gone.catqnum);
      ok = ok && step_done(renumber_);
    }
  }
  if (ok) {
    uint32_t top = sqlite3_step(last_qnum_) == SQLITE_ROW
                       ? static_cast<uint32_t>(sqlite3_column_int64(last_qnum_, 0))
                       : 0;
    sqlite3_reset(last_qnum_);
    // When the freed number lies above the highest one left, there is no gap to fill.
    if (freed < top) {
      sqlite3_bind_int64(by_qnum_, 1, top);
      FloorRow row;
      ok = take(by_qnum_, &row);
      sqlite3_bind_int64(renumber_, 1, top);
      sqlite3_bind_int64(renumber_, 2, freed);
      // The moved question stays in its category and so keeps its catqnum.
      sqlite3_bind_int64(renumber_, 3, row.catqnum);
      ok = ok && step_done(renumber_);
    }
  }
  if (!ok) {
    exec("ROLLBACK");
    return false;
  }
  return step_done(commit_);
}

bool RawQuestions::touch() { return step_done(touch_); }
