// Questions that callers suggest, waiting in the game's file for the sysop.
//
// A suggestion is waiting until the sysop accepts or rejects it; an
// accepted one names the pack it was written to.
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

 private:
  GameFile* file_;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_SUGGESTION_BOX_H_
