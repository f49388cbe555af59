// The memory of asked questions, per scope, in the game's file.
#include "modules/trivia/asked_memory.h"

namespace trivia {

bool AskedMemory::asked(const std::string& scope, int64_t key) {
  sqlite3_stmt* s = file_->statement("SELECT 1 FROM asked WHERE scope = ?1 AND qkey = ?2");
  if (s == nullptr) return false;
  bind(s, 1, scope);
  bind(s, 2, key);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_reset(s);
  return found;
}

int64_t AskedMemory::count(const std::string& scope) {
  sqlite3_stmt* s = file_->statement("SELECT count(*) FROM asked WHERE scope = ?1");
  if (s == nullptr) return 0;
  bind(s, 1, scope);
  int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  return n;
}

bool AskedMemory::remember(const std::set<std::string>& scopes, int64_t key) {
  if (!file_->begin()) return false;
  bool ok = true;
  for (const std::string& scope : scopes) {
    sqlite3_stmt* s = file_->statement("INSERT OR IGNORE INTO asked(scope, qkey) VALUES(?1, ?2)");
    if (!(ok = s != nullptr)) break;
    bind(s, 1, scope);
    bind(s, 2, key);
    if (!(ok = file_->run(s))) break;
  }
  if (ok && file_->commit()) return true;
  file_->rollback();
  return false;
}

bool AskedMemory::forget(const std::string& scope) {
  sqlite3_stmt* s = file_->statement("DELETE FROM asked WHERE scope = ?1");
  if (s == nullptr) return false;
  bind(s, 1, scope);
  return file_->run(s);
}

bool AskedMemory::note_general_category(const std::string& category) {
  sqlite3_stmt* s = file_->statement("INSERT OR IGNORE INTO general_category(category) VALUES(?1)");
  if (s == nullptr) return false;
  bind(s, 1, category);
  return file_->run(s);
}

std::set<std::string> AskedMemory::general_categories() {
  std::set<std::string> out;
  sqlite3_stmt* s = file_->statement("SELECT category FROM general_category");
  if (s == nullptr) return out;
  while (sqlite3_step(s) == SQLITE_ROW) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_reset(s);
  return out;
}

}  // namespace trivia
