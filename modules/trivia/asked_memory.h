// The room's memory of asked questions, kept in the game's file so that a
// restart does not reset it.
//
// A scope is a category name in its stored form, or "GENERAL" for the mix
// of every category; each scope remembers the keys of the questions asked
// in it since its memory was last forgotten. The categories that GENERAL
// draws have returned are remembered too: they make up its pool.
#ifndef NV_MODULES_TRIVIA_ASKED_MEMORY_H_
#define NV_MODULES_TRIVIA_ASKED_MEMORY_H_

#include <cstdint>
#include <set>
#include <string>

#include "modules/trivia/game_file.h"

namespace trivia {

class AskedMemory {
 public:
  explicit AskedMemory(GameFile* file) : file_(file) {}

  bool asked(const std::string& scope, int64_t key);
  int64_t count(const std::string& scope);
  // Remembers the key in each scope given (one transaction). False when the
  // file refused it.
  bool remember(const std::set<std::string>& scopes, int64_t key);
  // Forgets every key of a scope (a new cycle of its pool begins).
  bool forget(const std::string& scope);

  bool note_general_category(const std::string& category);
  std::set<std::string> general_categories();

 private:
  GameFile* file_;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ASKED_MEMORY_H_
