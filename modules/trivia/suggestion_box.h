// Questions that callers suggest, waiting in the game's file for the sysop.
//
// A suggestion is waiting until the sysop accepts or rejects it; an
// accepted one names the pack it was written to. Accepting goes in two
// steps around the pack's rename into place (modules/trivia/suggestion_pack.h):
// the suggestions are first marked "accepting" with their pack's name, in
// one transaction, and "accepted" once the pack is in place.
#ifndef NV_MODULES_TRIVIA_SUGGESTION_BOX_H_
#define NV_MODULES_TRIVIA_SUGGESTION_BOX_H_

#include <cstdint>
#include <string>
#include <vector>

#include "modules/trivia/game_file.h"

namespace trivia {

struct Suggestion {
  int64_t id = 0;
  std::string author, category, question, answer;
  std::string pack;  // the pack's name, for a suggestion accepting or accepted
};

class SuggestionBox {
 public:
  explicit SuggestionBox(GameFile* file) : file_(file) {}

  // Files a suggestion; its number, or 0 when the file refused it.
  int64_t add(const std::string& author, const std::string& category, const std::string& question,
              const std::string& answer);
  // The waiting suggestions, oldest first.
  std::vector<Suggestion> waiting();
  // The waiting suggestion with that number; false when there is none.
  bool find_waiting(int64_t id, Suggestion* out);
  // Marks a waiting suggestion accepted (into pack) or rejected (pack
  // empty). False when it is not waiting or the file refused.
  bool settle(int64_t id, bool accepted, const std::string& pack);

  // Marks the waiting suggestions accepting into pack, all of them or
  // (false) none: one transaction.
  bool mark_accepting(const std::vector<Suggestion>& suggestions, const std::string& pack);
  // The suggestions accepting into pack become accepted (placed) or
  // waiting again (not placed, their pack forgotten).
  bool finish_accepting(const std::string& pack, bool placed);
  // The suggestions accepting, oldest first, with their packs.
  std::vector<Suggestion> accepting();
  // True when a suggestion names pack (letter case ignored), whatever its
  // state; also when the file cannot tell.
  bool names_pack(const std::string& pack);

 private:
  GameFile* file_;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_SUGGESTION_BOX_H_
