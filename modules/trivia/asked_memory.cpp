// The memory of asked questions, per scope, in the game's file.
#include "modules/trivia/asked_memory.h"

#include <algorithm>

#include "modules/trivia/asked_chunk.h"

namespace trivia {

namespace {

std::string column_blob(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, i)))
           : std::string();
}

std::vector<int32_t> unpack_recent(const std::string& blob) {
  std::vector<int32_t> out;
  for (size_t i = 0; i + 4 <= blob.size(); i += 4) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(blob[i + static_cast<size_t>(b)]);
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

std::string pack_recent(const std::vector<int32_t>& recent) {
  std::string blob;
  for (int32_t q : recent)
    for (int b = 0; b < 4; ++b)
      blob.push_back(static_cast<char>((static_cast<uint32_t>(q) >> (8 * b)) & 0xff));
  return blob;
}

void bind_blob(sqlite3_stmt* s, int i, const std::string& blob) {
  sqlite3_bind_blob(s, i, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
}

}  // namespace

int64_t AskedMemory::scope_id(const std::string& scope, bool make) {
  auto it = ids_.find(scope);
  if (it != ids_.end()) return it->second;
  sqlite3_stmt* s = file_->statement("SELECT id FROM memory_scope WHERE name = ?1");
  if (s == nullptr) return 0;
  bind(s, 1, scope);
  int64_t id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  if (id == 0 && make) {
    s = file_->statement("INSERT INTO memory_scope(name) VALUES(?1) RETURNING id");
    if (s == nullptr) return 0;
    bind(s, 1, scope);
    id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
  }
  // An id found is kept; one made in remember's transaction once it committed.
  if (id != 0 && !make) ids_[scope] = id;
  return id;
}

bool AskedMemory::asked(const std::string& scope, int32_t qnum) {
  if (qnum <= 0) return false;
  const int64_t id = scope_id(scope, false);
  if (id == 0) return false;
  sqlite3_stmt* s = file_->statement("SELECT bits FROM memory_chunk WHERE scope = ?1 AND chunk = ?2");
  if (s == nullptr) return false;
  bind(s, 1, id);
  bind(s, 2, chunk_of(qnum));
  bool found = sqlite3_step(s) == SQLITE_ROW && chunk_has(column_blob(s, 0), offset_in_chunk(qnum));
  sqlite3_reset(s);
  return found;
}

bool AskedMemory::read_scope(int64_t id, int64_t* count, std::vector<int32_t>* recent) {
  sqlite3_stmt* s = file_->statement("SELECT asked, recent FROM memory_scope WHERE id = ?1");
  if (s == nullptr) return false;
  bind(s, 1, id);
  const bool found = sqlite3_step(s) == SQLITE_ROW;
  if (found) {
    *count = sqlite3_column_int64(s, 0);
    *recent = unpack_recent(column_blob(s, 1));
  }
  sqlite3_reset(s);
  return found;
}

int64_t AskedMemory::count(const std::string& scope) {
  int64_t n = 0;
  std::vector<int32_t> last;
  const int64_t id = scope_id(scope, false);
  return id != 0 && read_scope(id, &n, &last) ? n : 0;
}

std::vector<int32_t> AskedMemory::recent(const std::string& scope) {
  int64_t n = 0;
  std::vector<int32_t> last;
  const int64_t id = scope_id(scope, false);
  return id != 0 && read_scope(id, &n, &last) ? last : std::vector<int32_t>{};
}

bool AskedMemory::add(int64_t id, int32_t qnum, bool* added) {
  sqlite3_stmt* s = file_->statement("SELECT bits FROM memory_chunk WHERE scope = ?1 AND chunk = ?2");
  if (s == nullptr) return false;
  bind(s, 1, id);
  bind(s, 2, chunk_of(qnum));
  std::string bits = sqlite3_step(s) == SQLITE_ROW ? column_blob(s, 0) : std::string();
  sqlite3_reset(s);
  *added = chunk_add(&bits, offset_in_chunk(qnum));
  if (!*added) return true;
  s = file_->statement("INSERT OR REPLACE INTO memory_chunk(scope, chunk, bits) VALUES(?1, ?2, ?3)");
  if (s == nullptr) return false;
  bind(s, 1, id);
  bind(s, 2, chunk_of(qnum));
  bind_blob(s, 3, bits);
  return file_->run(s);
}

bool AskedMemory::write_scope(int64_t id, int64_t count, const std::vector<int32_t>& recent) {
  sqlite3_stmt* s = file_->statement("UPDATE memory_scope SET asked = ?2, recent = ?3 WHERE id = ?1");
  if (s == nullptr) return false;
  bind(s, 1, id);
  bind(s, 2, count);
  bind_blob(s, 3, pack_recent(recent));
  return file_->run(s);
}

bool AskedMemory::remember(const std::set<std::string>& scopes, int32_t qnum) {
  if (qnum <= 0 || !file_->begin()) return false;
  bool ok = true;
  std::map<std::string, int64_t> made;
  for (const std::string& scope : scopes) {
    const int64_t id = scope_id(scope, true);
    bool added = false;
    if (!(ok = id != 0 && add(id, qnum, &added))) break;
    made[scope] = id;
    int64_t n = 0;
    std::vector<int32_t> last;
    read_scope(id, &n, &last);
    last.erase(std::remove(last.begin(), last.end(), qnum), last.end());
    last.push_back(qnum);
    if (last.size() > kRecent) last.erase(last.begin(), last.end() - kRecent);
    if (!(ok = write_scope(id, n + (added ? 1 : 0), last))) break;
  }
  if (ok && file_->commit()) {
    for (const auto& [scope, id] : made) ids_[scope] = id;
    return true;
  }
  file_->rollback();
  return false;
}

bool AskedMemory::forget(const std::string& scope, int keep) {
  const int64_t id = scope_id(scope, false);
  if (id == 0) return true;
  int64_t n = 0;
  std::vector<int32_t> last;
  read_scope(id, &n, &last);
  keep = std::clamp(keep, 0, static_cast<int>(last.size()));
  last.erase(last.begin(), last.end() - keep);
  if (!file_->begin()) return false;
  sqlite3_stmt* s = file_->statement("DELETE FROM memory_chunk WHERE scope = ?1");
  bool ok = s != nullptr;
  if (ok) {
    bind(s, 1, id);
    ok = file_->run(s);
  }
  n = 0;
  for (size_t i = 0; ok && i < last.size(); ++i) {
    bool added = false;
    ok = add(id, last[i], &added);
    n += added ? 1 : 0;
  }
  if (ok && write_scope(id, n, last) && file_->commit()) return true;
  file_->rollback();
  return false;
}

bool AskedMemory::note_general_category(const std::string& category) {
  if (general_categories().count(category) != 0) return true;
  sqlite3_stmt* s = file_->statement("INSERT OR IGNORE INTO general_category(category) VALUES(?1)");
  if (s == nullptr) return false;
  bind(s, 1, category);
  if (!file_->run(s)) return false;
  general_.insert(category);
  return true;
}

const std::set<std::string>& AskedMemory::general_categories() {
  if (general_read_) return general_;
  sqlite3_stmt* s = file_->statement("SELECT category FROM general_category");
  if (s == nullptr) return general_;
  while (sqlite3_step(s) == SQLITE_ROW)
    general_.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_reset(s);
  general_read_ = true;
  return general_;
}

}  // namespace trivia
