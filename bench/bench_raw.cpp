#include "bench/bench_raw.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "triviant/store/nv_crqdb.h"

namespace {

constexpr uint32_t kAfterCategory = 0xFFFFFFFFu;

void put_be32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Stored forms of the three keys of a question file.
struct Keys {
  unsigned char k0[4];
  unsigned char k1[8];
  unsigned char k2[80];
};

void key1(int32_t catno, uint32_t catqnum, unsigned char out[8]) {
  put_be32(out, static_cast<uint32_t>(catno));
  put_be32(out + 4, catqnum);
}

Keys keys_of(const NV_QRec& rec) {
  Keys k{};
  put_be32(k.k0, rec.qnum);
  key1(rec.catno, rec.catqnum, k.k1);
  for (size_t i = 0; i < sizeof k.k2 && rec.answer[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(rec.answer[i]);
    k.k2[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
  }
  return k;
}

int stored_length(const NV_QRec& rec) {
  return NV_QREC_FIXED + 1 + static_cast<int>(strnlen(rec.text, sizeof rec.text - 1));
}

void blob(sqlite3_stmt* st, int i, const void* p, size_t n) {
  sqlite3_bind_blob(st, i, p, static_cast<int>(n), SQLITE_STATIC);
}

// Blanks as the byte 255, as the category list stores them.
std::string encoded(const char* name) {
  std::string s(name, strnlen(name, 23));
  for (char& c : s)
    if (c == ' ') c = static_cast<char>(255);
  return s;
}

}  // namespace

RawQuestions::RawQuestions(const std::string& path, bool durable, std::vector<std::string> names)
    : names_(std::move(names)) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      !exec("PRAGMA journal_mode=WAL") ||
      !exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF")) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // The file's description, read as an open must read it before trusting
  // the file.
  for (const char* sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master",
                          "SELECT name, value FROM dfa_meta",
                          "SELECT keyno, segno, seg_offset, seg_length, kind, dups FROM dfa_keys"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
      }
    sqlite3_finalize(st);
  }
  by_qnum_ = prepare("SELECT pos, data FROM dfa_records WHERE k0 = ?1");
  by_cat_ = prepare("SELECT pos, data FROM dfa_records WHERE k1 = ?1");
  last_in_cat_ = prepare("SELECT pos, data FROM dfa_records WHERE k1 < ?1 ORDER BY k1 DESC LIMIT 1");
  last_qnum_ = prepare("SELECT pos, data FROM dfa_records ORDER BY k0 DESC LIMIT 1");
  key_at_[0] = prepare("SELECT k0 FROM dfa_records WHERE pos = ?1");
  key_at_[1] = prepare("SELECT k1 FROM dfa_records WHERE pos = ?1");
  key_at_[2] = prepare("SELECT k2 FROM dfa_records WHERE pos = ?1");
  after_[0] = prepare("SELECT pos, data FROM dfa_records WHERE k0 > ?1 ORDER BY k0 LIMIT 1");
  after_[1] = prepare("SELECT pos, data FROM dfa_records WHERE k1 > ?1 ORDER BY k1 LIMIT 1");
  // On a key with duplicates: the next record with the same value, else the
  // first of the next value; two seeks in one statement (a row-value
  // comparison would make SQLite scan the equal values).
  after_[2] = prepare(
      "SELECT pos, data FROM (SELECT pos, data FROM dfa_records WHERE k2 = ?1 AND pos > ?2 "
      "ORDER BY pos LIMIT 1) UNION ALL SELECT pos, data FROM (SELECT pos, data FROM dfa_records "
      "WHERE k2 > ?1 ORDER BY k2, pos LIMIT 1) LIMIT 1");
  insert_ = prepare("INSERT INTO dfa_records(data, k0, k1, k2) VALUES (?1, ?2, ?3, ?4)");
  update_ = prepare("UPDATE dfa_records SET data = ?1, k0 = ?2, k1 = ?3, k2 = ?4 WHERE pos = ?5");
  delete_ = prepare("DELETE FROM dfa_records WHERE pos = ?1");
  begin_ = prepare("BEGIN IMMEDIATE");
  commit_ = prepare("COMMIT");
  version_ = prepare("PRAGMA data_version");
}

RawQuestions::~RawQuestions() {
  for (sqlite3_stmt* st : {by_qnum_, by_cat_, last_in_cat_, last_qnum_, key_at_[0], key_at_[1],
                           key_at_[2], after_[0], after_[1], after_[2], insert_, update_, delete_,
                           begin_, commit_, version_})
    sqlite3_finalize(st);
  sqlite3_close(db_);
}

bool RawQuestions::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* RawQuestions::prepare(const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (db_ && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "baseline: %s: %s\n", sql, sqlite3_errmsg(db_));
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return st;
}

int RawQuestions::find_catno(const char* name) const {
  std::string wanted = encoded(name);
  for (size_t i = 0; i < names_.size(); ++i)
    if (strcasecmp(wanted.c_str(), names_[i].c_str()) == 0) return static_cast<int>(i);
  return -1;
}

bool RawQuestions::take(sqlite3_stmt* st, Row* row) {
  bool found = sqlite3_step(st) == SQLITE_ROW;
  if (found) {
    row->pos = sqlite3_column_int64(st, 0);
    row->rec = NV_QRec{};
    const void* data = sqlite3_column_blob(st, 1);
    size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 1));
    std::memcpy(&row->rec, data, std::min<size_t>(n, NV_QREC_MAXLEN));
    row->rec.abspos = static_cast<uint32_t>(row->pos);
  }
  sqlite3_reset(st);
  return found;
}

void RawQuestions::fill(const NV_QRec& rec, nv_trvnt_question* out) const {
  std::memset(out, 0, sizeof *out);
  out->qnum = static_cast<int32_t>(rec.qnum);
  out->points = rec.points;
  if (rec.catno >= 0 && static_cast<size_t>(rec.catno) < names_.size())
    std::snprintf(out->category, sizeof out->category, "%s", names_[rec.catno].c_str());
  std::snprintf(out->answer, sizeof out->answer, "%s", rec.answer);
  std::snprintf(out->text, sizeof out->text, "%s", rec.text);
}

bool RawQuestions::reply(sqlite3_stmt* st, const unsigned char* key, size_t n,
                         nv_trvnt_question* out) {
  blob(st, 1, key, n);
  Row row;
  if (!take(st, &row)) return false;
  NV_CrQDB::unscramble(row.rec.text);
  fill(row.rec, out);
  return true;
}

bool RawQuestions::draw_in(int32_t catno, uint32_t draw, nv_trvnt_question* out) {
  uint32_t n = count_in_category(catno);
  if (n == 0) return false;
  unsigned char k[8];
  key1(catno, draw % n + 1, k);
  return reply(by_cat_, k, sizeof k, out);
}

bool RawQuestions::get_question(uint32_t qnum, nv_trvnt_question* out) {
  unsigned char k[4];
  put_be32(k, qnum);
  return reply(by_qnum_, k, sizeof k, out);
}

uint32_t RawQuestions::count_in_category(int32_t catno) {
  unsigned char k[8];
  key1(catno, kAfterCategory, k);
  blob(last_in_cat_, 1, k, sizeof k);
  Row row;
  if (!take(last_in_cat_, &row) || row.rec.catno != catno) return 0;
  return row.rec.catqnum;
}

bool RawQuestions::random_in_category(const char* name, uint32_t draw, nv_trvnt_question* out) {
  std::memset(out, 0, sizeof *out);
  int catno = find_catno(name);
  return catno >= 0 && draw_in(catno, draw, out);
}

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
  int64_t version = sqlite3_step(version_) == SQLITE_ROW ? sqlite3_column_int64(version_, 0) : -1;
  sqlite3_reset(version_);
  if (version != weights_version_) {
    build_weights();
    weights_version_ = version;
  }
  uint32_t r = draw1 % 1000 + 1;
  for (const Weight& w : weights_)
    if (w.cumulative >= r) return draw_in(w.catno, draw2, out);
  return false;
}

int RawQuestions::walk(int key, uint32_t pos, int n, NV_QRec* last) {
  int steps = 0;
  for (; steps < n; ++steps) {
    // Stand on the record: its key value.
    sqlite3_stmt* at = key_at_[key];
    sqlite3_bind_int64(at, 1, pos);
    if (sqlite3_step(at) != SQLITE_ROW) {
      sqlite3_reset(at);
      break;
    }
    sqlite3_stmt* next = after_[key];
    sqlite3_bind_blob(next, 1, sqlite3_column_blob(at, 0), sqlite3_column_bytes(at, 0),
                      SQLITE_TRANSIENT);
    sqlite3_reset(at);
    if (key == 2) sqlite3_bind_int64(next, 2, pos);
    Row row;
    if (!take(next, &row)) break;
    NV_CrQDB::unscramble(row.rec.text);
    *last = row.rec;
    pos = static_cast<uint32_t>(row.pos);
  }
  return steps;
}

bool RawQuestions::rewrite(const Row& row) {
  Keys k = keys_of(row.rec);
  blob(update_, 1, &row.rec, static_cast<size_t>(stored_length(row.rec)));
  blob(update_, 2, k.k0, sizeof k.k0);
  blob(update_, 3, k.k1, sizeof k.k1);
  blob(update_, 4, k.k2, sizeof k.k2);
  sqlite3_bind_int64(update_, 5, row.pos);
  bool ok = sqlite3_step(update_) == SQLITE_DONE;
  sqlite3_reset(update_);
  return ok;
}

uint32_t RawQuestions::add(int32_t catno, const char* text, const char* answer, int32_t points) {
  sqlite3_step(begin_);
  sqlite3_reset(begin_);
  NV_QRec rec{};
  rec.catno = catno;
  rec.catqnum = count_in_category(catno) + 1;
  Row last;
  rec.qnum = (take(last_qnum_, &last) ? last.rec.qnum : 0) + 1;
  rec.points = points;
  std::snprintf(rec.answer, sizeof rec.answer, "%s", answer);
  std::snprintf(rec.text, sizeof rec.text, "%s", text);
  NV_CrQDB::scramble(rec.text);
  Keys k = keys_of(rec);
  blob(insert_, 1, &rec, static_cast<size_t>(stored_length(rec)));
  blob(insert_, 2, k.k0, sizeof k.k0);
  blob(insert_, 3, k.k1, sizeof k.k1);
  blob(insert_, 4, k.k2, sizeof k.k2);
  bool ok = sqlite3_step(insert_) == SQLITE_DONE;
  sqlite3_reset(insert_);
  if (!ok) {
    exec("ROLLBACK");
    return 0;
  }
  ok = sqlite3_step(commit_) == SQLITE_DONE;
  sqlite3_reset(commit_);
  return ok ? rec.qnum : 0;
}

bool RawQuestions::erase(uint32_t qnum) {
  sqlite3_step(begin_);
  sqlite3_reset(begin_);
  unsigned char k[8];
  put_be32(k, qnum);
  blob(by_qnum_, 1, k, 4);
  Row gone;
  bool ok = take(by_qnum_, &gone);
  if (ok) {
    sqlite3_bind_int64(delete_, 1, gone.pos);
    ok = sqlite3_step(delete_) == SQLITE_DONE;
    sqlite3_reset(delete_);
  }
  uint32_t freed = qnum;
  Row row;
  if (ok) {
    key1(gone.rec.catno, kAfterCategory, k);
    blob(last_in_cat_, 1, k, 8);
    if (take(last_in_cat_, &row) && row.rec.catno == gone.rec.catno &&
        row.rec.catqnum > gone.rec.catqnum) {
      freed = row.rec.qnum;
      row.rec.catqnum = gone.rec.catqnum;
      row.rec.qnum = gone.rec.qnum;
      ok = rewrite(row);
    }
  }
  if (ok && take(last_qnum_, &row) && freed < row.rec.qnum) {
    row.rec.qnum = freed;
    ok = rewrite(row);
  }
  if (!ok) {
    exec("ROLLBACK");
    return false;
  }
  ok = sqlite3_step(commit_) == SQLITE_DONE;
  sqlite3_reset(commit_);
  return ok;
}
