// One open data file on SQLite: its description, its records and its keys.
#include "runtime/dfa_file.h"

#include <cstdio>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <map>

#include "runtime/dfa_convert.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_pack.h"
#include "runtime/dfa_schema.h"

namespace {

using nvrt::dfa_key_object;
using nvrt::DfaSchema;
using nvrt::DfaSchemaEntry;

constexpr const char* kFormat = "nvdfa";
constexpr int kMaxKeys = 16;

// A connection belongs to its dfafile, whose own state has no lock: a file
// is used by one thread at a time (the host's, or a tool's one reader), so
// SQLite's lock around every call on the connection would guard nothing.
constexpr int kOpenFlags = SQLITE_OPEN_NOMUTEX;

bool parse_number(const std::string& text, long* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

// A file name as an SQLite URI with the query q: the characters that a URI
// gives a meaning to are written as %XX.
std::string uri_of(const std::string& path, const char* q) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
      static const char hex[] = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + q;
}

bool primary_corrupt(int rc) {
  int p = rc & 0xff;
  return p == SQLITE_CORRUPT || p == SQLITE_NOTADB;
}

}  // namespace

int dfafile::open_checked(unsigned reclen, bool immutable) {
  sqlite3* db = nullptr;
  int rc = immutable ? sqlite3_open_v2(uri_of(path_, "?immutable=1").c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kOpenFlags, nullptr)
                     : sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    nvrt::dfa_log(path_ + ": cannot open: " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close(db);
    return 0;
  }
  db_ = db;
  secure();
  // Nothing is changed in a file before it has passed the checks, which
  // read its description in one read transaction.
  int version = read_begin() && begin_read() ? check_schema(reclen) : 0;
  read_end();
  if (version == 0 || !db_) {
    kill(nullptr);
    return 0;
  }
  return version;
}

dfafile::dfafile(const std::string& path, unsigned reclen, bool read_only) : path_(path) {
  // Immutable: no lock, journal or shared memory, so nothing appears
  // beside the file. A write-ahead log left beside it must be read, and a
  // file of the old format converted, which only an ordinary open does.
  struct stat wal;
  bool immutable = read_only && ::stat((path + "-wal").c_str(), &wal) != 0;
  int version = open_checked(reclen, immutable);
  if (version == 0) return;
  std::string why;
  if (version == nvrt::kDfaOldVersion && read_only) {
    // A file from outside stays as it is, whatever its version: the handle
    // reads a private copy converted to today's format.
    if (!open_converted_copy(&why)) {
      nvrt::dfa_log(path_ + ": cannot read format version 1: " + why);
      kill(nullptr);
      return;
    }
    prepare_slots();
    return;
  }
  if (!immutable) configure();
  if (db_ && version == nvrt::kDfaOldVersion && !nvrt::dfa_convert_old(db_, keys_, true, &why)) {
    nvrt::dfa_log(path_ + ": cannot convert from format version 1: " + why);
    kill(nullptr);
    return;
  }
  prepare_slots();
}

bool dfafile::open_converted_copy(std::string* why) {
  // An empty name: a private temporary database of SQLite's, kept in its
  // page cache and spilled to a temporary file, gone when it is closed.
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2("", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOpenFlags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(copy, "main", db_, "main");
    rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(copy);
    const int finished = sqlite3_backup_finish(b);
    rc = rc == SQLITE_DONE ? finished : rc;
  }
  if (rc != SQLITE_OK) {
    *why = sqlite3_errstr(rc);
    sqlite3_close(copy);
    return false;
  }
  kill(nullptr);  // the file itself is read no more
  db_ = copy;
  secure();
  // No rebuild: the copy lives as long as the handle.
  if (!nvrt::dfa_convert_old(db_, keys_, false, why)) return false;
  // Every write is refused, as on the file itself.
  return exec("PRAGMA query_only=1");
}

dfafile::dfafile(const std::string& path, unsigned maxlen, const dfa_keydef* keys, int nkeys) : path_(path) {
  std::string why;
  if (maxlen == 0 || maxlen > 65535 || !keys || nkeys < 1 || nkeys > kMaxKeys) {
    nvrt::dfa_log(path + ": cannot create: bad description");
    return;
  }
  for (int k = 0; k < nkeys; ++k) {
    if (!nvrt::dfa_key_valid(keys[k], maxlen, &why)) {
      nvrt::dfa_log(path + ": cannot create: key " + std::to_string(k) + ": " + why);
      return;
    }
  }
  // O_EXCL: an existing file is never taken over.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) {
    nvrt::dfa_log(path + ": cannot create: " + std::strerror(errno));
    return;
  }
  ::close(fd);
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    ::unlink(path.c_str());
    nvrt::dfa_log(path + ": cannot create: " + sqlite3_errstr(rc));
    return;
  }
  maxlen_ = maxlen;
  keys_.assign(keys, keys + nkeys);
  secure();
  configure();
  if (!db_ || !create_schema()) {
    kill("cannot create");
    ::unlink(path.c_str());
    std::string wal = path + "-wal", shm = path + "-shm";
    ::unlink(wal.c_str());
    ::unlink(shm.c_str());
    return;
  }
  prepare_slots();
}

dfafile::~dfafile() {
  if (db_ && bracket_) exec("ROLLBACK");
  kill(nullptr);
}

void dfafile::kill(const char* what) {
  if (what && db_) nvrt::dfa_log(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
  for (sqlite3_stmt* s : finds_) sqlite3_finalize(s);
  finds_.clear();
  for (sqlite3_stmt* s : key_stmts_) sqlite3_finalize(s);
  key_stmts_.clear();
  for (sqlite3_stmt** s :
       {&read_, &insert_, &update_, &delete_, &sequence_, &steps_[0], &steps_[1], &steps_[2], &steps_[3], &version_,
        &read_begin_, &read_commit_, &write_begin_, &write_commit_, &write_rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  cur_pos_ = walk_pos_ = found_pos_ = 0;
  ahead_n_ = 0;
  streak_key_ = -1;
  cur_key_ = -1;
  bracket_ = false;
  deferring_ = false;
  read_depth_ = 0;
  reading_ = false;
  lazy_ = false;
  holder_ = nullptr;
}

bool dfafile::fail(int rc, const char* what) {
  nvrt::dfa_log(path_ + ": " + what + ": " + sqlite3_errstr(rc));
  if (primary_corrupt(rc)) kill("damaged file");
  return false;
}

bool dfafile::run(const char* sql, sqlite3_stmt** slot) {
  sqlite3_stmt* st = stmt(sql, slot);
  if (!st) return false;
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return fail(rc, sql);
  return true;
}

bool dfafile::exec(const char* sql) {
  if (!db_) return false;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, sql);
  return true;
}

// Files come from outside: nothing in them may run code or change what a
// statement of ours does.
void dfafile::secure() {
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_busy_timeout(db_, 1000);
}

// Durability: a write-ahead log, synced at every commit unless switched off.
void dfafile::configure() {
  if (!exec("PRAGMA journal_mode=WAL")) return;
  exec(nvrt::dfa_durable() ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
  exec("PRAGMA cell_size_check=ON");
}

bool dfafile::create_schema() {
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = exec(nvrt::kDfaMetaSql) && exec(nvrt::kDfaKeysSql) &&
            exec(nvrt::dfa_records_sql(nvrt::kDfaVersion, keys_.size()).c_str());
  for (size_t k = 0; ok && k < keys_.size(); ++k)
    ok = exec(nvrt::dfa_key_table_sql(static_cast<int>(k), keys_[k].dups != 0).c_str());
  sqlite3_stmt* st = nullptr;
  if (ok) ok = sqlite3_prepare_v2(db_, "INSERT INTO dfa_meta VALUES (?1, ?2)", -1, &st, nullptr) == SQLITE_OK;
  const std::string meta[4][2] = {{"format", kFormat},
                                  {"version", std::to_string(nvrt::kDfaVersion)},
                                  {"maxlen", std::to_string(maxlen_)},
                                  {"nkeys", std::to_string(keys_.size())}};
  for (int i = 0; ok && i < 4; ++i) {
    sqlite3_bind_text(st, 1, meta[i][0].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, meta[i][1].c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  st = nullptr;
  if (ok)
    ok = sqlite3_prepare_v2(db_, "INSERT INTO dfa_keys VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &st, nullptr) ==
         SQLITE_OK;
  for (size_t k = 0; ok && k < keys_.size(); ++k) {
    for (int s = 0; ok && s < keys_[k].nsegs; ++s) {
      const dfa_segment& g = keys_[k].segs[s];
      int v[6] = {static_cast<int>(k), s, g.offset, g.length, g.kind, keys_[k].dups};
      for (int i = 0; i < 6; ++i) sqlite3_bind_int(st, i + 1, v[i]);
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  if (!ok) {
    exec("ROLLBACK");
    return false;
  }
  return exec("COMMIT");
}

// Reads the file's own description and refuses anything that is not
// exactly what dfaCreate makes: no other tables, no triggers, views or
// virtual tables, no altered definitions. Nothing here scans records.
// Returns the file's format version, 0 when refused.
int dfafile::check_schema(unsigned reclen) {
  DfaSchema found;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    nvrt::dfa_log(path_ + ": not a data file: " + sqlite3_errmsg(db_));
    return 0;
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    found[text(1)] = DfaSchemaEntry{text(0), text(2), text(3)};
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    nvrt::dfa_log(path_ + ": not a data file: " + sqlite3_errstr(rc));
    return 0;
  }
  auto refuse = [&](const std::string& why) {
    nvrt::dfa_log(path_ + ": not a data file: " + why);
    return 0;
  };
  if (found["dfa_meta"] != DfaSchemaEntry{"table", "dfa_meta", nvrt::kDfaMetaSql} ||
      found["dfa_keys"] != DfaSchemaEntry{"table", "dfa_keys", nvrt::kDfaKeysSql})
    return refuse("no description");

  std::map<std::string, std::string> meta;
  if (sqlite3_prepare_v2(db_, "SELECT name, value FROM dfa_meta", -1, &st, nullptr) != SQLITE_OK)
    return refuse("description unreadable");
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* n = sqlite3_column_text(st, 0);
    const unsigned char* v = sqlite3_column_text(st, 1);
    if (n && v) meta[reinterpret_cast<const char*>(n)] = reinterpret_cast<const char*>(v);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return refuse("description unreadable");
  long maxlen = 0, nkeys = 0, version = 0;
  if (meta["format"] != kFormat || !parse_number(meta["version"], &version) ||
      (version != nvrt::kDfaVersion && version != nvrt::kDfaOldVersion))
    return refuse("unknown format");
  if (!parse_number(meta["maxlen"], &maxlen) || maxlen < 1 || maxlen > 65535 ||
      !parse_number(meta["nkeys"], &nkeys) || nkeys < 1 || nkeys > kMaxKeys)
    return refuse("bad description");
  if (static_cast<unsigned>(maxlen) != reclen)
    return refuse("maximum record length " + std::to_string(maxlen) + ", expected " + std::to_string(reclen));
  maxlen_ = static_cast<unsigned>(maxlen);

  keys_.assign(static_cast<size_t>(nkeys), dfa_keydef{});
  if (sqlite3_prepare_v2(db_,
                         "SELECT keyno, segno, seg_offset, seg_length, kind, dups FROM dfa_keys "
                         "ORDER BY keyno, segno",
                         -1, &st, nullptr) != SQLITE_OK)
    return refuse("keys unreadable");
  bool ok = true;
  while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    long v[6];
    for (int i = 0; i < 6; ++i) {
      if (sqlite3_column_type(st, i) != SQLITE_INTEGER) ok = false;
      sqlite3_int64 x = sqlite3_column_int64(st, i);
      if (x < 0 || x > 65535) ok = false;
      v[i] = static_cast<long>(x);
    }
    if (!ok || v[0] >= nkeys) {
      ok = false;
      break;
    }
    dfa_keydef& key = keys_[static_cast<size_t>(v[0])];
    // Segments are numbered 0, 1, ... without gaps; dups is the key's.
    if (v[1] != key.nsegs || key.nsegs >= 8 || (key.nsegs > 0 && v[5] != key.dups)) {
      ok = false;
      break;
    }
    key.segs[key.nsegs] =
        dfa_segment{static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3]), static_cast<uint16_t>(v[4])};
    key.dups = static_cast<int>(v[5]);
    key.nsegs++;
  }
  sqlite3_finalize(st);
  if (!ok || (rc != SQLITE_DONE && rc != SQLITE_ROW)) return refuse("bad keys");
  std::string why;
  for (size_t k = 0; k < keys_.size(); ++k)
    if (!nvrt::dfa_key_valid(keys_[k], maxlen_, &why)) return refuse("key " + std::to_string(k) + ": " + why);

  if (found != nvrt::dfa_schema(static_cast<int>(version), keys_)) return refuse("unexpected schema");
  return static_cast<int>(version);
}

void dfafile::prepare_slots() {
  finds_.assign(keys_.size() * kFinds, nullptr);
  key_stmts_.assign(keys_.size() * kKeyStmts, nullptr);
  deferred_.assign(keys_.size(), {0, 0});
  rec_.assign(maxlen_, 0);
}

sqlite3_stmt* dfafile::stmt(std::string_view sql, sqlite3_stmt** slot) {
  if (!db_) return nullptr;
  // Inside a read bracket the first statement begins the transaction,
  // unless it is the one that holds it (find_from).
  if (lazy_ && !taking_hold_) begin_read();
  // The statement holding the read transaction is wanted again: a BEGIN
  // takes the transaction over, snapshot and all, before it is reset.
  if (holder_ && *slot == holder_) {
    holder_ = nullptr;
    if (!run("BEGIN", &read_begin_)) reading_ = false;
  }
  if (!*slot) {
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                slot, nullptr);
    if (rc != SQLITE_OK) {
      *slot = nullptr;
      fail(rc, "prepare");
      return nullptr;
    }
  }
  sqlite3_reset(*slot);
  sqlite3_clear_bindings(*slot);
  return *slot;
}

sqlite3_stmt* dfafile::key_stmt(int k, KeyStmt which) {
  sqlite3_stmt** slot = &key_stmts_[static_cast<size_t>(k) * kKeyStmts + which];
  if (*slot) return stmt({}, slot);
  const std::string t = dfa_key_object(k);
  switch (which) {
    case kKeyInsert: return stmt("INSERT INTO " + t + "(value, pos) VALUES (?1, ?2)", slot);
    case kKeyDelete: return stmt("DELETE FROM " + t + " WHERE value = ?1 AND pos = ?2", slot);
    case kKeyOwner: return stmt("SELECT pos FROM " + t + " WHERE value = ?1 LIMIT 1", slot);
    case kKeyAdd: return stmt("INSERT INTO " + t + "(value, pos) VALUES (?1, ?2) ON CONFLICT DO NOTHING", slot);
    case kKeyMerge:
      return stmt("INSERT INTO " + t + "(value, pos) SELECT dfa_bulk_key(" + std::to_string(k) +
                      ", data) AS v, pos FROM dfa_records WHERE pos BETWEEN ?1 AND ?2 ORDER BY v, pos",
                  slot);
    case kKeyStmts: break;
  }
  return nullptr;
}

sqlite3_stmt* dfafile::find_stmt(int k, Find f) {
  sqlite3_stmt** slot = &finds_[static_cast<size_t>(k) * kFinds + f];
  if (*slot) return stmt({}, slot);  // prepared at its first use
  // A read ahead is the step's statement with a larger limit.
  std::string limit = " LIMIT 1";
  if (f >= kGtAhead && f <= kPrevSameAhead) {
    static const Find kBase[] = {kGt, kLt, kNextSame, kPrevSame};
    f = kBase[f - kGtAhead];
    limit = " LIMIT " + std::to_string(kAhead);
  } else if (f >= kNextFrom) {
    limit = f >= kNextFromAhead ? " LIMIT " + std::to_string(kAhead) : " LIMIT 2";
    if (f >= kNextFromAhead) f = f == kNextFromAhead || f == kNextHold ? kNextFrom : kPrevFrom;
  }
  // The key's table leads (CROSS JOIN keeps it outside), its order is the
  // walk's; the record comes with each entry. A value of a key without
  // duplicates is unique, so its order needs no position.
  const bool dups = keys_[k].dups != 0;
  const std::string asc = (dups ? " ORDER BY k.value, k.pos" : " ORDER BY k.value") + limit;
  const std::string desc = (dups ? " ORDER BY k.value DESC, k.pos DESC" : " ORDER BY k.value DESC") + limit;
  std::string sql = "SELECT k.pos, k.value, r.data FROM " + dfa_key_object(k) +
                    " AS k CROSS JOIN dfa_records AS r ON r.pos = k.pos";
  // On a key with duplicates: the records of the same value after (before)
  // a position, then the nearest of another value; two seeks, one
  // statement. SQLite runs the arms of a UNION ALL in order and stops at
  // the limit, so the second seek runs only when the first finds too
  // little. (An ORDER BY over both would cost two temporary b-trees per
  // step; a row-value comparison would scan the equal values.)
  auto same_then_other = [&](const char* pos_cmp, bool forward) {
    return "SELECT * FROM (" + sql + " WHERE k.value = ?1 AND k.pos " + pos_cmp + " ?2 ORDER BY k.pos" +
           (forward ? "" : " DESC") + limit + ") UNION ALL SELECT * FROM (" + sql +
           (forward ? " WHERE k.value > ?1" + asc : " WHERE k.value < ?1" + desc) + ")" + limit;
  };
  switch (f) {
    case kEq: sql += " WHERE k.value = ?1" + asc; break;
    case kGt: sql += " WHERE k.value > ?1" + asc; break;
    case kGe: sql += " WHERE k.value >= ?1" + asc; break;
    case kLt: sql += " WHERE k.value < ?1" + desc; break;
    case kLe: sql += " WHERE k.value <= ?1" + desc; break;
    case kFirst: sql += asc; break;
    case kLast: sql += desc; break;
    case kNextSame: sql = same_then_other(">", true); break;
    case kPrevSame: sql = same_then_other("<", false); break;
    // The record given comes first: its own entry (value, position), then
    // the ones after (before) it.
    case kNextFrom: sql = dups ? same_then_other(">=", true) : sql + " WHERE k.value >= ?1" + asc; break;
    case kPrevFrom: sql = dups ? same_then_other("<=", false) : sql + " WHERE k.value <= ?1" + desc; break;
    default: return nullptr;
  }
  return stmt(sql, slot);
}

size_t dfafile::unpack_column(sqlite3_stmt* st, int column, unsigned char* out) {
  const void* packed = sqlite3_column_blob(st, column);
  const size_t n = packed ? static_cast<size_t>(sqlite3_column_bytes(st, column)) : 0;
  return nvrt::dfa_unpack(packed, n, out, maxlen_);
}

// One indexed lookup: the first record (in key order) that f finds for
// value, with its position, stored key value and data. False when none.
bool dfafile::seek(int k, Find f, const std::string* value, uint32_t from, Row* row) {
  // Rows read ahead continue from the row of the query that read them;
  // every query drops those of the one before.
  ahead_n_ = ahead_at_ = 0;
  sqlite3_stmt* st = find_stmt(k, f);
  if (!st) return false;
  if (value) sqlite3_bind_blob(st, 1, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
  if (sqlite3_bind_parameter_count(st) >= 2) sqlite3_bind_int64(st, 2, from);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) fail(rc, "find");
    return false;
  }
  take_row(st, row);
  // A read ahead keeps the rows after the first for the steps to come.
  // The rows are kept for the next read ahead, so that their buffers are
  // used again. A statement that is to hold the read transaction stops on
  // its last row, unreset; when it runs out of rows before, it holds none.
  const bool holds = f >= kNextHold;
  if (f >= kGtAhead) {
    ahead_n_ = ahead_at_ = 0;
    while (!(holds && ahead_n_ + 1 == kAhead) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (ahead_n_ == ahead_.size()) ahead_.emplace_back();
      take_row(st, &ahead_[ahead_n_++]);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) ahead_n_ = 0;
  }
  if (holds && rc == SQLITE_ROW) holder_ = st;
  else sqlite3_reset(st);
  return row->pos > 0 && row->pos <= UINT32_MAX;
}

void dfafile::take_row(sqlite3_stmt* st, Row* row) {
  row->pos = sqlite3_column_int64(st, 0);
  const void* v = sqlite3_column_blob(st, 1);
  row->value.assign(static_cast<const char*>(v), v ? static_cast<size_t>(sqlite3_column_bytes(st, 1)) : 0);
  row->data.bytes.resize(maxlen_);
  row->data.n = unpack_column(st, 2, row->data.bytes.data());
}

// The next step of a walk from the rows read ahead: only inside the read
// transaction they were read in, on the same key and way, and from the
// record the walk stands on.
bool dfafile::take_ahead(int k, bool forward, Row* row) {
  if (!reading_ || ahead_at_ >= ahead_n_ || ahead_key_ != k || ahead_forward_ != forward ||
      walk_pos_ != ahead_from_pos_ || walk_val_ != ahead_from_val_)
    return false;
  std::swap(*row, ahead_[ahead_at_++]);
  return row->pos > 0 && row->pos <= UINT32_MAX;
}

bool dfafile::find(int keynum, int opcode, const void* keyval, bool read, void* buffer) {
  if (!db_) return false;
  static const Find kByCode[] = {kEq, kNext, kPrev, kGt, kGe, kLt, kLe, kFirst, kLast};
  if (opcode < DFA_GET_EQUAL || opcode > DFA_GET_LAST) return false;
  Find f = kByCode[opcode - DFA_GET_EQUAL];
  int k = keynum;
  if (f == kNext || f == kPrev) {
    if (cur_key_ < 0 || walk_pos_ == 0) return false;
    k = cur_key_;
  }
  if (k < 0 || k >= static_cast<int>(keys_.size())) return false;
  if (deferring_ && !merge_deferred(k)) return false;
  std::string value;
  if (f <= kLe) {
    if (!keyval) return false;
    value = nvrt::dfa_key_from_value(keys_[k], static_cast<const unsigned char*>(keyval));
  }
  bool hit;
  const bool step = f == kNext || f == kPrev;
  if (step) {
    // Equal values first (by position), then the nearest other value: two
    // seeks on (value, position), however many records share the value.
    // A step reads ahead in a read transaction when a walk shows: the
    // second step the same way, or any step inside nested brackets (a
    // caller holding one around several steps of its own).
    const bool next = f == kNext;
    hit = take_ahead(k, next, &row_);
    if (!hit) {
      const bool walking =
          (reading_ || lazy_) && ((streak_key_ == k && streak_forward_ == next) || read_depth_ > 1);
      const bool dups = keys_[k].dups != 0;
      Find along = dups ? (next ? kNextSame : kPrevSame) : (next ? kGt : kLt);
      if (walking) along = dups ? (next ? kNextSameAhead : kPrevSameAhead) : (next ? kGtAhead : kLtAhead);
      else ahead_n_ = 0;
      hit = seek(k, along, &walk_val_, walk_pos_, &row_);
      ahead_key_ = k;
      ahead_forward_ = next;
    }
    streak_key_ = reading_ ? k : -1;
    streak_forward_ = next;
  } else {
    streak_key_ = -1;
    hit = seek(k, f, f <= kLe ? &value : nullptr, 0, &row_);
  }
  if (!hit || !db_) return false;
  return land(k, step, false, read, buffer);
}

bool dfafile::land(int k, bool step, bool held_known, bool read, void* buffer) {
  // A walk goes on from the key as the record holds it. In a damaged file
  // the index's copy may disagree with the record; a step onto such a
  // record ends the walk, which could otherwise go round for ever.
  if (!held_known) nvrt::dfa_key_from_record(keys_[k], row_.data.bytes.data(), row_.data.n, &held_);
  if (step && held_ != row_.value) {
    nvrt::dfa_log(path_ + ": key " + std::to_string(k) + " disagrees with its record: damaged");
    return false;
  }
  cur_pos_ = walk_pos_ = static_cast<uint32_t>(row_.pos);
  cur_key_ = k;
  walk_val_.swap(held_);
  ahead_from_pos_ = walk_pos_;
  ahead_from_val_ = walk_val_;
  found_pos_ = cur_pos_;
  found_key_ = k;
  found_val_ = walk_val_;
  std::swap(found_data_, row_.data);
  if (read) return read_at(cur_pos_, k, buffer);
  return true;
}

bool dfafile::find_from(int k, uint32_t pos, const void* copy, unsigned length, bool forward) {
  if (!db_ || pos == 0 || !copy || k < 0 || k >= static_cast<int>(keys_.size())) return false;
  const int code = forward ? DFA_GET_NEXT : DFA_GET_PREV;
  // The record found last in this read transaction is at hand, and the
  // step may come from the rows read ahead: the two calls cost no query.
  const bool at_hand = reading_ && pos == found_pos_ && k == found_key_;
  if (!at_hand) {
    // One query from the copy's key value and the position: the record's
    // own entry comes first, and shows that the record still holds that
    // value (the index's copy and the record's own); the step is the row
    // after it. Otherwise the two calls run as they are.
    const std::string value = nvrt::dfa_key_from_record(keys_[k], static_cast<const unsigned char*>(copy),
                                                        length < maxlen_ ? length : maxlen_);
    // As the first statement of a read bracket, the query itself holds
    // the read transaction: a page of steps costs this one statement.
    Find f = forward ? kNextFrom : kPrevFrom;
    if (lazy_) f = forward ? kNextHold : kPrevHold;
    else if (reading_) f = forward ? kNextFromAhead : kPrevFromAhead;
    taking_hold_ = lazy_;
    bool hit = seek(k, f, &value, pos, &row_);
    taking_hold_ = false;
    if (holder_) {
      lazy_ = false;
      reading_ = true;
    } else if (lazy_ && db_) {
      // Too few rows to hold the transaction (the end of the key): their
      // state is gone with the query, so the bracket begins and reads them
      // again in its own.
      hit = begin_read() ? seek(k, forward ? kNextFromAhead : kPrevFromAhead, &value, pos, &row_)
                         : seek(k, forward ? kNextFrom : kPrevFrom, &value, pos, &row_);
    }
    if (!db_) return false;
    bool standing = hit && row_.pos == pos && row_.value == value;
    if (standing) {
      nvrt::dfa_key_from_record(keys_[k], row_.data.bytes.data(), row_.data.n, &held_);
      standing = held_ == value;
    }
    // Not standing: the rows read after the copy's key value follow
    // another record (or none), so they are no step of this walk.
    if (!standing) ahead_n_ = 0;
    if (standing) {
      // Standing on the record, as read_at leaves it.
      last_len_ = static_cast<unsigned>(row_.data.n);
      land(k, false, true, false, nullptr);
      if (!reading_) found_pos_ = 0;
      ahead_key_ = k;
      ahead_forward_ = forward;
      streak_key_ = reading_ ? k : -1;
      streak_forward_ = forward;
      // Outside a read transaction the row after it is taken at once and
      // nothing is kept.
      bool more;
      if (reading_) {
        more = take_ahead(k, forward, &row_);
      } else {
        more = ahead_n_ > 0;
        if (more) std::swap(row_, ahead_[0]);
        ahead_n_ = 0;
        more = more && row_.pos > 0 && row_.pos <= UINT32_MAX;
      }
      return more && land(k, true, false, false, nullptr);
    }
  }
  const bool bracket = read_begin();
  const bool ok = read_at(pos, k, nullptr) && find(k, code, nullptr, false, nullptr);
  if (bracket) read_end();
  return ok;
}

void dfafile::take_record(size_t n, int keynum, void* buffer) {
  if (buffer && n) std::memcpy(buffer, rec_.data(), n);
  last_len_ = static_cast<unsigned>(n);
  nvrt::dfa_key_from_record(keys_[static_cast<size_t>(keynum)], rec_.data(), n, &walk_val_);
  cur_key_ = keynum;
}

bool dfafile::read_at(uint32_t pos, int keynum, void* buffer) {
  if (!db_ || pos == 0 || keynum < 0 || keynum >= static_cast<int>(keys_.size())) return false;
  const bool found = pos == found_pos_ && keynum == found_key_;
  // Inside a read transaction the record stays at hand: the file cannot
  // change under it, and a walk reads each record again to step from it.
  if (!reading_) found_pos_ = 0;
  if (found) {
    // Just found on this key: its data and key value are at hand.
    const size_t n = found_data_.n;
    if (buffer && n) std::memcpy(buffer, found_data_.bytes.data(), n);
    last_len_ = static_cast<unsigned>(n);
    cur_key_ = keynum;
    cur_pos_ = walk_pos_ = pos;
    walk_val_ = found_val_;
    return true;
  }
  size_t n = 0;
  int rc = fetch(pos, &n);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) fail(rc, "read");
    return false;
  }
  take_record(n, keynum, buffer);
  cur_pos_ = walk_pos_ = pos;
  if (reading_) {
    found_pos_ = pos;
    found_key_ = keynum;
    found_val_ = walk_val_;
    found_data_.bytes.assign(rec_.begin(), rec_.end());
    found_data_.n = n;
  }
  return true;
}

// One statement per step: the record's position and data together.
bool dfafile::step(int opcode, void* buffer) {
  if (!db_) return false;
  int i;
  const char* sql;
  switch (opcode) {
    case DFA_STEP_FIRST:
      i = 0;
      sql = "SELECT pos, data FROM dfa_records ORDER BY pos LIMIT 1";
      break;
    case DFA_STEP_LAST:
      i = 1;
      sql = "SELECT pos, data FROM dfa_records ORDER BY pos DESC LIMIT 1";
      break;
    case DFA_STEP_NEXT:
      i = 2;
      sql = "SELECT pos, data FROM dfa_records WHERE pos > ?1 ORDER BY pos LIMIT 1";
      break;
    case DFA_STEP_PREV:
      i = 3;
      sql = "SELECT pos, data FROM dfa_records WHERE pos < ?1 ORDER BY pos DESC LIMIT 1";
      break;
    default: return false;
  }
  if (i >= 2 && walk_pos_ == 0) return false;
  found_pos_ = 0;
  sqlite3_stmt* st = stmt(sql, &steps_[i]);
  if (!st) return false;
  if (i >= 2) sqlite3_bind_int64(st, 1, walk_pos_);
  int rc = sqlite3_step(st);
  sqlite3_int64 pos = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  if (rc != SQLITE_ROW || pos <= 0 || pos > UINT32_MAX) {
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, "step");
    return false;
  }
  const size_t n = unpack_column(st, 1, rec_.data());
  sqlite3_reset(st);
  take_record(n, cur_key_ >= 0 ? cur_key_ : 0, buffer);
  cur_pos_ = walk_pos_ = static_cast<uint32_t>(pos);
  return true;
}

// A write outside a bracket is a transaction of its own; inside one it
// joins the bracket, whose commit or abort decides.
template <class Write>
bool dfafile::write(Write body) {
  found_pos_ = 0;
  if (!db_) return false;
  pause_read();
  const bool own = !bracket_;
  bool ok = !own || run("BEGIN IMMEDIATE", &write_begin_);
  if (ok) ok = body();
  if (own && db_) {
    if (ok) ok = run("COMMIT", &write_commit_);
    if (!ok && db_ && !sqlite3_get_autocommit(db_)) run("ROLLBACK", &write_rollback_);
  }
  resume_read();
  if (ok) nvrt::dfa_count_write();
  return ok;
}

bool dfafile::step_done(sqlite3_stmt* st, const char* what) {
  if (!st) return false;
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return fail(rc, what);
  return true;
}

int dfafile::fetch(uint32_t pos, size_t* n) {
  sqlite3_stmt* st = stmt("SELECT data FROM dfa_records WHERE pos = ?1", &read_);
  if (!st) return SQLITE_ERROR;
  sqlite3_bind_int64(st, 1, pos);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) *n = unpack_column(st, 0, rec_.data());
  sqlite3_reset(st);
  return rc;
}

bool dfafile::read_old(uint32_t pos, std::vector<std::string>* values, const char* what) {
  size_t n = 0;
  int rc = fetch(pos, &n);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) return db_ ? fail(rc, what) : false;
    nvrt::dfa_log(path_ + ": " + what + ": the current record is gone");
    return false;
  }
  values->resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) nvrt::dfa_key_from_record(keys_[k], rec_.data(), n, &(*values)[k]);
  return true;
}

bool dfafile::key_entry(int k, KeyStmt which, const std::string& value, uint32_t pos, const char* what) {
  sqlite3_stmt* st = key_stmt(k, which);
  if (!st) return false;
  sqlite3_bind_blob(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  sqlite3_bind_int64(st, 2, pos);
  return step_done(st, what);
}

bool dfafile::taken(const std::vector<std::string>& values, uint32_t pos, const char* what) {
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (keys_[k].dups) continue;
    sqlite3_stmt* st = key_stmt(static_cast<int>(k), kKeyOwner);
    if (!st) return true;
    sqlite3_bind_blob(st, 1, values[k].data(), static_cast<int>(values[k].size()), SQLITE_STATIC);
    int rc = sqlite3_step(st);
    const sqlite3_int64 owner = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      fail(rc, what);
      return true;
    }
    if (rc == SQLITE_ROW && owner != pos) {
      nvrt::dfa_log(path_ + ": " + what + ": duplicate key value");
      return true;
    }
  }
  return false;
}

bool dfafile::store(const void* buffer, unsigned length, bool is_update) {
  const char* what = is_update ? "update refused" : "insert refused";
  if (!buffer || length == 0 || length > maxlen_) {
    nvrt::dfa_log(path_ + ": " + what + ": record length " + std::to_string(length));
    return false;
  }
  if (is_update && cur_pos_ == 0) {
    nvrt::dfa_log(path_ + ": " + what + ": no current record");
    return false;
  }
  const auto* rec = static_cast<const unsigned char*>(buffer);
  values_.resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) nvrt::dfa_key_from_record(keys_[k], rec, length, &values_[k]);
  const std::string packed = nvrt::dfa_pack(buffer, length);
  uint32_t pos = cur_pos_;
  // An update checks the values that keys without duplicates must not
  // share before anything is written, so a refusal inside a bracket leaves
  // no trace; an insert lets those keys refuse and undoes it (add_entries).
  if (is_update &&
      (!merge_deferred(-1) || !read_old(pos, &old_, what) || taken(values_, pos, what)))
    return false;
  sqlite3_stmt* st = is_update ? stmt("UPDATE dfa_records SET data = ?1 WHERE pos = ?2", &update_)
                               : stmt("INSERT INTO dfa_records(data) VALUES (?1)", &insert_);
  if (!st) return false;
  sqlite3_bind_blob(st, 1, packed.data(), static_cast<int>(packed.size()), SQLITE_STATIC);
  if (is_update) sqlite3_bind_int64(st, 2, pos);
  if (!step_done(st, what)) return false;
  if (!is_update) {
    sqlite3_int64 p = sqlite3_last_insert_rowid(db_);
    if (p <= 0 || p > UINT32_MAX) {
      // Positions are 32-bit; a file that has handed out all of them is full.
      sqlite3_stmt* del = stmt("DELETE FROM dfa_records WHERE pos = ?1", &delete_);
      if (del) sqlite3_bind_int64(del, 1, p);
      step_done(del, what);
      nvrt::dfa_log(path_ + ": " + what + ": no positions left");
      return false;
    }
    pos = static_cast<uint32_t>(p);
    if (!add_entries(values_, pos, what)) return false;
  }
  for (size_t k = 0; is_update && k < keys_.size(); ++k) {
    const int kk = static_cast<int>(k);
    if (old_[k] == values_[k]) continue;
    if (!key_entry(kk, kKeyDelete, old_[k], pos, what)) return false;
    if (!key_entry(kk, kKeyInsert, values_[k], pos, what)) return false;
  }
  cur_pos_ = pos;
  if (cur_key_ < 0) cur_key_ = 0;
  walk_pos_ = cur_pos_;
  walk_val_ = values_[static_cast<size_t>(cur_key_)];
  return true;
}

bool dfafile::add_entries(const std::vector<std::string>& values, uint32_t pos, const char* what) {
  // Keys without duplicates first: the insert of a value already taken
  // changes nothing, and what the record wrote before it is taken back.
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (keys_[k].dups) continue;
    const int kk = static_cast<int>(k);
    if (!key_entry(kk, kKeyAdd, values[k], pos, what)) return false;
    if (sqlite3_changes(db_) > 0) continue;
    nvrt::dfa_log(path_ + ": " + what + ": duplicate key value");
    bool undone = true;
    for (int j = 0; j < kk; ++j)
      if (!keys_[static_cast<size_t>(j)].dups)
        undone = key_entry(j, kKeyDelete, values[static_cast<size_t>(j)], pos, what) && undone;
    sqlite3_stmt* del = stmt("DELETE FROM dfa_records WHERE pos = ?1", &delete_);
    if (del) sqlite3_bind_int64(del, 1, pos);
    undone = step_done(del, what) && undone;
    // The position goes back too: the next record gets the one this would
    // have had.
    sqlite3_stmt* seq = stmt("UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'dfa_records'", &sequence_);
    if (seq) sqlite3_bind_int64(seq, 1, static_cast<sqlite3_int64>(pos) - 1);
    undone = step_done(seq, what) && undone;
    if (!undone && bracket_) nvrt::dfa_log(path_ + ": " + what + ": could not be undone inside the bracket");
    return false;
  }
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (!keys_[k].dups) continue;
    const int kk = static_cast<int>(k);
    if (deferring_) {
      // Positions only grow inside a bracket; the entry is made from the
      // record at the merge.
      if (deferred_[k].first == 0) deferred_[k].first = pos;
      deferred_[k].second = pos;
    } else if (!key_entry(kk, kKeyInsert, values[k], pos, what)) {
      return false;
    }
  }
  return true;
}

bool dfafile::merge_deferred(int k) {
  for (size_t i = 0; i < deferred_.size(); ++i) {
    if (deferred_[i].first == 0 || (k >= 0 && static_cast<size_t>(k) != i)) continue;
    // One statement: it fails whole, and the entries wait for the next try.
    sqlite3_stmt* st = key_stmt(static_cast<int>(i), kKeyMerge);
    if (!st) return false;
    sqlite3_bind_int64(st, 1, deferred_[i].first);
    sqlite3_bind_int64(st, 2, deferred_[i].second);
    if (!step_done(st, "bulk write")) return false;
    deferred_[i] = {0, 0};
  }
  return true;
}

// dfa_bulk_key(k, data): the stored value of key k of a record's packed
// data, as the deferred entries need it.
void dfafile::bulk_key(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* self = static_cast<dfafile*>(sqlite3_user_data(ctx));
  const sqlite3_int64 k = sqlite3_value_int64(argv[0]);
  if (k < 0 || k >= static_cast<sqlite3_int64>(self->keys_.size())) {
    sqlite3_result_error(ctx, "no such key", -1);
    return;
  }
  const void* packed = sqlite3_value_blob(argv[1]);
  const size_t n = nvrt::dfa_unpack(packed, packed ? static_cast<size_t>(sqlite3_value_bytes(argv[1])) : 0,
                                    self->bulk_rec_.data(), self->bulk_rec_.size());
  std::string& value = self->bulk_val_;
  nvrt::dfa_key_from_record(self->keys_[static_cast<size_t>(k)], self->bulk_rec_.data(), n, &value);
  sqlite3_result_blob(ctx, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

bool dfafile::insert(const void* buffer, unsigned length) {
  return write([&] { return store(buffer, length, false); });
}

bool dfafile::update(const void* buffer, unsigned length) {
  return write([&] { return store(buffer, length, true); });
}

bool dfafile::erase() {
  return write([&] { return remove(); });
}

bool dfafile::remove() {
  const char* what = "delete refused";
  if (cur_pos_ == 0) {
    nvrt::dfa_log(path_ + ": " + what + ": no current record");
    return false;
  }
  if (!merge_deferred(-1) || !read_old(cur_pos_, &old_, what)) return false;
  sqlite3_stmt* st = stmt("DELETE FROM dfa_records WHERE pos = ?1", &delete_);
  if (!st) return false;
  sqlite3_bind_int64(st, 1, cur_pos_);
  if (!step_done(st, what)) return false;
  for (size_t k = 0; k < keys_.size(); ++k)
    if (!key_entry(static_cast<int>(k), kKeyDelete, old_[k], cur_pos_, what)) return false;
  // The walk along the current key continues from where the record stood.
  cur_pos_ = 0;
  return true;
}

uint32_t dfafile::data_version() {
  sqlite3_stmt* st = stmt("PRAGMA data_version", &version_);
  if (!st) return 0;
  int rc = sqlite3_step(st);
  uint32_t v = rc == SQLITE_ROW ? static_cast<uint32_t>(sqlite3_column_int64(st, 0)) : 0;
  sqlite3_reset(st);
  if (rc != SQLITE_ROW) fail(rc, "data version");
  return v;
}

bool dfafile::begin() {
  found_pos_ = 0;
  if (!db_ || bracket_) return false;
  pause_read();
  deferring_ = nvrt::dfa_bulk_writes() && defer_setup();
  if (!exec("BEGIN IMMEDIATE")) {
    deferring_ = false;
    resume_read();
    return false;
  }
  bracket_ = true;
  return true;
}

// The function that makes the deferred entries from their records, made
// once per connection. False when no key has duplicates or it cannot be
// made (the bracket writes each entry into its key then).
bool dfafile::defer_setup() {
  bool any = false;
  for (const dfa_keydef& key : keys_) any = any || key.dups != 0;
  if (!any || defer_made_) return any;
  const int rc = sqlite3_create_function_v2(db_, "dfa_bulk_key", 2,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, this,
                                            &dfafile::bulk_key, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    nvrt::dfa_log(path_ + ": bulk writes: " + sqlite3_errstr(rc));
    return false;
  }
  bulk_rec_.assign(maxlen_, 0);
  defer_made_ = true;
  return true;
}

// Ends a bracket's bulk writes; after a rollback nothing waits any more.
void dfafile::drop_deferred() {
  deferred_.assign(keys_.size(), {0, 0});
  deferring_ = false;
}

bool dfafile::commit() {
  found_pos_ = 0;
  if (!db_ || !bracket_) return false;
  bracket_ = false;
  bool ok = merge_deferred(-1) && exec("COMMIT");
  if (!ok && db_ && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  drop_deferred();
  resume_read();
  return ok;
}

void dfafile::abort() {
  found_pos_ = 0;
  if (!db_ || !bracket_) return;
  bracket_ = false;
  exec("ROLLBACK");
  drop_deferred();
  resume_read();
}

bool dfafile::read_begin() {
  if (!db_) return false;
  if (read_depth_++ > 0 || bracket_) return true;  // joins the bracket that stands
  lazy_ = true;  // the transaction begins with the first statement
  return true;
}

bool dfafile::begin_read() {
  lazy_ = false;
  if (run("BEGIN", &read_begin_)) reading_ = true;
  return reading_;
}

void dfafile::read_end() {
  if (!db_ || read_depth_ == 0) return;
  if (--read_depth_ == 0) pause_read();
}

void dfafile::pause_read() {
  lazy_ = false;
  if (!reading_) return;
  reading_ = false;
  // What was read in the transaction may be stale after it.
  found_pos_ = 0;
  ahead_n_ = 0;
  streak_key_ = -1;
  // A transaction held by a statement ends with it.
  if (holder_) {
    sqlite3_reset(holder_);
    holder_ = nullptr;
    return;
  }
  // Only reads ran: the commit gives up the snapshot and cannot fail on
  // data; whatever goes wrong, the connection leaves the transaction.
  if (!run("COMMIT", &read_commit_) && db_ && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
}

void dfafile::resume_read() {
  if (!db_ || read_depth_ == 0 || bracket_ || reading_) return;
  lazy_ = true;
}
