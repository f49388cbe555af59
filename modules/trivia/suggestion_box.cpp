// Callers' suggestions in the game's file.
#include "modules/trivia/suggestion_box.h"

namespace trivia {

namespace {

std::string column(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

Suggestion row(sqlite3_stmt* s) {
  return {sqlite3_column_int64(s, 0),
          column(s, 1),
          column(s, 2),
          column(s, 3),
          column(s, 4),
          sqlite3_column_count(s) > 5 ? column(s, 5) : ""};
}

}  // namespace

int64_t SuggestionBox::add(const std::string& author, const std::string& category,
                           const std::string& question, const std::string& answer) {
  sqlite3_stmt* s =
      file_->statement("INSERT INTO suggestion(author, category, question, answer) VALUES(?1, ?2, ?3, ?4)");
  if (s == nullptr) return 0;
  bind(s, 1, author);
  bind(s, 2, category);
  bind(s, 3, question);
  bind(s, 4, answer);
  return file_->run(s) ? sqlite3_last_insert_rowid(sqlite3_db_handle(s)) : 0;
}

std::vector<Suggestion> SuggestionBox::waiting() {
  std::vector<Suggestion> out;
  sqlite3_stmt* s = file_->statement(
      "SELECT id, author, category, question, answer FROM suggestion WHERE state = 'waiting' ORDER BY id");
  if (s == nullptr) return out;
  while (sqlite3_step(s) == SQLITE_ROW) out.push_back(row(s));
  sqlite3_reset(s);
  return out;
}

bool SuggestionBox::find_waiting(int64_t id, Suggestion* out) {
  sqlite3_stmt* s = file_->statement(
      "SELECT id, author, category, question, answer FROM suggestion WHERE state = 'waiting' AND id = ?1");
  if (s == nullptr) return false;
  bind(s, 1, id);
  bool found = sqlite3_step(s) == SQLITE_ROW;
  if (found) *out = row(s);
  sqlite3_reset(s);
  return found;
}

bool SuggestionBox::settle(int64_t id, bool accepted, const std::string& pack) {
  sqlite3_stmt* s =
      file_->statement("UPDATE suggestion SET state = ?2, pack = ?3 WHERE id = ?1 AND state = 'waiting'");
  if (s == nullptr) return false;
  bind(s, 1, id);
  bind(s, 2, std::string(accepted ? "accepted" : "rejected"));
  bind(s, 3, pack);
  return file_->run(s) && sqlite3_changes(sqlite3_db_handle(s)) == 1;
}

bool SuggestionBox::mark_accepting(const std::vector<Suggestion>& suggestions, const std::string& pack) {
  if (!file_->begin()) return false;
  for (const Suggestion& one : suggestions) {
    sqlite3_stmt* s = file_->statement(
        "UPDATE suggestion SET state = 'accepting', pack = ?2 WHERE id = ?1 AND state = 'waiting'");
    if (s != nullptr) {
      bind(s, 1, one.id);
      bind(s, 2, pack);
    }
    if (s == nullptr || !file_->run(s) || sqlite3_changes(sqlite3_db_handle(s)) != 1) {
      file_->rollback();
      return false;
    }
  }
  if (file_->commit()) return true;
  file_->rollback();
  return false;
}

bool SuggestionBox::finish_accepting(const std::string& pack, bool placed) {
  sqlite3_stmt* s = file_->statement(
      placed
          ? "UPDATE suggestion SET state = 'accepted' WHERE pack = ?1 AND state = 'accepting'"
          : "UPDATE suggestion SET state = 'waiting', pack = NULL WHERE pack = ?1 AND state = 'accepting'");
  if (s == nullptr) return false;
  bind(s, 1, pack);
  return file_->run(s);
}

std::vector<Suggestion> SuggestionBox::accepting() {
  std::vector<Suggestion> out;
  sqlite3_stmt* s = file_->statement(
      "SELECT id, author, category, question, answer, pack FROM suggestion WHERE state = 'accepting' "
      "ORDER BY id");
  if (s == nullptr) return out;
  while (sqlite3_step(s) == SQLITE_ROW) out.push_back(row(s));
  sqlite3_reset(s);
  return out;
}

bool SuggestionBox::names_pack(const std::string& pack) {
  sqlite3_stmt* s = file_->statement("SELECT 1 FROM suggestion WHERE pack = ?1 COLLATE NOCASE LIMIT 1");
  if (s == nullptr) return true;
  bind(s, 1, pack);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc != SQLITE_DONE;
}

}  // namespace trivia
