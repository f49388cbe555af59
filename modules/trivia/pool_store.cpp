// The pool's pieces in the game's file.
#include "modules/trivia/pool_store.h"

#include <algorithm>
#include <string>
#include <vector>

namespace trivia {

// Moves the question pool between memory and three tables: category names, pieces of category ids,
// and one state row. Loading collects everything in local vectors and calls restore() only at the
// end, so a failure on the way leaves the pool as it was. Saving goes through save_pool() in one
// transaction, and save_changed() picks the pieces for it and clears their changed marks once the
// commit has succeeded.
bool load_pool(GameFile* file, QuestionPool* pool) {
  sqlite3_stmt* s = file->statement("SELECT total, known FROM pool_state WHERE one = 1");
  if (s == nullptr) return false;
  int64_t total = -1;
  bool known = false;
  if (sqlite3_step(s) == SQLITE_ROW) {
    total = sqlite3_column_int64(s, 0);
    known = sqlite3_column_int(s, 1) != 0;
  }
  sqlite3_reset(s);
  // A missing row leaves total at -1 and fails here too; the upper bound keeps question numbers
  // within int32_t.
  if (total <= 0 || total > INT32_MAX) return false;

  // Slot 0 stays empty, because category ids start at 1 and index this vector directly.
  std::vector<std::string> names(1);
  s = file->statement("SELECT id, name FROM pool_category ORDER BY id");
  if (s == nullptr) return false;
  while (sqlite3_step(s) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(s, 0);
    // Ids must run 1, 2, 3 without a gap to match their index, and 255 is the largest that fits
    // the one byte kept per question.
    if (id != static_cast<int64_t>(names.size()) || id > 255) break;
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
  }
  sqlite3_reset(s);

  std::vector<uint8_t> ids;
  ids.reserve(static_cast<size_t>(total));
  s = file->statement("SELECT chunk, ids FROM pool_chunk ORDER BY chunk");
  if (s == nullptr) return false;
  bool whole = true;
  while (whole && ids.size() < static_cast<size_t>(total) && sqlite3_step(s) == SQLITE_ROW) {
    const int64_t at = sqlite3_column_int64(s, 0) * QuestionPool::kKeptChunk;
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
    const size_t n = static_cast<size_t>(sqlite3_column_bytes(s, 1));
    // A piece must start exactly where the last one ended: chunk 2 is accepted only after twice
    // kKeptChunk ids. A lost or short piece in the middle therefore fails the load instead of
    // shifting later questions.
    whole = at == static_cast<int64_t>(ids.size()) && p != nullptr;
    // Bytes past total in the last piece are dropped.
    if (whole) ids.insert(ids.end(), p, p + std::min<size_t>(n, static_cast<size_t>(total) - ids.size()));
  }
  sqlite3_reset(s);
  if (!whole || ids.size() != static_cast<size_t>(total)) return false;
  pool->restore(std::move(ids), names, known);
  return true;
}

bool save_pool(GameFile* file, const QuestionPool& pool, const std::set<int64_t>& pieces) {
  if (!file->begin(/*flush=*/false)) return false;
  bool ok = true;
  const std::vector<std::string>& names = pool.names();
  for (size_t id = 1; ok && id < names.size(); ++id) {
    sqlite3_stmt* s = file->statement("INSERT OR REPLACE INTO pool_category(id, name) VALUES(?1, ?2)");
    ok = s != nullptr;
    if (!ok) break;
    bind(s, 1, static_cast<int64_t>(id));
    bind(s, 2, names[id]);
    ok = file->run(s);
  }
  const int64_t pieces_now = pool.pieces();
  for (int64_t piece : pieces) {
    if (!ok) break;
    sqlite3_stmt* s = nullptr;
    if (piece < pieces_now) {
      const std::vector<uint8_t>& ids = pool.piece(piece);
      s = file->statement("INSERT OR REPLACE INTO pool_chunk(chunk, ids) VALUES(?1, ?2)");
      if (!(ok = s != nullptr)) break;
      bind(s, 1, piece);
      sqlite3_bind_blob(s, 2, ids.data(), static_cast<int>(ids.size()), SQLITE_TRANSIENT);
    } else {
      s = file->statement("DELETE FROM pool_chunk WHERE chunk = ?1");
      if (!(ok = s != nullptr)) break;
      bind(s, 1, piece);
    }
    ok = file->run(s);
  }
  // What a pool read afresh no longer has.
  const std::pair<const char*, int64_t> gone[] = {
      {"DELETE FROM pool_chunk WHERE chunk >= ?1", pieces_now},
      {"DELETE FROM pool_category WHERE id >= ?1", static_cast<int64_t>(names.size())}};
  for (const auto& [sql, from] : gone) {
    if (!ok) break;
    sqlite3_stmt* s = file->statement(sql);
    if (!(ok = s != nullptr)) break;
    bind(s, 1, from);
    ok = file->run(s);
  }
  if (ok) {
    sqlite3_stmt* s =
        file->statement("INSERT OR REPLACE INTO pool_state(one, total, known) VALUES(1, ?1, ?2)");
    ok = s != nullptr;
    if (ok) {
      bind(s, 1, static_cast<int64_t>(pool.total()));
      // With pieces 3 and 7 changed and only 3 given, known is stored as 0, so a later load does
      // not take the stale piece 7 for current.
      const bool whole = pool.known() && std::includes(pieces.begin(), pieces.end(), pool.dirty().begin(),
                                                       pool.dirty().end());
      bind(s, 2, static_cast<int64_t>(whole ? 1 : 0));
      ok = file->run(s);
    }
  }
  if (ok && file->commit()) return true;
  file->rollback();
  return false;
}

bool save_changed(GameFile* file, QuestionPool* pool, size_t most) {
  std::set<int64_t> pieces;
  for (int64_t piece : pool->dirty()) {
    if (pieces.size() == most) break;
    pieces.insert(piece);
  }
  if (!save_pool(file, *pool, pieces)) return false;
  // Only after the commit: a piece unmarked before a failed save would not be offered again.
  pool->kept(pieces);
  return true;
}

}  // namespace trivia
