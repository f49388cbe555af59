// The room's memory of asked questions, kept in the game's file so that a
// restart does not reset it.
//
// A scope is a category name in its stored form, or "GENERAL" for the mix
// of every category; each scope remembers the numbers of the questions
// asked in it since its memory was last forgotten, how many they are, and
// the last kRecent of them in the order they were asked. The numbers are
// kept in chunks (asked_chunk.h): at most two bytes a question, and one
// indexed row read to tell whether a question was asked. The count is kept
// beside them, so that it costs one row read too. Every change is one
// transaction: after a crash the memory is as it was after the last draw.
//
// The categories that GENERAL draws have returned are remembered too: they
// make up its pool.
#ifndef NV_MODULES_TRIVIA_ASKED_MEMORY_H_
#define NV_MODULES_TRIVIA_ASKED_MEMORY_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/trivia/game_file.h"

namespace trivia {

class AskedMemory {
 public:
  static constexpr int kRecent = 16;

  explicit AskedMemory(GameFile* file) : file_(file) {}

  bool asked(const std::string& scope, int32_t qnum);
  // The questions asked in the scope since it was last forgotten.
  int64_t count(const std::string& scope);
  // The last questions asked in the scope, the latest last.
  std::vector<int32_t> recent(const std::string& scope);
  // Remembers the question in each scope given (one transaction). False
  // when the file refused it.
  bool remember(const std::set<std::string>& scopes, int32_t qnum);
  // Forgets the questions of a scope, all but the last keep of them (at
  // most kRecent): a new cycle of its pool begins, and the questions just
  // asked still wait their turn.
  bool forget(const std::string& scope, int keep = 0);

  bool note_general_category(const std::string& category);
  // Read from the file once, then kept.
  const std::set<std::string>& general_categories();

 private:
  // The scope's row id, made when missing (0 when the file refused it).
  int64_t scope_id(const std::string& scope, bool make);
  bool read_scope(int64_t id, int64_t* count, std::vector<int32_t>* recent);
  bool add(int64_t id, int32_t qnum, bool* added);
  bool write_scope(int64_t id, int64_t count, const std::vector<int32_t>& recent);

  GameFile* file_;
  std::map<std::string, int64_t> ids_;
  std::set<std::string> general_;
  bool general_read_ = false;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ASKED_MEMORY_H_
