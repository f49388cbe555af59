// Opening a data file: the checks of its description, the conversion of
// the former format, and the making of a new file (runtime/dfa_file.h).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>

#include "runtime/dfa_checkpoint.h"
#include "runtime/dfa_convert.h"
#include "runtime/dfa_file.h"
#include "runtime/dfa_keys.h"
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
  txn_.attach(db_);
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
    prepare_slots(nvrt::kDfaVersion);
    return;
  }
  // A file of version 2 opened for reading is read as it is: the handle
  // knows both layouts of the keys' tables.
  if (read_only) {
    if (!immutable) configure();
    if (db_) prepare_slots(version);
    return;
  }
  configure();
  if (db_ && version != nvrt::kDfaVersion && !nvrt::dfa_convert_old(db_, version, keys_, true, &why)) {
    nvrt::dfa_log(path_ + ": cannot convert from format version " + std::to_string(version) + ": " + why);
    kill(nullptr);
    return;
  }
  prepare_slots(nvrt::kDfaVersion);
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
  txn_.attach(db_);
  secure();
  // No rebuild: the copy lives as long as the handle.
  if (!nvrt::dfa_convert_old(db_, nvrt::kDfaOldVersion, keys_, false, why)) return false;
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
  txn_.attach(db_);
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
  prepare_slots(nvrt::kDfaVersion);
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
  nvrt::dfa_checkpoint_watch(db_, path_);
  exec(nvrt::dfa_durable() ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
  exec("PRAGMA cell_size_check=ON");
}

bool dfafile::create_schema() {
  if (!exec("BEGIN IMMEDIATE")) return false;
  const bool numbered = nvrt::dfa_numbered(nvrt::kDfaVersion, keys_);
  bool ok = exec(nvrt::kDfaMetaSql) && exec(nvrt::kDfaKeysSql) &&
            exec(nvrt::dfa_records_sql(nvrt::kDfaVersion, keys_).c_str());
  if (ok && numbered) ok = exec(nvrt::kDfaMovedSql);
  for (size_t k = numbered ? 1 : 0; ok && k < keys_.size(); ++k)
    ok = exec(nvrt::dfa_key_table_sql(static_cast<int>(k), keys_[k],
                                      nvrt::dfa_key_layout(nvrt::kDfaVersion, keys_[k]))
                  .c_str());
  sqlite3_stmt* st = nullptr;
  if (ok) ok = sqlite3_prepare_v2(db_, "INSERT INTO dfa_meta VALUES (?1, ?2)", -1, &st, nullptr) == SQLITE_OK;
  const std::string meta[5][2] = {{"format", kFormat},
                                  {"version", std::to_string(nvrt::kDfaVersion)},
                                  {"maxlen", std::to_string(maxlen_)},
                                  {"nkeys", std::to_string(keys_.size())},
                                  {"positions", "0"}};
  for (int i = 0; ok && i < (numbered ? 5 : 4); ++i) {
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
      version < nvrt::kDfaOldVersion || version > nvrt::kDfaVersion)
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

  if (!nvrt::dfa_schema_matches(found, static_cast<int>(version), keys_)) return refuse("unexpected schema");
  if (nvrt::dfa_numbered(static_cast<int>(version), keys_)) {
    long positions = -1;
    if (!parse_number(meta["positions"], &positions) || positions < 0 || positions > long{UINT32_MAX})
      return refuse("bad description");
  }
  return static_cast<int>(version);
}

void dfafile::prepare_slots(int version) {
  layouts_.clear();
  for (const dfa_keydef& key : keys_) layouts_.push_back(nvrt::dfa_key_layout(version, key));
  numbered_ = nvrt::dfa_numbered(version, keys_);
  read_sql_ = numbered_ ? "SELECT r.data, r.value FROM dfa_records AS r WHERE " + nvrt::dfa_record_at("?1")
                        : "SELECT data FROM dfa_records WHERE pos = ?1";
  positions_ = -1;
  stmts_.reset(keys_.size(), kFinds, kKeyStmts);
  deferred_.reset(&keys_, &layouts_, maxlen_);
  offsets_.assign(keys_.size(), kFirstOffset);
  rec_.assign(maxlen_, 0);
}
