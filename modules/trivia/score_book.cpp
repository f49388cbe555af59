// The trivia room's scores: one transaction per won question.
#include "modules/trivia/score_book.h"

namespace trivia {

bool ScoreBook::record_win(const std::string& player, const std::string& category, const std::string& month,
                           int points, int streak) {
  if (!file_->begin()) return false;
  sqlite3_stmt* s = file_->statement(
      "INSERT INTO player(name, points, right, best_streak) VALUES(?1, ?2, 1, ?3) "
      "ON CONFLICT(name) DO UPDATE SET points = points + ?2, right = right + 1, "
      "best_streak = max(best_streak, ?3)");
  bool ok = s != nullptr;
  if (ok) {
    bind(s, 1, player);
    bind(s, 2, int64_t{points});
    bind(s, 3, int64_t{streak});
    ok = file_->run(s);
  }
  s = file_->statement(
      "INSERT INTO monthly(name, month, points, right) VALUES(?1, ?2, ?3, 1) "
      "ON CONFLICT(name, month) DO UPDATE SET points = points + ?3, right = right + 1");
  if (ok && (ok = s != nullptr)) {
    bind(s, 1, player);
    bind(s, 2, month);
    bind(s, 3, int64_t{points});
    ok = file_->run(s);
  }
  s = file_->statement(
      "INSERT INTO player_category(name, category, right) VALUES(?1, ?2, 1) "
      "ON CONFLICT(name, category) DO UPDATE SET right = right + 1");
  if (ok && (ok = s != nullptr)) {
    bind(s, 1, player);
    bind(s, 2, category);
    ok = file_->run(s);
  }
  if (ok && file_->commit()) return true;
  file_->rollback();
  return false;
}

PlayerScore ScoreBook::score(const std::string& player, const std::string& month) {
  PlayerScore out;
  sqlite3_stmt* s = file_->statement("SELECT points, right, best_streak FROM player WHERE name = ?1");
  if (s != nullptr) {
    bind(s, 1, player);
    if (sqlite3_step(s) == SQLITE_ROW) {
      out.points = sqlite3_column_int64(s, 0);
      out.right = sqlite3_column_int64(s, 1);
      out.best_streak = sqlite3_column_int64(s, 2);
    }
    sqlite3_reset(s);
  }
  s = file_->statement("SELECT points, right FROM monthly WHERE name = ?1 AND month = ?2");
  if (s != nullptr) {
    bind(s, 1, player);
    bind(s, 2, month);
    if (sqlite3_step(s) == SQLITE_ROW) {
      out.month_points = sqlite3_column_int64(s, 0);
      out.month_right = sqlite3_column_int64(s, 1);
    }
    sqlite3_reset(s);
  }
  return out;
}

std::vector<Ranked> ScoreBook::ranked(sqlite3_stmt* s, const std::string& month) {
  std::vector<Ranked> out;
  if (s == nullptr) return out;
  if (!month.empty()) bind(s, 1, month);
  while (sqlite3_step(s) == SQLITE_ROW)
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1),
                   sqlite3_column_int64(s, 2)});
  sqlite3_reset(s);
  return out;
}

std::vector<Ranked> ScoreBook::top_ten(const std::string& month) {
  sqlite3_stmt* s =
      month.empty()
          ? file_->statement(
                "SELECT name, points, right FROM player ORDER BY points DESC, right DESC, name LIMIT 10")
          : file_->statement(
                "SELECT name, points, right FROM monthly WHERE month = ?1 "
                "ORDER BY points DESC, right DESC, name LIMIT 10");
  return ranked(s, month);
}

std::vector<Ranked> ScoreBook::top_boards(const std::string& month) {
  sqlite3_stmt* s = month.empty()
                        ? file_->statement(
                              "SELECT upper(substr(name, instr(name, '@') + 1)) AS tag, sum(points), "
                              "sum(right) FROM player "
                              "WHERE instr(name, '@') > 0 GROUP BY tag ORDER BY 2 DESC, 3 DESC, tag LIMIT 10")
                        : file_->statement(
                              "SELECT upper(substr(name, instr(name, '@') + 1)) AS tag, sum(points), "
                              "sum(right) FROM monthly "
                              "WHERE month = ?1 AND instr(name, '@') > 0 GROUP BY tag ORDER BY 2 DESC, 3 "
                              "DESC, tag LIMIT 10");
  return ranked(s, month);
}

std::vector<std::pair<std::string, int64_t>> ScoreBook::categories(const std::string& player) {
  std::vector<std::pair<std::string, int64_t>> out;
  sqlite3_stmt* s = file_->statement(
      "SELECT category, right FROM player_category WHERE name = ?1 ORDER BY right DESC, category");
  if (s == nullptr) return out;
  bind(s, 1, player);
  while (sqlite3_step(s) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1));
  sqlite3_reset(s);
  return out;
}

}  // namespace trivia
